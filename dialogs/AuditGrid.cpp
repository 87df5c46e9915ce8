/*
 * Gives a table view that shows the change log its fixed look. Selection takes whole rows and
 * nothing can be edited. Text wraps, and each row is sized to its content. The first five columns
 * get fixed pixel widths, and the last column, the changes, stretches to fill what is left.
 */
#include "dialogs/AuditGrid.h"

#include "dialogs/AuditEntriesModel.h"

#include <QHeaderView>
#include <QTableView>

void AuditGrid::setUp(QTableView* view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(true);
    view->verticalHeader()->hide();
    // Each row as tall as its lines of changes, also after a column is widened.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    // These widths are in pixels. The Changes column gets none because stretching the last section
    // sizes it.
    view->setColumnWidth(AuditEntriesModel::When, 135);
    view->setColumnWidth(AuditEntriesModel::Who, 150);
    view->setColumnWidth(AuditEntriesModel::Computer, 110);
    view->setColumnWidth(AuditEntriesModel::What, 190);
    view->setColumnWidth(AuditEntriesModel::Action, 90);
}
