#pragma once

#include <QHeaderView>

class DataGrid;

// Column titles of a DataGrid. A title's "|" starts a new line below; neighbouring columns whose
// upper lines agree share one cell for them. Vertical titles are written upwards.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT
  public:
    explicit GridHeaderView(DataGrid* grid, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    int lineHeight() const;
    // Top of the part of the title that belongs to the column alone.
    int ownPartTop(int logical) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QStringList levels(int logical) const;
    bool sharesUpper(int a, int b, int level) const;
    void paintCell(QPainter& p, const QRect& rect, const QString& text, bool vertical,
                   bool sorted = false) const;
    bool nearHandle(const QPoint& pos) const;

    DataGrid* m_grid;
    int m_pressed = -1;
};
