/*
 * Lets the typed text of a font-size spin box hold digits outside the range while it is edited,
 * and corrects it to a bound only at fixup.
 */
#include "grid/FontSizeSpinBox.h"

#include <QLineEdit>

FontSizeSpinBox::FontSizeSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(true);
}

int FontSizeSpinBox::typedValue() const
{
    bool ok = false;
    const int n = lineEdit()->text().toInt(&ok);
    return ok ? n : minimum();
}

QValidator::State FontSizeSpinBox::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return QValidator::Intermediate;
    for (const QChar c : input) {
        // isDigit alone would accept non-ASCII digits; signs and spaces are refused too, so "-"
        // cannot be typed.
        if (!c.isDigit() || c.unicode() > 127)
            return QValidator::Invalid;
    }
    bool ok = false;
    const int n = input.toInt(&ok);
    // Taking a range of 6 to 72 as an example, "100" is Intermediate: it stays in the editor until
    // fixup.
    return ok && n >= minimum() && n <= maximum() ? QValidator::Acceptable
                                                  : QValidator::Intermediate;
}

void FontSizeSpinBox::fixup(QString& input) const
{
    bool ok = false;
    const qlonglong n = input.toLongLong(&ok);
    // With that range, "100" becomes "72", "3" becomes "6", and an empty text becomes "6".
    if (!ok) // empty, or too many digits for any font size
        input = QString::number(input.isEmpty() ? minimum() : maximum());
    else
        input = QString::number(qBound(qlonglong(minimum()), n, qlonglong(maximum())));
}
