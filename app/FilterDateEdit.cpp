/*
 * Unlike its base, the box is editable with a working picker, and an invalid date sets an empty
 * value.
 */
#include "app/FilterDateEdit.h"

#include <QToolButton>

FilterDateEdit::FilterDateEdit(QWidget* parent) : DbDateEdit(parent)
{
    setReadOnly(false);
    pickerButton()->setEnabled(true);
}

void FilterDateEdit::setDate(const QDate& date)
{
    setInputValue(date.isValid() ? QVariant(date) : QVariant());
}
