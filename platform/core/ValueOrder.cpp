/*
 * Compares two cell values for sorting and returns -1, 0 or 1: a null sorts before any non-null
 * value, and two nulls are equal.
 */
#include "platform/core/ValueOrder.h"

int ValueOrder::compare(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Only a's type selects text comparison, and b is then converted to text. Other values use
    // QVariant::compare, and values it cannot order count as equal.
    if (a.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(a.toString(), b.toString());
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}
