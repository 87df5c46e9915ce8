/*
 * Declares the GridDataLink that serves a grid's rows from a MemTable, overriding every data-link
 * operation the grid uses. The link creates the item model the grid shows, and also keeps the
 * table itself for callers that need MemTable calls the link does not offer.
 */
#pragma once

#include "platform/widgets/GridDataLink.h"

class MemTable;
class MemTableModel;

// A grid's rows from a MemTable.
class GridMemTableLink : public GridDataLink
{
    Q_OBJECT
  public:
    explicit GridMemTableLink(MemTable* table, QObject* parent = nullptr);
    // The table given at construction, not a copy.
    MemTable* table() const { return m_table; }

    QAbstractItemModel* model() const override;
    QObject* dataObject() const override;
    bool isActive() const override;
    int fieldCount() const override;
    FieldInfo field(int i) const override;
    int fieldIndex(const QString& name) const override;
    bool isCalculated(int field) const override;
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
    // The table every call forwards to; it also sends the signals the link relays.
    MemTable* m_table;
    // Created in the constructor with the link as its parent.
    MemTableModel* m_model;
};
