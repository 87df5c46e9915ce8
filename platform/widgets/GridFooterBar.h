#pragma once

#include <QWidget>

class DataGrid;
class QHeaderView;

// The footer row under a grid's data: each column's total, aligned with the column.
class GridFooterBar : public QWidget
{
    Q_OBJECT
  public:
    GridFooterBar(DataGrid* grid, QHeaderView* header, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Left edge of the columns within the bar (the indicator's width).
    void setColumnsOffset(int pixels);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DataGrid* m_grid;
    QHeaderView* m_header;
    int m_offset = 0;
};
