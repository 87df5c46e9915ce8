#pragma once

#include "platform/report/ReportTextObject.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// Measures text in millimetres as the report painter draws it, and counts the lines a text
// takes when wrapped at word boundaries (a word wider than the box breaks where it must).
class ReportTextMeasure
{
  public:
    // Fonts are measured on a device of this many dots per millimetre, so hinting and
    // rounding stay far below what a page shows.
    static constexpr double kDotsPerMm = 40.0;

    explicit ReportTextMeasure(const ReportTextObject& style);

    double widthMm(const QString& text) const;
    // The widest of the text's words (runs without spaces).
    double widestWordMm(const QString& text) const;
    double lineHeightMm() const;
    int lineCount(const QString& text, double widthMm) const;

  private:
    QFont m_font;
    QFontMetricsF m_metrics;
};
