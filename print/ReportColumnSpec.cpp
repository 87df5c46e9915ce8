/*
 * Collects a table view's visible columns as ReportColumnSpec values in the order the header shows
 * them, each with its logical model column, header caption and current width in pixels.
 */
#include "print/ReportColumnSpec.h"

#include <QHeaderView>
#include <QTableView>

QList<ReportColumnSpec> ReportColumnSpec::visibleColumns(const QTableView* view)
{
    QList<ReportColumnSpec> columns;
    if (!view || !view->model())
        return columns;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // A negative logical index or a hidden section yields no entry.
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        ReportColumnSpec spec;
        spec.modelColumn = logical;
        spec.caption = view->model()->headerData(logical, Qt::Horizontal).toString();
        spec.widthPx = header->sectionSize(logical);
        columns.append(spec);
    }
    return columns;
}
