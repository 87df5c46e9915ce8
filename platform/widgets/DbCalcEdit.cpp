/*
 * Number editor with a drop-down calculator. The validator lets keystrokes form only an optional
 * minus, up to 15 integer digits and up to 8 decimals after a comma or point. Field values are
 * shown through formatNumber, and typed text goes through DbEdit::parseNumber, so it is
 * range-checked like any numeric field. A calculator result is written through setInputValue only
 * when it lies in range; otherwise it is reported through the link and the field is left alone.
 */
#include "platform/widgets/DbCalcEdit.h"

#include "platform/widgets/Calculator.h"
#include "platform/widgets/DbFieldLink.h"
#include "platform/widgets/DbGlyphs.h"
#include "platform/widgets/DbPopupPlacement.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>

DbCalcEdit::DbCalcEdit(QWidget* parent) : DbEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,15}([.,][0-9]{0,8})?")), this));
    setMaxLength(26);
    m_button = addEditButton(DbGlyphs::calculator(), 16);
    connect(m_button, &QToolButton::clicked, this, &DbCalcEdit::showCalculator);
}

QString DbCalcEdit::formatNumber(double value, int scale)
{
    // A negative scale gives that many decimals, anything else gives 8: formatNumber(2.5, -2)
    // makes "2.50" and ends as "2.5", while formatNumber(3.0, 0) makes "3.00000000" and ends as
    // "3".
    QString s = QString::number(value, 'f', scale < 0 ? -scale : 8);
    // Zeros are trimmed only after a point, so whole numbers such as "100" keep theirs.
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative value rounds to "-0.00000000", which trims to "-0" and is shown as "0".
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString DbCalcEdit::textFor(const QVariant& value) const
{
    if (value.isNull())
        return QString();
    // Integer values are printed as they are, without the double conversion and decimal
    // formatting.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return value.toString();
    return formatNumber(value.toDouble(), link()->field().scale);
}

bool DbCalcEdit::parseText(const QString& text, QVariant* value) const
{
    return parseNumber(text, value);
}

double DbCalcEdit::number(bool* ok) const
{
    QVariant v;
    // Empty text parses to a null value, which counts as no number: ok is false and the result is
    // 0.0.
    const bool parsed = parseText(displayText(), &v) && !v.isNull();
    if (ok)
        *ok = parsed;
    return parsed ? v.toDouble() : 0.0;
}

QString DbCalcEdit::invalidInputMessage(const QString& text) const
{
    // A number out of range gets the base class's range message; any other text gets this editor's
    // own "not a number" message.
    if (!rangeMessage(text).isEmpty())
        return DbEdit::invalidInputMessage(text);
    return tr("Неверное число: «%1». Поле сохранило прежнее значение.").arg(text);
}

// Deliberately empty, so the maximum length of 26 set in the constructor is not replaced by
// DbEdit's limit from the field.
void DbCalcEdit::fieldShown() {}

void DbCalcEdit::showCalculator()
{
    if (isReadOnly())
        return;
    // The calculator is created once, as a child of this editor, so its accepted handler is
    // connected only once.
    if (!m_calculator) {
        m_calculator = new Calculator(this, Qt::Popup);
        connect(m_calculator, &Calculator::accepted, this, [this](double v) {
            const QString text = formatNumber(v, link()->field().scale);
            // The result is range-checked as if it had been typed; an out-of-range result is
            // reported and not written.
            if (rangeMessage(text).isEmpty())
                setInputValue(v);
            else
                link()->reportError(DbEdit::invalidInputMessage(text));
        });
    }
    // The calculator opens on the editor's number, or on 0 when the text is empty or not a number.
    m_calculator->setValue(number());
    m_calculator->setFont(font());
    DbPopupPlacement::showBelow(m_calculator, this);
    m_calculator->setFocus(Qt::PopupFocusReason);
}

void DbCalcEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down opens the calculator, as on a drop-down box.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showCalculator();
        event->accept();
        return;
    }
    DbEdit::keyPressEvent(event);
}
