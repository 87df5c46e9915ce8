#include "platform/report/ReportRenderer.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportPainter.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

void ReportRenderer::render(QPagedPaintDevice& device, const ReportDocument& document, int first,
                            int last)
{
    first = std::max(first, 0);
    last = std::min(last, int(document.pages.size()) - 1);
    if (first > last)
        throw ReportError(QStringLiteral("Нет страниц для вывода"));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Не удалось начать вывод страниц отчета"));
    ReportPainter pagePainter(painter, device.logicalDpiX() / 25.4);
    for (int i = first; i <= last; ++i) {
        if (i > first && !device.newPage()) {
            painter.end();
            throw ReportError(QStringLiteral("Не удалось начать новую страницу"));
        }
        pagePainter.paintPage(document.setup, document.pages[i], QPointF(0, 0));
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("Не удалось завершить вывод страниц отчета"));
}
