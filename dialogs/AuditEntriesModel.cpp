/*
 * Presents change log entries as a flat, read-only table of six columns. setEntries replaces the
 * whole list at once and builds each entry's changes text a single time, so text(), data() and the
 * spreadsheet export all read ready strings. The display and tooltip roles share the text() path.
 * Every cell is aligned top-left, so single-line cells line up with the first line of a tall
 * changes cell.
 */
#include "dialogs/AuditEntriesModel.h"

AuditEntriesModel::AuditEntriesModel(bool withStudent, QObject* parent)
    : QAbstractTableModel(parent), m_withStudent(withStudent)
{
}

void AuditEntriesModel::setEntries(const QList<AuditEntry>& entries,
                                   const AuditText::KeyNames& names)
{
    // The reset brackets both lists, so views never see m_entries and m_changes at different
    // lengths. m_changes stays parallel to m_entries by index.
    beginResetModel();
    m_entries = entries;
    m_changes.clear();
    for (const AuditEntry& e : m_entries)
        m_changes << AuditText::changeLines(e, names).join(QLatin1Char('\n'));
    endResetModel();
}

QString AuditEntriesModel::text(int row, int column) const
{
    // A row out of range gives an empty string rather than failing, so a caller may pass any row.
    if (row < 0 || row >= m_entries.size())
        return QString();
    const AuditEntry& e = m_entries[row];
    switch (column) {
    case When:
        return e.changedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case Who:
        return AuditText::who(e);
    case Computer:
        return AuditText::computer(e);
    case What:
        return AuditText::subject(e, m_withStudent);
    case Action:
        return AuditText::actionTitle(e.action);
    case Changes:
        return m_changes[row];
    default:
        return QString();
    }
}

int AuditEntriesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int AuditEntriesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AuditEntriesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    return QVariant();
}

QVariant AuditEntriesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case When:
        return QStringLiteral("Когда");
    case Who:
        return QStringLiteral("Кто");
    case Computer:
        return QStringLiteral("Компьютер");
    case What:
        return QStringLiteral("Что");
    case Action:
        return QStringLiteral("Действие");
    case Changes:
        return QStringLiteral("Изменения");
    default:
        return QVariant();
    }
}
