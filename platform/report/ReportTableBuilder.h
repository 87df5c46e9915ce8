#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportTable.h"

// Lays a table out over as many pages as it needs: the title objects on the first page, the
// column captions at the top of every page, the rows, and the footer line after the last row.
class ReportTableBuilder
{
  public:
    static constexpr double kGapMm = 2.0;

    static ReportDocument build(const ReportPageSetup& setup,
                                const QList<ReportTextObject>& titleObjects,
                                const ReportTable& table);

  private:
    ReportTableBuilder(const ReportPageSetup& setup, const ReportTable& table);
    void fitColumns();
    ReportTextObject cell(double left, double top, double width, const QString& text) const;
    void addCaptionRow(ReportPage& page, double top) const;
    void addRow(ReportPage& page, double top, const QStringList& row) const;

    const ReportPageSetup& m_setup;
    const ReportTable& m_table;
    QList<double> m_widths;
    double m_tableWidth = 0;
};
