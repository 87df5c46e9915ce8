#include "platform/report/ReportTextFinder.h"

#include <algorithm>

ReportMatch ReportTextFinder::find(const ReportDocument& document, const QString& text, int page,
                                   int object, int from)
{
    if (text.isEmpty())
        return {};
    for (int p = std::max(page, 0); p < document.pages.size(); ++p) {
        const QList<ReportTextObject>& objects = document.pages[p].objects;
        for (int o = p == page ? std::max(object, 0) : 0; o < objects.size(); ++o) {
            const int start = p == page && o == object ? std::max(from, 0) : 0;
            const qsizetype at = objects[o].text.indexOf(text, start, Qt::CaseInsensitive);
            if (at >= 0)
                return ReportMatch{p, o, int(at), int(text.size())};
        }
    }
    return {};
}

ReportMatch ReportTextFinder::findNext(const ReportDocument& document, const QString& text,
                                       const ReportMatch& previous)
{
    if (!previous.isValid())
        return find(document, text, 0);
    return find(document, text, previous.page, previous.object, previous.start + 1);
}
