#pragma once

#include <QHeaderView>

class DataGrid;

// The row indicator: a narrow column left of the rows marking the current one
// (an arrow when browsing, "I" while it is edited, "*" while it is a new row).
class GridIndicatorHeader : public QHeaderView
{
    Q_OBJECT
  public:
    explicit GridIndicatorHeader(DataGrid* grid, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    DataGrid* m_grid;
};
