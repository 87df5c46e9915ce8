/*
 * Builds the list report's columns from a table view's header: looping over visual positions gives
 * the on-screen order, while the model column, caption and width are read by logical index.
 */
#include "print/ReportColumn.h"

#include <QHeaderView>
#include <QTableView>

QList<ReportColumn> ReportColumn::visibleColumns(const QTableView* view)
{
    QList<ReportColumn> columns;
    if (!view || !view->model())
        return columns;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Hidden sections, and positions with no logical index, are left out, so a fully hidden
        // header gives an empty list.
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        ReportColumn column;
        column.modelColumn = logical;
        column.caption = view->model()->headerData(logical, Qt::Horizontal).toString();
        column.widthPx = header->sectionSize(logical);
        columns.append(column);
    }
    return columns;
}
