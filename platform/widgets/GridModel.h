#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class DataGrid;
class GridDataLink;

// The grid's own columns over the rows of its data link: model column i is grid column i.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit GridModel(DataGrid* grid);
    void setLink(GridDataLink* link);
    // The grid's column list changed.
    void resetColumns();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The column shows its field as check boxes (boolean or integer fields only).
    bool isCheckColumn(int column) const;
    bool isEditable(int row, int column) const;

  private:
    QAbstractItemModel* source() const;

    DataGrid* m_grid;
    QPointer<GridDataLink> m_link;
    QList<QMetaObject::Connection> m_connections;
};
