/*
 * Turns prepared pages into QPainter calls. paintPage shifts to the top-left margin corner and
 * hands each object to paintObject, which fills the background, draws the frame and then the text.
 * Text with line breaks, or text too wide for a box tall enough for two lines, goes through Qt's
 * wrapping layout. All other text is placed on one line by hand with the metrics that deviceFont
 * caches, so deviceFont must run before that path reads m_metrics. Whether the caller's painter
 * already clipped at construction decides how overflowing text is cut.
 */
#include "platform/report/ReportPainter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace {

const QColor kHighlight(255, 214, 0);
constexpr double kFrameWidthMm = 0.2;

} // namespace

ReportPainter::ReportPainter(QPainter& painter, double dotsPerMm)
    : m_painter(painter), m_dotsPerMm(dotsPerMm)
{
    // Point sizes are resolved with the device's own resolution; scale them to ours.
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    // Example: a 96 dpi screen painted at 192 / 25.4 dots per mm gives a scale of 2, so a 10 pt
    // object is set at 20 pt.
    m_fontScale = dotsPerMm * 25.4 / std::max(deviceDpi, 1);
    // Recorded once at construction; paintObject uses it to choose between save/restore clipping
    // and a bare clip that is switched off again.
    m_callerClips = painter.hasClipping();
}

QFont ReportPainter::deviceFont(const ReportTextObject& o)
{
    // The same family, size and style as the previous call returns the cached font, and m_metrics
    // still belongs to it.
    if (m_haveFont && o.fontFamily == m_fontKey.fontFamily &&
        o.fontSizePt == m_fontKey.fontSizePt && o.bold == m_fontKey.bold &&
        o.italic == m_fontKey.italic && o.underline == m_fontKey.underline)
        return m_font;
    QFont font(o.fontFamily);
    // The size is floored at 0.1 pt, so a zero or negative scaled size never reaches the font.
    font.setPointSizeF(std::max(o.fontSizePt * m_fontScale, 0.1));
    font.setBold(o.bold);
    font.setItalic(o.italic);
    font.setUnderline(o.underline);
    m_fontKey.fontFamily = o.fontFamily;
    m_fontKey.fontSizePt = o.fontSizePt;
    m_fontKey.bold = o.bold;
    m_fontKey.italic = o.italic;
    m_fontKey.underline = o.underline;
    m_font = font;
    // Metrics are measured on the painter's own device, so widths match what is drawn.
    m_metrics.emplace(font, m_painter.device());
    m_haveFont = true;
    return font;
}

void ReportPainter::paintPage(const ReportPageSetup& setup, const ReportPage& page,
                              QPointF paperOrigin, const ReportMatch* highlight)
{
    // Object rectangles are relative to the top-left corner inside the margins, not to the paper.
    const QPointF areaOrigin =
        paperOrigin + QPointF(setup.marginsMm.left(), setup.marginsMm.top()) * m_dotsPerMm;
    m_painter.save();
    for (int i = 0; i < page.objects.size(); ++i) {
        // The highlight goes only to the object whose index the match names; the match's page
        // number is not checked here.
        const ReportMatch* hl = highlight && highlight->object == i ? highlight : nullptr;
        paintObject(page.objects[i], areaOrigin, hl);
    }
    m_painter.restore();
}

void ReportPainter::paintObject(const ReportTextObject& o, QPointF areaOrigin,
                                const ReportMatch* hl)
{
    const QRectF r(areaOrigin + o.rectMm.topLeft() * m_dotsPerMm, o.rectMm.size() * m_dotsPerMm);
    if (o.background.isValid())
        m_painter.fillRect(r, o.background);
    if (o.frame) {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(kFrameWidthMm * m_dotsPerMm, 1.0));
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(r);
    }
    if (o.text.isEmpty())
        return;

    // The text is inset horizontally only, by kPaddingMm on each side; the full height stays
    // available.
    const double pad = kPaddingMm * m_dotsPerMm;
    const QRectF textRect = r.adjusted(pad, 0, -pad, 0);
    m_painter.setFont(deviceFont(o));
    const QColor colour = o.color.isValid() ? o.color : QColor(Qt::black);
    // Multi-line text is laid out by Qt with word wrap and clipped to the box; a match highlights
    // the whole text area, not just its span.
    if (o.text.contains(QLatin1Char('\n'))) {
        if (hl)
            m_painter.fillRect(textRect, kHighlight);
        m_painter.setPen(colour);
        m_painter.save();
        m_painter.setClipRect(r, Qt::IntersectClip);
        m_painter.drawText(textRect, int(o.alignment) | Qt::TextWordWrap, o.text);
        m_painter.restore();
        return;
    }

    // One line placed by hand: much cheaper than the general text layout on long reports.
    const QFontMetricsF& fm = *m_metrics;
    const double width = fm.horizontalAdvance(o.text);
    // The box counts as two lines tall with one unit of tolerance below twice the font height.
    if (width > textRect.width() && r.height() >= 2 * fm.height() - 1) {
        // A box tall enough for more lines wraps a text that does not fit on one.
        if (hl)
            m_painter.fillRect(textRect, kHighlight);
        QTextOption option(o.alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_painter.setPen(colour);
        m_painter.save();
        m_painter.setClipRect(r, Qt::IntersectClip);
        m_painter.drawText(textRect, o.text, option);
        m_painter.restore();
        return;
    }
    // Left alignment is the default; right or horizontal centring moves the start from the
    // measured width.
    double x = textRect.left();
    if (o.alignment & Qt::AlignRight)
        x = textRect.right() - width;
    else if (o.alignment & Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - width) / 2;
    // Vertically centred by default; top or bottom alignment overrides it.
    double y = textRect.top() + (textRect.height() - fm.height()) / 2;
    if (o.alignment & Qt::AlignTop)
        y = textRect.top();
    else if (o.alignment & Qt::AlignBottom)
        y = textRect.bottom() - fm.height();
    if (hl) {
        // The span is clamped to the text: start 3 with length 10 in Hello covers characters 3 to
        // 5, and an empty span is still drawn 1 unit wide.
        const int start = std::clamp(hl->start, 0, int(o.text.size()));
        const int end = std::clamp(hl->start + hl->length, start, int(o.text.size()));
        const double x0 = x + fm.horizontalAdvance(o.text.left(start));
        const double x1 = x + fm.horizontalAdvance(o.text.left(end));
        m_painter.fillRect(QRectF(x0, y, std::max(x1 - x0, 1.0), fm.height()).intersected(r),
                           kHighlight);
    }
    m_painter.setPen(colour);
    // Text wider than its box is cut at the box, as a page shows it.
    const bool fits = x >= r.left() && x + width <= r.right() && fm.height() <= r.height() + 1;
    const QPointF baseline(x, y + fm.ascent());
    if (fits) {
        m_painter.drawText(baseline, o.text);
    } else if (m_callerClips) {
        m_painter.save();
        m_painter.setClipRect(r, Qt::IntersectClip);
        m_painter.drawText(baseline, o.text);
        m_painter.restore();
    } else {
        // Cheaper than save and restore, which long PDF exports feel.
        m_painter.setClipRect(r);
        m_painter.drawText(baseline, o.text);
        m_painter.setClipping(false);
    }
}
