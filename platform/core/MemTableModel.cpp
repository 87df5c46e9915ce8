/*
 * Adapts a MemTable to a Qt item model, with one column per field. Each table signal is forwarded
 * to the matching begin/end model call. From aboutToReset until reset, which spans the whole time
 * controls are disabled, the model reports zero rows and columns. Views therefore ignore the
 * unsignalled changes made in between.
 */
#include "platform/core/MemTableModel.h"

#include "platform/core/DatasetModel.h"
#include "platform/core/MemTable.h"

MemTableModel::MemTableModel(MemTable* table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
    connect(table, &MemTable::aboutToReset, this, [this] {
        // Counts and data read as empty from here on, so views that query during the reset never
        // see rows that are in the middle of changing.
        m_resetting = true;
        beginResetModel();
    });
    connect(table, &MemTable::reset, this, [this] {
        m_resetting = false;
        endResetModel();
    });
    connect(table, &MemTable::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(table, &MemTable::rowsInserted, this, [this] { endInsertRows(); });
    connect(table, &MemTable::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(table, &MemTable::rowRemoved, this, [this] { endRemoveRows(); });
    connect(table, &MemTable::rowChanged, this, [this](int row) {
        // -1 (no current row) is ignored. The whole row is repainted because the signal does not
        // name the field.
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int MemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_resetting ? 0 : m_table->recordCount();
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_resetting ? 0 : m_table->fieldCount();
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || m_resetting)
        return QVariant();
    const QVariant v = m_table->value(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        // Booleans show as True/False; other values are formatted with the field's scale.
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return DatasetModel::displayText(v, m_table->field(index.column()).scale);
    }
    // Editors get the stored value unformatted.
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    // Field name for the display and FieldNameRole roles, and the FieldType as an int for
    // FieldTypeRole; vertical headers are empty.
    if (role == Qt::DisplayRole || role == DatasetModel::FieldNameRole)
        return m_table->field(section).name;
    if (role == DatasetModel::FieldTypeRole)
        return int(m_table->field(section).type);
    return QVariant();
}
