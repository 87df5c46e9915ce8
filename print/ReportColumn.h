#pragma once

#include <QList>
#include <QString>

class QTableView;

// One column of a grid as the list report prints it.
struct ReportColumn
{
    int modelColumn = 0;
    QString caption;
    int widthPx = 64;

    // The visible columns of a view, in the order they are shown, with their header captions
    // and current widths.
    static QList<ReportColumn> visibleColumns(const QTableView* view);
};
