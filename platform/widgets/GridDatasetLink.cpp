/*
 * Adapts a Dataset to GridDataLink: queries and row operations forward to the dataset, and a
 * DatasetModel over the same dataset is the grid's item model. The constructor relays the
 * dataset's scroll, state and open signals as the link's own, so a grid watching the link follows
 * the dataset's cursor and mode.
 */
#include "platform/widgets/GridDatasetLink.h"

#include "platform/core/Dataset.h"
#include "platform/core/DatasetModel.h"

GridDatasetLink::GridDatasetLink(Dataset* dataset, QObject* parent)
    : GridDataLink(parent), m_dataset(dataset), m_model(new DatasetModel(dataset, this))
{
    connect(dataset, &Dataset::afterScroll, this, &GridDataLink::currentRowChanged);
    connect(dataset, &Dataset::stateChanged, this, &GridDataLink::stateChanged);
    connect(dataset, &Dataset::afterOpen, this, &GridDataLink::opened);
}

QAbstractItemModel* GridDatasetLink::model() const
{
    return m_model;
}

QObject* GridDatasetLink::dataObject() const
{
    return m_dataset;
}

bool GridDatasetLink::isActive() const
{
    return m_dataset->isOpen();
}

int GridDatasetLink::fieldCount() const
{
    return m_dataset->fieldCount();
}

FieldInfo GridDatasetLink::field(int i) const
{
    return m_dataset->field(i);
}

int GridDatasetLink::fieldIndex(const QString& name) const
{
    return m_dataset->fieldIndex(name);
}

int GridDatasetLink::rowCount() const
{
    // A closed dataset counts as having no rows.
    return m_dataset->isOpen() ? m_dataset->recordCount() : 0;
}

bool GridDatasetLink::allFetched() const
{
    return m_dataset->allFetched();
}

void GridDatasetLink::fetchAll()
{
    m_dataset->fetchAll();
}

int GridDatasetLink::currentRow() const
{
    return m_dataset->currentRow();
}

void GridDatasetLink::setCurrentRow(int row)
{
    m_dataset->setCurrentRow(row);
}

bool GridDatasetLink::isEditing() const
{
    return m_dataset->isEditing();
}

bool GridDatasetLink::isInserting() const
{
    // Inserting is read from the dataset's state, while editing has its own query.
    return m_dataset->state() == Dataset::State::Insert;
}

QVariant GridDatasetLink::value(int row, int field) const
{
    return m_dataset->value(row, field);
}

void GridDatasetLink::setValue(int row, int field, const QVariant& value)
{
    // The dataset sets values by field name on its current row, so the row is made current first
    // and the index turned into the field's name.
    m_dataset->setCurrentRow(row);
    m_dataset->setValue(m_dataset->field(field).name, value);
}

void GridDatasetLink::append()
{
    m_dataset->append();
}

void GridDatasetLink::post()
{
    m_dataset->post();
}

void GridDatasetLink::cancel()
{
    m_dataset->cancel();
}

void GridDatasetLink::removeCurrent()
{
    m_dataset->remove();
}

void GridDatasetLink::sortBy(const QString& fieldName)
{
    m_dataset->sortBy(fieldName);
}
