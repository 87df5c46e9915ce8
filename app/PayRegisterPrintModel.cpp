/*
 * Wraps a source table model for printing: its rows pass through unchanged and, when lastRow holds
 * any text, one extra row of those texts follows them. Column counts, headers and lazy fetching
 * are forwarded to the source, so the extra row stays last as more rows arrive.
 */
#include "app/PayRegisterPrintModel.h"

PayRegisterPrintModel::PayRegisterPrintModel(QAbstractItemModel* source, const QStringList& lastRow,
                                             QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_lastRow(lastRow)
{
}

int PayRegisterPrintModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    // An empty lastRow adds no row; with 3 source rows and a totals row, the count is 4.
    return m_source->rowCount() + (m_lastRow.isEmpty() ? 0 : 1);
}

int PayRegisterPrintModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant PayRegisterPrintModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_source)
        return QVariant();
    if (index.row() < m_source->rowCount())
        return m_source->index(index.row(), index.column()).data(role);
    if (role == Qt::DisplayRole)
        return m_lastRow.value(index.column());
    // The totals row takes each column's alignment from the first source row, so its figures line
    // up; with no source rows it has no alignment.
    if (role == Qt::TextAlignmentRole && m_source->rowCount() > 0)
        return m_source->index(0, index.column()).data(role);
    return QVariant();
}

QVariant PayRegisterPrintModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source ? m_source->headerData(section, orientation, role) : QVariant();
}

bool PayRegisterPrintModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_source && m_source->canFetchMore(QModelIndex());
}

void PayRegisterPrintModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_source)
        return;
    // Only read through, never shown in a view: the last row simply moves down.
    m_source->fetchMore(QModelIndex());
}
