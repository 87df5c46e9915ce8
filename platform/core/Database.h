#pragma once

#include "platform/core/FbRef.h"

#include <QObject>
#include <QStringList>

namespace Firebird {
class IAttachment;
}

// A connection to one Firebird database: a bare file path opens it in-process,
// "host:path" or "host/port:path" goes through a server.
class Database : public QObject
{
    Q_OBJECT
  public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    void setDatabaseName(const QString& name) { m_name = name; }
    QString databaseName() const { return m_name; }
    // Connection parameters, one "name=value" per line (user_name, password, lc_ctype, ...).
    void setParams(const QStringList& lines) { m_params = lines; }
    QStringList params() const { return m_params; }
    void setSqlDialect(int dialect) { m_dialect = dialect; }
    int sqlDialect() const { return m_dialect; }

    void connect();
    void disconnect();
    // Called before each use: when a lost connection was reported since the last check and
    // this one is gone too (or a reconnect failed before), attaches again and emits
    // reconnected(). Throws when the database still cannot be reached. True when it
    // reconnected.
    bool ensureConnected();
    bool connected() const { return bool(m_attachment); }
    Firebird::IAttachment* attachment() const;

    // Creates a new database file with the given parameters; refuses an existing file.
    static void create(const QString& name, const QStringList& params, int dialect = 3);

  signals:
    void beforeConnect();
    // An attach was tried, whether it went through or not: the client library is set up by now.
    void attachTried();
    // Transactions and statements release their handles here, before the attachment goes.
    void aboutToDisconnect();
    // Attached again after a lost connection: transactions that were running start again.
    void reconnected();

  private:
    void attach();
    bool alive();
    void dropAttachment();

    QString m_name;
    QStringList m_params;
    int m_dialect = 3;
    // Connected by the user and not disconnected since: a lost attachment is to be renewed.
    bool m_wanted = false;
    int m_seenLosses = 0;
    FbRef<Firebird::IAttachment> m_attachment;
};
