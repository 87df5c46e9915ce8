#pragma once

#include <QAbstractTableModel>

class Dataset;

// Item model over a Dataset: one model column per field, rows fetched as views scroll.
// DisplayRole gives the text a grid shows, EditRole the value.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Roles
    {
        FieldNameRole = Qt::UserRole + 1, // header: the field's name
        FieldTypeRole                     // header: int(FieldType)
    };

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);
    Dataset* dataset() const { return m_dataset; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Text of a value as grids and reports show it.
    static QString displayText(const QVariant& value, int scale);

  private:
    Dataset* m_dataset;
    bool m_resetting = false;
};
