/*
 * Presents a DataGrid's columns over the rows of a RecordSet as a flat table model. setRecordSet
 * builds an inner DatasetModel over the set and forwards its reset, insert, remove and change
 * signals, so views follow the set's rows while the column list comes from the grid, not from the
 * inner model. Each cell maps its grid column to a record-set field with fieldIndexOf. data
 * answers display text from the grid, raw values for editing, check state for check-box columns,
 * and the column's font and colour. setData moves the set's current row and writes through it, and
 * any DbError from a write or a fetch is reported through the grid rather than thrown out of the
 * view.
 */
#include "platform/widgets/GridModel.h"

#include "platform/core/DatasetModel.h"
#include "platform/core/DbError.h"
#include "platform/core/RecordSet.h"
#include "platform/widgets/DataGrid.h"

GridModel::GridModel(DataGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

void GridModel::setRecordSet(RecordSet* records)
{
    // The whole swap runs inside one reset bracket, so views never pair indexes from the old
    // source with the new set.
    beginResetModel();
    // Forwarding connections to the old source are dropped before that source is deleted and
    // replaced.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    delete m_source;
    m_source = nullptr;
    // m_records is a QPointer, so it reads null once the set is destroyed; data, isCheckColumn and
    // isEditable all test it.
    m_records = records;
    if (records) {
        // The inner model is parented to this model and deleted by the next setRecordSet.
        DatasetModel* src = m_source = new DatasetModel(records, this);
        m_connections << connect(src, &QAbstractItemModel::modelAboutToBeReset, this,
                                 [this] { beginResetModel(); });
        m_connections << connect(src, &QAbstractItemModel::modelReset, this,
                                 [this] { endResetModel(); });
        // The parent index is ignored because both models are flat; row numbers pass through
        // unchanged.
        m_connections << connect(
            src, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
        m_connections << connect(src, &QAbstractItemModel::rowsInserted, this,
                                 [this] { endInsertRows(); });
        m_connections << connect(
            src, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
        m_connections << connect(src, &QAbstractItemModel::rowsRemoved, this,
                                 [this] { endRemoveRows(); });
        // The inner model's columns are fields, not grid columns, so a change is widened to every
        // grid column of the rows touched. For example, a change to rows 3–5 in any field emits
        // (3,0)–(5,columnCount−1).
        m_connections << connect(src, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& tl, const QModelIndex& br) {
                                     // With no grid columns there is no valid last column to name,
                                     // so nothing is emitted.
                                     if (columnCount() > 0)
                                         emit dataChanged(index(tl.row(), 0),
                                                          index(br.row(), columnCount() - 1));
                                 });
    }
    endResetModel();
}

void GridModel::resetColumns()
{
    beginResetModel();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // An unbound model has no rows, but it still has the grid's columns.
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->columnCount();
}

bool GridModel::isCheckColumn(int column) const
{
    // A check column needs all of these: an index in range, a bound set, the column's checkboxes
    // option, a field that resolves, and a field type of Boolean, Integer or SmallInt.
    if (column < 0 || column >= m_grid->columnCount() || !m_records)
        return false;
    const GridColumn* c = m_grid->column(column);
    if (!c->checkboxes())
        return false;
    const int f = m_grid->fieldIndexOf(*c);
    if (f < 0)
        return false;
    const FieldType t = m_records->field(f).type;
    return t == FieldType::Boolean || t == FieldType::Integer || t == FieldType::SmallInt;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_records || index.column() >= m_grid->columnCount())
        return QVariant();
    const GridColumn* c = m_grid->column(index.column());
    const int f = m_grid->fieldIndexOf(*c);
    switch (role) {
    case Qt::DisplayRole:
        // Display text comes from the grid, so any formatting is applied there, not here.
        return m_grid->cellText(index.row(), index.column());
    case Qt::EditRole:
        // Editors get the raw field value; a column with no field gives a null value.
        return f < 0 ? QVariant() : m_records->value(index.row(), f);
    case Qt::CheckStateRole:
        if (!isCheckColumn(index.column()))
            return QVariant();
        {
            const QVariant v = m_records->value(index.row(), f);
            // Booleans are read as they are and other types as numbers, so any non-zero value is
            // checked: 2 gives Checked, 0 gives Unchecked.
            const bool on = v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
            return on ? Qt::Checked : Qt::Unchecked;
        }
    case Qt::FontRole:
        return c->font();
    case Qt::ForegroundRole:
        return c->fontColor();
    case Qt::ToolTipRole:
        return QVariant();
    default:
        return QVariant();
    }
}

bool GridModel::isEditable(int row, int column) const
{
    // Whether a cell can be edited depends only on its column.
    Q_UNUSED(row);
    if (!m_grid->editingEnabled() || !m_records || column < 0 || column >= m_grid->columnCount())
        return false;
    const GridColumn* c = m_grid->column(column);
    const int f = m_grid->fieldIndexOf(*c);
    // A column is not editable when it is read-only, has no field, or shows a calculated field, or
    // when the grid's editing is off.
    return !c->isReadOnly() && f >= 0 && !m_records->isCalculated(f);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !isEditable(index.row(), index.column()))
        return false;
    const int f = m_grid->fieldIndexOf(*m_grid->column(index.column()));
    QVariant v = value;
    // A check toggle is turned into the field's own type: Boolean fields get true or false,
    // integer fields get 1 or 0.
    if (role == Qt::CheckStateRole) {
        if (!isCheckColumn(index.column()))
            return false;
        const bool on = value.toInt() == Qt::Checked;
        v = m_records->field(f).type == FieldType::Boolean ? QVariant(on) : QVariant(on ? 1 : 0);
    } else if (role != Qt::EditRole) {
        return false;
    }
    try {
        // The set writes values only to its current row, so the row is made current first.
        m_records->setCurrentRow(index.row());
        m_records->setValue(f, v);
    } catch (const DbError& e) {
        m_grid->reportError(e);
        return false;
    }
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Check columns get no ItemIsEditable, so no text editor opens; their value changes through
    // setData with CheckStateRole.
    if (isEditable(index.row(), index.column()) && !isCheckColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are answered, with the column's title caption.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_grid->columnCount())
        return m_grid->column(section)->titleCaption();
    return QVariant();
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    // Lazy fetching belongs entirely to the inner model; this model only passes the request
    // through for its single root.
    return !parent.isValid() && m_source && m_source->canFetchMore({});
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_source)
        return;
    // A failed fetch is reported instead of letting the exception leave the view's fetch call.
    try {
        m_source->fetchMore({});
    } catch (const DbError& e) {
        m_grid->reportError(e);
    }
}
