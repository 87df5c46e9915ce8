#pragma once

#include "platform/core/FbRef.h"

#include <QObject>
#include <QStringList>

class Database;
namespace Firebird {
class ITransaction;
}

// A transaction over one Database, described by parameter lines such as
// "write", "isc_tpb_nowait", "read_committed", "rec_version".
class Transaction : public QObject
{
    Q_OBJECT
  public:
    explicit Transaction(QObject* parent = nullptr);
    ~Transaction() override;

    void setDatabase(Database* db);
    Database* database() const { return m_db; }
    void setParams(const QStringList& lines) { m_params = lines; }
    QStringList params() const { return m_params; }

    void start();
    void startIfNeeded()
    {
        if (!active())
            start();
    }
    void commit();
    // Commits and keeps the transaction context and its open cursors.
    void commitRetaining();
    void rollback();
    // After a failed commit: the transaction's work is undone and it starts again.
    void restartAfterFailedCommit();
    bool active() const { return bool(m_handle); }
    Firebird::ITransaction* handle() const;

  signals:
    // Statements close their cursors before the transaction ends for good.
    void aboutToEnd();
    // A failed commit is about to be undone by a restart that closes the open cursors: sets
    // read on demand read the rest of their rows first.
    void aboutToRestart();

  private:
    // Tells the statements, then ends the transaction with end(handle, status).
    template <typename F> void finish(F end);
    void drop();

    Database* m_db = nullptr;
    QStringList m_params;
    FbRef<Firebird::ITransaction> m_handle;
    // Started and not ended by commit() or rollback(): restarted after a reconnect.
    bool m_wantActive = false;
};
