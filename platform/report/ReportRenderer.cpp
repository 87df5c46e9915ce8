/*
 * Paints a clamped, inclusive range of pages onto a paged device with one QPainter and one
 * ReportPainter, starting a new device page between pages. The scale is the device's logical DPI
 * over 25.4, and each page is painted at the paper corner. Progress is asked before each page and
 * told the full count at the end; a stop or a device failure ends the painter before throwing.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/report/ReportCancelled.h"
#include "platform/report/ReportDocumentPages.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPainter.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

void ReportRenderer::render(QPagedPaintDevice& device, const ReportPageSource& pages, int first,
                            int last, const ReportProgress& progress)
{
    first = std::max(first, 0);
    // Bounds are clamped: for 5 pages, -3..100 becomes 0..4; an empty source gives last = -1 and
    // throws.
    last = std::min(last, pages.pageCount() - 1);
    if (first > last)
        throw ReportError(QStringLiteral("Нет страниц для вывода"));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Не удалось начать вывод страниц отчета"));
    ReportPainter pagePainter(painter, device.logicalDpiX() / 25.4);
    const ReportPageSetup setup = pages.setup();
    for (int i = first; i <= last; ++i) {
        // done counts the pages already painted, so the first call reports 0 of the range size.
        if (progress && !progress(i - first, last - first + 1)) {
            painter.end();
            throw ReportCancelled();
        }
        // Beginning the painter opens the first page, so newPage is needed only before each later
        // page.
        if (i > first && !device.newPage()) {
            painter.end();
            throw ReportError(QStringLiteral("Не удалось начать новую страницу"));
        }
        pagePainter.paintPage(setup, pages.page(i), QPointF(0, 0));
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("Не удалось завершить вывод страниц отчета"));
    // The return value of this final call is ignored, since every page is already out.
    if (progress)
        progress(last - first + 1, last - first + 1);
}

void ReportRenderer::render(QPagedPaintDevice& device, const ReportDocument& document, int first,
                            int last)
{
    render(device, ReportDocumentPages(document), first, last);
}
