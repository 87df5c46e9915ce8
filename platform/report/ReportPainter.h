#pragma once

#include "platform/report/ReportMatch.h"
#include "platform/report/ReportPage.h"
#include "platform/report/ReportPageSetup.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>

#include <optional>

class QPainter;

// Paints prepared pages on any device: millimetres become device units at the scale given,
// and fonts follow the same scale whatever resolution the device reports.
class ReportPainter
{
  public:
    static constexpr double kPaddingMm = 0.5;

    ReportPainter(QPainter& painter, double dotsPerMm);

    // The paper's top-left corner goes to paperOrigin (device units). The match, if any, is an
    // object of this page and is painted highlighted.
    void paintPage(const ReportPageSetup& setup, const ReportPage& page, QPointF paperOrigin,
                   const ReportMatch* highlight = nullptr);

    // The font of an object as the device must be told it.
    QFont deviceFont(const ReportTextObject& object);

  private:
    void paintObject(const ReportTextObject& object, QPointF areaOrigin, const ReportMatch* hl);

    QPainter& m_painter;
    double m_dotsPerMm;
    double m_fontScale;
    bool m_callerClips = false;
    ReportTextObject m_fontKey;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    bool m_haveFont = false;
};
