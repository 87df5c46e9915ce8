/*
 * A one-column table that shows the name of each row of a ReferenceList. The model holds no copy
 * of the rows: every call reads m_list->rows() again. idAt maps a view row back to the row's id.
 */
#include "dialogs/ReferenceListModel.h"

#include "data/ReferenceList.h"

ReferenceListModel::ReferenceListModel(ReferenceList* list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
}

int ReferenceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_list->rows().size());
}

int ReferenceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ReferenceListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end gives an empty value instead of an out-of-range access.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_list->rows().at(index.row()).name;
    return {};
}

QVariant ReferenceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Название");
    return {};
}

int ReferenceListModel::idAt(int row) const
{
    // An invalid row, such as -1 when nothing is selected, gives 0.
    if (row < 0 || row >= rowCount())
        return 0;
    return m_list->rows().at(row).id;
}
