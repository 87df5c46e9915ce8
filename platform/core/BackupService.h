#pragma once

#include "platform/core/BackupError.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// How far a running backup or restore has got.
struct BackupProgress
{
    // Bytes of the backup written or read so far.
    qint64 done = 0;
    // Roughly what done runs up to; 0 when not known.
    qint64 total = 0;
    // The engine's last output line, or empty.
    QString line;
};

// The engine's own backup and restore (the format its gbak writes and reads) through its
// services interface. A database named by a file path is served in-process; "host:path" or
// "host/port:path" goes through that server's service manager, and the backup file, which is
// always a file on this computer, travels over the connection. Failures are BackupError; a
// failed or cancelled run leaves no partial backup file or restored database behind and never
// touches the database it reads.
class BackupService
{
  public:
    using ProgressHandler = std::function<void(const BackupProgress&)>;

    // Connection lines as Database takes them; user_name and password are used.
    explicit BackupService(const QStringList& connectionParams);

    // Called on the thread that runs the operation, between reads of the engine's output.
    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    // Looked at between reads of the engine's output, at least once a second.
    void setCancelFlag(const std::atomic_bool* flag) { m_cancel = flag; }

    // Writes the backup of database to file; an existing file is replaced only by a complete
    // new backup.
    void backup(const QString& database, const QString& file) const;
    // Makes the new database newDatabase from the backup file; refuses an existing target.
    void restore(const QString& file, const QString& newDatabase) const;
    // Restores file into a temporary database and removes it again.
    void verify(const QString& file) const;

    // "host:path" and "host/port:path" name a database on a server.
    static bool onServer(const QString& location);

  private:
    struct Location;
    class Session;

    void backupHere(const Location& db, const QString& file) const;
    void backupFromServer(const Location& db, const QString& file) const;
    void restoreHere(const QString& file, const QString& target) const;
    void restoreToServer(const QString& file, const Location& target) const;
    void sendBackup(Session& session, const QString& file, const Location& target) const;
    void checkCancel() const;
    // Lines and the last report always go out; the rest at most ten times a second.
    void report(qint64 done, qint64 total, const QString& line, bool last = false) const;

    QByteArray m_user;
    QByteArray m_password;
    // The SQL role the service works under (RDB$ADMIN lets an administrator account back up
    // a database it does not own); empty for none.
    QByteArray m_role;
    ProgressHandler m_progress;
    const std::atomic_bool* m_cancel = nullptr;
};
