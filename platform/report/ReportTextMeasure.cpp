/*
 * Measures text against a hidden 1×1 image with a fixed number of dots per millimetre, so widths
 * and wrapping do not depend on a screen or printer. widthMm and widestWordMm give one-line sizes,
 * and lineCount lays each paragraph out with QTextLayout to count its wrapped lines. All methods
 * share the one font resolved for that device.
 */
#include "platform/report/ReportTextMeasure.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// A device whose dots are a fixed fraction of a millimetre; fonts resolve their size on it.
const QPaintDevice* measuringDevice()
{
    // Built once; 40 dots per mm is 40000 dots per metre on each axis.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMetre = int(std::lround(ReportTextMeasure::kDotsPerMm * 1000.0));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return &device;
}

QFont fontOf(const ReportTextObject& style)
{
    QFont font(style.fontFamily);
    // Sizes are floored at 0.1 pt.
    font.setPointSizeF(std::max(style.fontSizePt, 0.1));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return QFont(font, measuringDevice());
}

} // namespace

ReportTextMeasure::ReportTextMeasure(const ReportTextObject& style)
    : m_font(fontOf(style)), m_metrics(m_font, measuringDevice())
{
}

double ReportTextMeasure::widthMm(const QString& text) const
{
    double widest = 0;
    // A multi-line text measures as its widest line.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, m_metrics.horizontalAdvance(line));
    return widest / kDotsPerMm;
}

double ReportTextMeasure::widestWordMm(const QString& text) const
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    double widest = 0;
    for (const QString& word : text.split(spaces, Qt::SkipEmptyParts))
        widest = std::max(widest, m_metrics.horizontalAdvance(word));
    return widest / kDotsPerMm;
}

double ReportTextMeasure::lineHeightMm() const
{
    return m_metrics.height() / kDotsPerMm;
}

int ReportTextMeasure::lineCount(const QString& text, double widthMm) const
{
    if (text.isEmpty())
        return 1;
    // A single line no wider than the box needs no layout.
    if (!text.contains(QLatin1Char('\n')) && this->widthMm(text) <= widthMm)
        return 1;
    const double width = std::max(widthMm, 0.1) * kDotsPerMm;
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, m_font, measuringDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int here = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++here;
        }
        layout.endLayout();
        // An empty paragraph still takes one line, so "a\n\nb" counts 3.
        lines += std::max(here, 1);
    }
    return lines;
}
