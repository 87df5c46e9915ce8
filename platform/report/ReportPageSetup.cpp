/*
 * Derives the sheet size, printable area and page layout from the portrait paper size, orientation
 * and margins, and checks that these values make a usable page.
 */
#include "platform/report/ReportPageSetup.h"

#include <QPageSize>

#include <cmath>

QSizeF ReportPageSetup::pageSizeMm() const
{
    // Landscape swaps the two sides: 210 x 297 becomes 297 x 210.
    return orientation == QPageLayout::Landscape ? paperSizeMm.transposed() : paperSizeMm;
}

QRectF ReportPageSetup::printableRectMm() const
{
    return QRectF(QPointF(0, 0), pageSizeMm()).marginsRemoved(marginsMm);
}

QPageLayout ReportPageSetup::fullPageLayout() const
{
    // Fuzzy matching turns 210 x 297 into A4, so printers get a named paper size.
    const QPageSize size(paperSizeMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool ReportPageSetup::isValid() const
{
    // Each of the six values must be finite, not negative and at most 10000 mm, so NaN and
    // infinities are rejected.
    const auto sane = [](double v) { return std::isfinite(v) && v >= 0 && v <= 10000; };
    if (!sane(paperSizeMm.width()) || !sane(paperSizeMm.height()) || !sane(marginsMm.left()) ||
        !sane(marginsMm.top()) || !sane(marginsMm.right()) || !sane(marginsMm.bottom()))
        return false;
    // Margins that meet or cross leave no area: 105 + 105 on a 210 mm width gives zero width, and
    // the setup is invalid.
    const QRectF printable = printableRectMm();
    return printable.width() > 0 && printable.height() > 0;
}
