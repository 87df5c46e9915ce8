#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportTable.h"
#include "platform/report/ReportTextMeasure.h"

#include <optional>

// Lays a table out over as many pages as it needs: the title objects on the first page, the
// column captions at the top of every page, the rows, the footer line after the last row and,
// when asked, the page numbers at the bottom of every page. A row never splits across pages.
class ReportTableBuilder
{
  public:
    static constexpr double kGapMm = 2.0;

    static ReportDocument build(const ReportPageSetup& setup,
                                const QList<ReportTextObject>& titleObjects,
                                const ReportTable& table);

  private:
    ReportTableBuilder(const ReportPageSetup& setup, const ReportTable& table);
    void measureContent();
    void chooseOrientation();
    void fitColumns();
    void fitToContent(double available);
    // Of a row of the table, or of the caption row.
    double rowHeight(int row, bool captions) const;
    ReportTextObject cell(double left, double top, double width, double height,
                          const QString& text) const;
    void addCaptionRow(ReportPage& page, double top) const;
    void addRow(ReportPage& page, double top, double height, const QStringList& row) const;
    void addPageNumbers(ReportDocument& doc, double areaHeight) const;

    ReportPageSetup m_setup;
    const ReportTable& m_table;
    QList<double> m_widths;
    // What each column needs for its widest text on one line, and for its widest word.
    QList<double> m_natural;
    QList<double> m_minimum;
    double m_tableWidth = 0;
    double m_captionHeight = 0;
    // Each cell's text on one line, row by row.
    QList<double> m_cellWidths;
    std::optional<ReportTextMeasure> m_cellText;
    std::optional<ReportTextMeasure> m_captionText;
};
