#pragma once

#include "platform/core/RecordSet.h"

#include <QAbstractTableModel>

// Item model over a Dataset or MemTable: one model column per field, rows fetched as views
// scroll. DisplayRole gives the text a grid shows, EditRole the value.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Roles
    {
        FieldNameRole = Qt::UserRole + 1, // header: the field's name
        FieldTypeRole                     // header: int(FieldType)
    };

    explicit DatasetModel(RecordSet* records, QObject* parent = nullptr);
    RecordSet* recordSet() const { return m_records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Text of a value as grids and reports show it.
    static QString displayText(const QVariant& value, int scale);
    // Characters a field's values take, for default and fitted column widths.
    static int displayWidth(const FieldInfo& field);

  private:
    RecordSet* m_records;
    bool m_resetting = false;
};
