#pragma once

#include "platform/report/ReportDocument.h"

class QPagedPaintDevice;

// Paints a range of prepared pages onto a paged device (a printer or a PDF writer) whose painter
// origin is the paper's corner.
class ReportRenderer
{
  public:
    // Pages first..last, zero-based and inclusive; throws ReportError when the device fails.
    static void render(QPagedPaintDevice& device, const ReportDocument& document, int first,
                       int last);
    static void render(QPagedPaintDevice& device, const ReportDocument& document)
    {
        render(device, document, 0, int(document.pages.size()) - 1);
    }
};
