#pragma once

#include "data/ReferenceTable.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TmdData;
class Database;

// One reference list (faculties, countries, payment sources) as the clerk edits it: its rows
// with a positive key, ordered by name, and add, rename and delete, each committed at once
// over the data module's connection. Names are trimmed, required, unique without regard to
// letter case, no longer than their column and in Windows-1251. Every change holds one lock
// for the time of its short transaction, so that two computers cannot both pass the check
// for the same name. Refusals and conflicts come as ReferenceError, database failures as
// DbError; after either the rows are as the database has them.
class ReferenceList
{
  public:
    struct Row
    {
        int id = 0;
        QString name;
    };

    ReferenceList(const ReferenceTable& table, TmdData* md);

    const ReferenceTable& table() const { return m_table; }
    // False when the connected database is older than the lists' editing needs.
    bool editable() const;
    static QString readOnlyText();

    // Reads the rows again.
    void load();
    const QList<Row>& rows() const { return m_rows; }
    // Position of the row with this key in rows(), -1 when there is none.
    int indexOf(int id) const;
    // Characters the name column holds.
    int maxLength();

    // Adds a row and returns its key.
    int add(const QString& typedName);
    // Renames a row; false when the name is the same to the letter and nothing was written.
    bool rename(int id, const QString& typedName);
    // Deletes a row that nothing uses.
    void remove(int id);

    // Runs inside a change's transaction, after its checks and writes, right before the
    // commit: lets a test act as a second computer at that moment.
    void setBeforeCommitHook(std::function<void()> hook) { m_beforeCommit = std::move(hook); }
    // How long a change waits for another computer's change of the lists to finish.
    void setLockWait(int attempts, int intervalMs);

  private:
    class Change;

    // A change holding the lists' lock; a conflict when another computer keeps it too long.
    std::unique_ptr<Change> begin();
    static QString busyText();
    // Runs a change: refused on a read-only database; a row held by another program is a
    // conflict.
    template <typename F> auto guarded(F work);

    // The trimmed name, or ReferenceError when it is not acceptable before any database check.
    QString checkedName(const QString& typed);
    void requireEditable() const;
    // Refuses name when another row than exceptId has it; the rows are read in change.
    void requireUnique(Change& change, const QString& name, int exceptId);
    // The row as the database has it now, or a conflict when it changed since it was read.
    void requireUnchanged(Change& change, const Row& seen, const QString& tail);
    const Row& seenRow(int id) const;
    int nextKey(Change& change);
    void commit(Change& change);
    [[noreturn]] void conflict(const QString& message);
    Database* db() const;

    const ReferenceTable& m_table;
    TmdData* m_md;
    QList<Row> m_rows;
    int m_maxLength = 0;
    int m_lockAttempts = 40;
    int m_lockIntervalMs = 50;
    std::function<void()> m_beforeCommit;
};
