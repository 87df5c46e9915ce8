#pragma once

#include <QString>
#include <QVariant>

// The order rows sort in: empty values first, text as the user's locale orders it.
namespace ValueOrder {

int compare(const QVariant& a, const QVariant& b);

// The message of an operation that needs a row when there is none.
inline QString emptyDatasetMessage()
{
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}

} // namespace ValueOrder
