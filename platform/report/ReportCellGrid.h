#pragma once

#include "platform/report/ReportDocument.h"

#include <QList>

// Prepared pages seen as one table for the exports that have no pages of their own: objects
// sharing a top form a row, and every distinct left edge starts a column.
class ReportCellGrid
{
  public:
    struct Cell
    {
        int column = 0;
        int columnSpan = 1;
        const ReportTextObject* object = nullptr;
    };
    struct Row
    {
        int page = 0;
        double topMm = 0;
        double heightMm = 0;
        QList<Cell> cells; // by left edge
    };

    enum class PageHeaders
    {
        EveryPage,
        FirstOnly,
    };

    // The document must outlive the grid: cells point into its pages.
    ReportCellGrid(const ReportDocument& document, PageHeaders headers);

    const QList<Row>& rows() const { return m_rows; }
    int columnCount() const { return int(m_widthsMm.size()); }
    double columnWidthMm(int column) const { return m_widthsMm[column]; }

  private:
    QList<Row> m_rows;
    QList<double> m_widthsMm;
};
