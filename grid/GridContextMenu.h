#pragma once

#include <QObject>
#include <QPointer>

class DataGrid;
class GridColumn;
class QAction;
class QMenu;
class QPoint;
class TfrmEditTableProperties;

// A grid's indicator menu and title clicks. The menu holds one checkable entry for each
// column, which shows or hides the columns it names, then "table setup" (the properties
// editor), auto-fit of the column widths and double row height. A title click sorts the rows.
// One per grid, made as the grid's child.
class GridContextMenu : public QObject
{
    Q_OBJECT
  public:
    // The grid's handler, made on first use.
    static GridContextMenu* of(DataGrid& grid);
    // Makes menu the grid's indicator menu and fills it afresh from the grid's columns; a null
    // menu leaves the grid without one.
    static GridContextMenu* attach(DataGrid& grid, QMenu* menu);

    // The editor "table setup" opens: the one set here, else one among the children of the
    // grid's window, else a new one made there.
    void setEditor(TfrmEditTableProperties* editor);
    TfrmEditTableProperties* editor();

    // Entry handlers: each acts on the grid whose menu holds the entry and does nothing for
    // an entry of no grid's menu.
    static void columnItemClick(QAction* item);
    // Opens editor (the grid's own when null) on the grid's layout; an accepted edit sets
    // the grid up again.
    static void tableSetupClick(QAction* item, TfrmEditTableProperties* editor = nullptr);
    static void autoFitClick(QAction* item);
    static void doubleHeightClick(QAction* item);
    // The grid whose indicator menu holds item: the last such grid of the menu's form.
    static DataGrid* gridOfItem(const QAction* item);
    // Whether a column with this title answers to an entry with this caption.
    static bool columnMatches(const QString& title, const QString& caption);

    // Shows the grid's menu at pos (grid coordinates), each column entry checked when its
    // column shows.
    static void popup(DataGrid& grid, const QPoint& pos);
    // Sorts the grid's rows by the column's field; an error is shown in a message box.
    static void sortBy(DataGrid& grid, GridColumn* column);

  private:
    explicit GridContextMenu(DataGrid& grid);
    void fill(QMenu* menu);

    DataGrid& m_grid;
    QPointer<TfrmEditTableProperties> m_editor;
};
