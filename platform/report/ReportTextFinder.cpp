/*
 * Searches the text objects of pages in page, object and character order. Pages are read through a
 * ReportPageSource, so a ReportDocument and a source that supplies pages one at a time share one
 * loop. findNext resumes just after the previous hit.
 */
#include "platform/report/ReportTextFinder.h"

#include "platform/report/ReportDocumentPages.h"

#include <algorithm>

ReportMatch ReportTextFinder::find(const ReportDocument& document, const QString& text, int page,
                                   int object, int from)
{
    return find(ReportDocumentPages(document), text, page, object, from);
}

ReportMatch ReportTextFinder::find(const ReportPageSource& pages, const QString& text, int page,
                                   int object, int from)
{
    // An empty search text matches nothing rather than every position.
    if (text.isEmpty())
        return {};
    const int count = pages.pageCount();
    for (int p = std::max(page, 0); p < count; ++p) {
        // Pages are read one at a time: a long report is searched without holding it whole.
        const QList<ReportTextObject> objects = pages.page(p).objects;
        // The object and character offsets apply only on the starting page and object; later ones
        // are searched from their beginning.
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
    return findNext(ReportDocumentPages(document), text, previous);
}

ReportMatch ReportTextFinder::findNext(const ReportPageSource& pages, const QString& text,
                                       const ReportMatch& previous)
{
    if (!previous.isValid())
        return find(pages, text, 0);
    // Resuming one character after the previous hit finds overlapping matches: "aa" in "aaa" gives
    // 0, then 1.
    return find(pages, text, previous.page, previous.object, previous.start + 1);
}
