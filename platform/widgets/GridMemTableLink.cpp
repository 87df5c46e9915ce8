/*
 * Adapts a MemTable to the GridDataLink interface a grid reads its rows through, mostly by
 * forwarding each call to the table. The link builds a MemTableModel over the table as the grid's
 * item model, parented to the link. The table's afterScroll and stateChanged signals are relayed
 * as the link's currentRowChanged and stateChanged. The table holds all its records in memory, so
 * the link is always active, always fully fetched, and fetching more does nothing.
 */
#include "platform/widgets/GridMemTableLink.h"

#include "platform/core/MemTable.h"
#include "platform/core/MemTableModel.h"

GridMemTableLink::GridMemTableLink(MemTable* table, QObject* parent)
    : GridDataLink(parent), m_table(table), m_model(new MemTableModel(table, this))
{
    // Signal-to-signal connections, so grid listeners hear the table's row moves and state changes
    // through the link without depending on MemTable.
    connect(table, &MemTable::afterScroll, this, &GridDataLink::currentRowChanged);
    connect(table, &MemTable::stateChanged, this, &GridDataLink::stateChanged);
}

QAbstractItemModel* GridMemTableLink::model() const
{
    return m_model;
}

QObject* GridMemTableLink::dataObject() const
{
    return m_table;
}

bool GridMemTableLink::isActive() const
{
    // No open or closed state to report: the link is active whenever it exists.
    return true;
}

int GridMemTableLink::fieldCount() const
{
    return m_table->fieldCount();
}

FieldInfo GridMemTableLink::field(int i) const
{
    return m_table->field(i);
}

int GridMemTableLink::fieldIndex(const QString& name) const
{
    return m_table->fieldIndex(name);
}

bool GridMemTableLink::isCalculated(int field) const
{
    return m_table->isCalculated(field);
}

int GridMemTableLink::rowCount() const
{
    return m_table->recordCount();
}

bool GridMemTableLink::allFetched() const
{
    // Every record is already present, so the grid never has to ask for more rows.
    return true;
}

void GridMemTableLink::fetchAll() {}

int GridMemTableLink::currentRow() const
{
    return m_table->currentRow();
}

void GridMemTableLink::setCurrentRow(int row)
{
    m_table->setCurrentRow(row);
}

bool GridMemTableLink::isEditing() const
{
    return m_table->isEditing();
}

bool GridMemTableLink::isInserting() const
{
    // Inserting is one particular edit state of the table, told apart by comparing the state to
    // Insert.
    return m_table->state() == MemTable::State::Insert;
}

QVariant GridMemTableLink::value(int row, int field) const
{
    return m_table->value(row, field);
}

void GridMemTableLink::setValue(int row, int field, const QVariant& value)
{
    // The table writes values only to its current row, so the row is made current first; the edit
    // therefore also moves the table's current row.
    m_table->setCurrentRow(row);
    m_table->setValue(field, value);
}

void GridMemTableLink::append()
{
    m_table->append();
}

void GridMemTableLink::post()
{
    m_table->post();
}

void GridMemTableLink::cancel()
{
    m_table->cancel();
}

void GridMemTableLink::removeCurrent()
{
    m_table->remove();
}

void GridMemTableLink::sortBy(const QString& fieldName)
{
    m_table->sortBy(fieldName);
}
