#pragma once

#include "platform/core/SeekOrder.h"

#include <QHash>
#include <QString>

// The student list's order as the database walks it: first name, patronymic, birth date, and
// the key, so rows that tie on all three keep one order between reads.
namespace StudentListOrder {

// The schema version that makes the indexes the plans name.
inline constexpr int kIndexVersion = 9;

SeekOrder order();
// The expression each field of the list is sorted by when its column title is clicked.
QHash<QString, QString> sortExpressions();
// The index walks of the orders led by the first name (the list) and the surname (its sort).
QHash<QString, std::pair<QString, QString>> walkPlans();

} // namespace StudentListOrder
