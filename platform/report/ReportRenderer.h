#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPageSource.h"

class QPagedPaintDevice;

// Paints a range of prepared pages onto a paged device (a printer or a PDF writer) whose painter
// origin is the paper's corner, one page at a time.
class ReportRenderer
{
  public:
    // Pages first..last, zero-based and inclusive; throws ReportError when the device fails,
    // ReportCancelled when progress says stop.
    static void render(QPagedPaintDevice& device, const ReportPageSource& pages, int first,
                       int last, const ReportProgress& progress = {});
    static void render(QPagedPaintDevice& device, const ReportDocument& document, int first,
                       int last);
    static void render(QPagedPaintDevice& device, const ReportDocument& document)
    {
        render(device, document, 0, int(document.pages.size()) - 1);
    }
};
