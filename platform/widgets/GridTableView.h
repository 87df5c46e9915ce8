#pragma once

#include <QTableView>

class DataGrid;
class GridIndicatorTitle;

// The table part of a DataGrid: keys, double clicks and the indicator's title cell.
class GridTableView : public QTableView
{
    Q_OBJECT
  public:
    explicit GridTableView(DataGrid* grid);
    GridIndicatorTitle* indicatorTitle() const { return m_indicatorTitle; }
    // Lays headers and the title cell out again after a title or row height change.
    void relayout() { updateGeometries(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void updateGeometries() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    DataGrid* m_grid;
    GridIndicatorTitle* m_indicatorTitle;
};
