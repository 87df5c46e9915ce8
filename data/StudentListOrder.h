#pragma once

#include "platform/core/SeekOrder.h"

#include <QHash>
#include <QString>

// The student list's order as the database walks it: first name, patronymic, birth date, and
// the key, so rows that tie on all three keep one order between reads.
namespace StudentListOrder {

SeekOrder order();
// The expression each field of the list is sorted by when its column title is clicked.
QHash<QString, QString> sortExpressions();

} // namespace StudentListOrder
