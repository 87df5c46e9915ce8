#pragma once

#include "platform/report/ReportDocument.h"

#include <functional>

// Told the pages done and the pages in all; returns false to stop the work.
using ReportProgress = std::function<bool(int done, int total)>;

// Prepared pages as the preview, printing, saving and the exports read them: one page at a
// time, so a long report need not be held whole.
class ReportPageSource
{
  public:
    virtual ~ReportPageSource() = default;

    virtual ReportPageSetup setup() const = 0;
    virtual QString title() const = 0;
    virtual int pageCount() const = 0;
    // Zero-based; the page's objects as shown.
    virtual ReportPage page(int index) const = 0;

    bool isEmpty() const { return pageCount() == 0; }
    // Every page at once, for short reports and for comparing.
    ReportDocument toDocument() const;
};
