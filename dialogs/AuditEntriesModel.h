#pragma once

#include "data/AuditQuery.h"
#include "data/AuditText.h"

#include <QAbstractTableModel>
#include <QList>

// Change log entries as the history and log windows show them: when, who, computer, what,
// action and one line per changed column.
class AuditEntriesModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column
    {
        When,
        Who,
        Computer,
        What,
        Action,
        Changes,
        ColumnCount,
    };

    // withStudent: "what" names the student too (the log covers every student).
    explicit AuditEntriesModel(bool withStudent, QObject* parent = nullptr);

    void setEntries(const QList<AuditEntry>& entries, const AuditText::KeyNames& names);
    const QList<AuditEntry>& entries() const { return m_entries; }
    // The text of a cell as shown.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    bool m_withStudent;
    QList<AuditEntry> m_entries;
    QList<QString> m_changes;
};
