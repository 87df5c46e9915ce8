#pragma once

#include <QWidget>

class DataGrid;

// The title cell of the row indicator (the grid's top-left corner). It can show a drop-down
// mark; presses go to the grid, which reports them.
class GridIndicatorTitle : public QWidget
{
    Q_OBJECT
  public:
    explicit GridIndicatorTitle(DataGrid* grid, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    DataGrid* m_grid;
};
