/*
 * Turns prepared pages into one grid of rows and columns for exports that have no pages of their
 * own. The constructor first collects every distinct left edge across all pages as the column
 * starts. It then groups each page's objects into rows by top edge, gives each object the column
 * its left edge falls in, and gives it a span that reaches its right edge. Finally it derives the
 * column widths from the gaps between the edges.
 */
#include "platform/report/ReportCellGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Positions closer than this are the same edge.
constexpr double kEpsMm = 0.05;

qint64 key(double mm)
{
    // Rounds to steps of 0.05 mm: 10.01 and 10.02 both give 200, while 10.04 gives 201.
    return qint64(std::llround(mm / kEpsMm));
}

} // namespace

ReportCellGrid::ReportCellGrid(const ReportDocument& document, PageHeaders headers)
{
    QList<QList<const ReportTextObject*>> included(document.pages.size());
    std::map<qint64, double> lefts;
    for (int p = 0; p < document.pages.size(); ++p) {
        for (const ReportTextObject& o : document.pages[p].objects) {
            // With FirstOnly, page-header objects after the first page are left out of both the
            // rows and the edges.
            if (headers == PageHeaders::FirstOnly && p > 0 &&
                o.band == ReportTextObject::Band::PageHeader)
                continue;
            included[p].append(&o);
            // emplace keeps the first position seen for each key, and the map orders its keys, so
            // the edges come out in ascending order.
            lefts.emplace(key(o.rectMm.left()), o.rectMm.left());
        }
    }

    QList<double> edges;
    for (const auto& [k, v] : lefts)
        edges.append(v);
    QList<double> narrowest(edges.size(), std::numeric_limits<double>::max());
    const auto columnOf = [&](double left) {
        // Returns the first edge at most 0.05 mm left of the object's left side. With edges 10, 40
        // and 70, a left side of 40.03 gives column 1.
        return int(std::lower_bound(edges.begin(), edges.end(), left - kEpsMm) - edges.begin());
    };

    for (int p = 0; p < included.size(); ++p) {
        std::map<qint64, Row> rows;
        for (const ReportTextObject* o : included[p]) {
            Row& row = rows[key(o->rectMm.top())];
            row.page = p;
            row.topMm = o->rectMm.top();
            row.heightMm = std::max(row.heightMm, o->rectMm.height());
            Cell cell;
            cell.column = columnOf(o->rectMm.left());
            cell.object = o;
            int end = cell.column + 1;
            // The span covers every edge that starts before the right side. An object from 10 to
            // 70 crosses edge 40 but not 70, so it spans 2 columns.
            while (end < edges.size() && edges[end] < o->rectMm.right() - kEpsMm)
                ++end;
            cell.columnSpan = end - cell.column;
            // Single-column cells are the only ones used to measure the last column, which has no
            // next edge.
            if (cell.columnSpan == 1)
                narrowest[cell.column] = std::min(narrowest[cell.column], o->rectMm.width());
            row.cells.append(cell);
        }
        for (auto& [k, row] : rows) {
            std::stable_sort(row.cells.begin(), row.cells.end(),
                             [](const Cell& a, const Cell& b) { return a.column < b.column; });
            // A cell never reaches into the next one of its row.
            for (int i = 0; i + 1 < row.cells.size(); ++i) {
                Cell& c = row.cells[i];
                // A cell in column 0 with span 3, followed by a cell in column 2, is cut to span
                // 2. Two cells in the same column keep a span of 1.
                c.columnSpan =
                    std::max(1, std::min(c.columnSpan, row.cells[i + 1].column - c.column));
            }
            // Rows are appended page by page and, within a page, in order of their top edge.
            m_rows.append(std::move(row));
        }
    }

    for (int i = 0; i < edges.size(); ++i) {
        // Every column but the last is as wide as the gap to the next edge. The last column takes
        // the width of its narrowest single-column object, or 20 mm when it has none.
        double w = i + 1 < edges.size() ? edges[i + 1] - edges[i] : narrowest[i];
        if (w == std::numeric_limits<double>::max())
            w = 20.0;
        m_widthsMm.append(w);
    }
}
