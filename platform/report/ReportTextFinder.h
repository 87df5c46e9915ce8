#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportMatch.h"
#include "platform/report/ReportPageSource.h"

#include <QString>

// Case-insensitive search through the objects of prepared pages, in reading order.
class ReportTextFinder
{
  public:
    // The first match at or after the position (page, object, character); an invalid match when
    // there is none.
    static ReportMatch find(const ReportDocument& document, const QString& text, int page,
                            int object = 0, int from = 0);
    static ReportMatch find(const ReportPageSource& pages, const QString& text, int page,
                            int object = 0, int from = 0);
    // The match after the one given.
    static ReportMatch findNext(const ReportDocument& document, const QString& text,
                                const ReportMatch& previous);
    static ReportMatch findNext(const ReportPageSource& pages, const QString& text,
                                const ReportMatch& previous);
};
