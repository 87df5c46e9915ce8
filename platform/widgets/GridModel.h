#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class DataGrid;
class DatasetModel;
class RecordSet;

// The grid's own columns over the rows of its record set: model column i is grid column i.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit GridModel(DataGrid* grid);
    void setRecordSet(RecordSet* records);
    // One column per field of the record set; null when unbound.
    DatasetModel* source() const { return m_source; }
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
    DataGrid* m_grid;
    QPointer<RecordSet> m_records;
    DatasetModel* m_source = nullptr;
    QList<QMetaObject::Connection> m_connections;
};
