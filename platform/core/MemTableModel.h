#pragma once

#include <QAbstractTableModel>

class MemTable;

// Item model over a MemTable, with the roles of DatasetModel: one model column per field.
class MemTableModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit MemTableModel(MemTable* table, QObject* parent = nullptr);
    MemTable* table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    MemTable* m_table;
    bool m_resetting = false;
};
