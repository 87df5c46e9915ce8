/*
 * Keeps a running total in m_acc and the pending operator in m_op, while the operand being typed
 * lives as text in m_entry. m_entering says whether the display shows that text or the last result
 * m_shown. digit, point and backspace edit the text; operation folds the typed operand into the
 * total through apply, and equals does the same and then drops the operator. Once a division by
 * zero sets m_error, the editing and operator calls do nothing until clear or setValue.
 */
#include "platform/widgets/CalcEngine.h"

namespace {
// Caps the digits that can be typed and the significant digits format prints, so a result carries
// as many digits as an entry can.
constexpr int kMaxDigits = 15;
}

void CalcEngine::clear()
{
    m_acc = 0;
    m_shown = 0;
    m_op = QChar();
    m_entry.clear();
    m_entering = false;
    m_error = false;
}

void CalcEngine::setValue(double value)
{
    clear();
    m_acc = value;
    m_shown = value;
}

void CalcEngine::digit(int d)
{
    if (m_error || d < 0 || d > 9)
        return;
    // The first key after a result or an operator starts a fresh entry instead of appending to the
    // old text.
    if (!m_entering) {
        m_entry.clear();
        m_entering = true;
    }
    // A lone "0" is replaced, so typing 0 then 5 gives "5", not "05".
    if (m_entry == QLatin1String("0"))
        m_entry.clear();
    // Only digits count toward the cap, so "1.5" counts as 2.
    int digits = 0;
    for (QChar c : m_entry)
        digits += c.isDigit() ? 1 : 0;
    if (digits >= kMaxDigits)
        return;
    m_entry += QChar(u'0' + d);
}

void CalcEngine::point()
{
    if (m_error)
        return;
    if (!m_entering) {
        m_entry.clear();
        m_entering = true;
    }
    if (m_entry.contains(QLatin1Char('.')))
        return;
    // A point typed first gives "0.".
    if (m_entry.isEmpty())
        m_entry = QStringLiteral("0");
    m_entry += QLatin1Char('.');
}

void CalcEngine::backspace()
{
    if (m_error || !m_entering)
        return;
    m_entry.chop(1);
    // Keeps the entry non-empty, so value() reads 0 after everything is erased.
    if (m_entry.isEmpty())
        m_entry = QStringLiteral("0");
}

double CalcEngine::value() const
{
    return m_entering ? m_entry.toDouble() : m_shown;
}

void CalcEngine::apply()
{
    const double rhs = value();
    double result = m_acc;
    // With no operator pending, the default case makes the operand the result; on division by zero
    // the total, shown value and entering state stay as they were.
    switch (m_op.unicode()) {
    case u'+':
        result = m_acc + rhs;
        break;
    case u'-':
        result = m_acc - rhs;
        break;
    case u'*':
        result = m_acc * rhs;
        break;
    case u'/':
        if (rhs == 0) {
            m_error = true;
            return;
        }
        result = m_acc / rhs;
        break;
    default:
        result = rhs;
        break;
    }
    m_acc = result;
    m_shown = result;
    m_entering = false;
}

void CalcEngine::operation(QChar op)
{
    if (m_error)
        return;
    // A second operator with no new operand only replaces the first: 5 + * 3 = gives 15. Chaining
    // 2 + 3 * applies the + at once, giving 5, so there is no precedence.
    if (!m_op.isNull() && m_entering)
        apply();
    else if (m_op.isNull())
        m_acc = value();
    if (m_error)
        return;
    m_shown = m_acc;
    m_op = op;
    m_entering = false;
}

void CalcEngine::equals()
{
    if (m_error)
        return;
    if (!m_op.isNull())
        apply();
    if (m_error)
        return;
    m_op = QChar();
    // After apply, m_entering is false, so value() is the result; with no operator, typing 7 then
    // = makes 7 the result.
    m_shown = value();
    m_acc = m_shown;
    m_entering = false;
}

QString CalcEngine::display() const
{
    return m_entering ? m_entry : format(m_shown);
}

QString CalcEngine::format(double value)
{
    // 'g' drops trailing zeros, so 0.1+0.2 shows as 0.3; 1e15 and larger appear in exponent form.
    return QString::number(value, 'g', kMaxDigits);
}
