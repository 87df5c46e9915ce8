/*
 * Declares the Dataset-backed grid link, which keeps the dataset and the model over it and
 * overrides each abstract GridDataLink operation, leaving isCalculated false.
 */
#pragma once

#include "platform/widgets/GridDataLink.h"

class Dataset;
class DatasetModel;

// A grid's rows from a Dataset.
class GridDatasetLink : public GridDataLink
{
    Q_OBJECT
  public:
    explicit GridDatasetLink(Dataset* dataset, QObject* parent = nullptr);
    // Typed access to the same object dataObject returns.
    Dataset* dataset() const { return m_dataset; }

    QAbstractItemModel* model() const override;
    QObject* dataObject() const override;
    bool isActive() const override;
    int fieldCount() const override;
    FieldInfo field(int i) const override;
    int fieldIndex(const QString& name) const override;
    int rowCount() const override;
    bool allFetched() const override;
    void fetchAll() override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    bool isEditing() const override;
    bool isInserting() const override;
    QVariant value(int row, int field) const override;
    void setValue(int row, int field, const QVariant& value) override;
    void append() override;
    void post() override;
    void cancel() override;
    void removeCurrent() override;
    void sortBy(const QString& fieldName) override;

  private:
    // Used without null checks by the constructor and every method.
    Dataset* m_dataset;
    // Created in the constructor over m_dataset and returned by model().
    DatasetModel* m_model;
};
