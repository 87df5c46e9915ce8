#pragma once

#include <QStyledItemDelegate>

class DataGrid;

// Paints a DataGrid's cells (row colours, column fonts, check boxes, edit buttons) and edits
// them in place: a drop-down for columns with a pick list, a line edit otherwise.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
  public:
    explicit GridItemDelegate(DataGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Rectangle of edit button n of a cell; empty when the cell shows none.
    QRect editButtonRect(const QRect& cell, int column, int n) const;
    QRect checkBoxRect(const QRect& cell) const;

  private:
    int editButtonAt(const QRect& cell, int column, const QPoint& pos) const;

    DataGrid* m_grid;
};
