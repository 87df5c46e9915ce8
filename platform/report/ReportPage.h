#pragma once

#include "platform/report/ReportTextObject.h"

#include <QList>

// One prepared page: its text objects in reading order.
struct ReportPage
{
    QList<ReportTextObject> objects;

    bool operator==(const ReportPage&) const = default;
};
