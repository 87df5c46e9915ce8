#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>

// Paper of a report in millimetres; the paper size is given as for portrait.
struct ReportPageSetup
{
    QSizeF paperSizeMm{210.0, 297.0};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10.0, 10.0, 10.0, 10.0};

    // The sheet as it lies, orientation applied.
    QSizeF pageSizeMm() const;
    // The area inside the margins, in sheet coordinates.
    QRectF printableRectMm() const;
    // Paper, orientation and no margins: painting places the margins itself.
    QPageLayout fullPageLayout() const;
    bool isValid() const;

    bool operator==(const ReportPageSetup&) const = default;
};
