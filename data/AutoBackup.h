#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The backup the program makes by itself at close: at most one a day, into a backups folder,
// named with the day, the last few kept.
class AutoBackup
{
  public:
    enum class Result
    {
        Made,        // today's backup was made
        AlreadyMade, // today's backup was there already
        Off,         // keep is below 1: no backups wanted
        Failed,      // see message; nothing half-made is left
    };
    struct Outcome
    {
        Result result = Result::Failed;
        QString file;    // today's backup
        QString message; // the user's text of a failure
        QStringList removed;
    };

    // Makes today's backup of the database at databaseLocation in backupsDir (made when
    // missing) unless there is one, then keeps the newest keep backups of this kind there.
    // Never throws; a failure is logged and returned.
    static Outcome runIfDue(const QString& databaseLocation, const QString& backupsDir, int keep,
                            const QDate& today);
    // The same, connecting with connectionParams (the run's account) instead of the
    // environment's.
    static Outcome runIfDue(const QString& databaseLocation, const QString& backupsDir, int keep,
                            const QDate& today, const QStringList& connectionParams);

    // The backups folder: beside the database file, or, for a database on a server, beside the
    // program's parameters file.
    static QString backupsDirFor(const QString& databaseLocation, const QString& paramsFile);
    // "Selvora-2026-12-13.fbk".
    static QString fileName(const QDate& day);
    // Removes all but the newest keep dated backups in dir; other files stay. Returns the names
    // removed.
    static QStringList prune(const QString& dir, int keep);
};
