/*
 * Looks up a named field's value in the current row for every RecordSet subclass.
 */
#include "platform/core/RecordSet.h"

#include "platform/core/DbError.h"

QVariant RecordSet::value(const QString& name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено").arg(name));
    return value(currentRow(), f);
}
