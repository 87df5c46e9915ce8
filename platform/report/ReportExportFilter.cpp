/*
 * Supplies the default page-by-page export: all pages are gathered into one document and handed to
 * exportDocument in a single call.
 */
#include "platform/report/ReportExportFilter.h"

#include "platform/report/ReportCancelled.h"

void ReportExportFilter::exportPages(const ReportPageSource& pages, const QString& path,
                                     const ReportProgress& progress) const
{
    ReportDocument document;
    document.setup = pages.setup();
    document.title = pages.title();
    const int count = pages.pageCount();
    for (int i = 0; i < count; ++i) {
        // Progress is checked before each page. A stop throws before exportDocument runs, so no
        // file is written. The final call, with count, comes after the export.
        if (progress && !progress(i, count))
            throw ReportCancelled();
        document.pages.append(pages.page(i));
    }
    exportDocument(document, path);
    if (progress)
        progress(count, count);
}
