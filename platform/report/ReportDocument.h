#pragma once

#include "platform/report/ReportPage.h"
#include "platform/report/ReportPageSetup.h"

#include <QList>
#include <QString>

// A prepared report: the pages as they are shown, printed, saved and exported.
struct ReportDocument
{
    ReportPageSetup setup;
    QString title;
    QList<ReportPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    bool operator==(const ReportDocument&) const = default;
};
