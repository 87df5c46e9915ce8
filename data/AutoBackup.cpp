/*
 * Makes at most one dated backup file a day at close and keeps only the newest few. runIfDue()
 * builds today's name with fileName(), skips the backup when that file exists, otherwise creates
 * the folder and calls BackupService, and then lets prune() delete the oldest dated files. Every
 * failure is caught and returned in Outcome, with the user's text from BackupMessages.
 */
#include "data/AutoBackup.h"

#include "data/BackupMessages.h"
#include "data/TmdData.h"
#include "platform/core/BackupService.h"
#include "platform/core/DbLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Matches only names that fileName() produces, so prune() never touches other files in the folder.
// The static is built once.
const QRegularExpression& datedName()
{
    static const QRegularExpression re(QStringLiteral("^Selvora-\\d{4}-\\d{2}-\\d{2}\\.fbk$"));
    return re;
}

} // namespace

QString AutoBackup::fileName(const QDate& day)
{
    return QStringLiteral("Selvora-%1.fbk").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

// For a database on a server, its location is no local path, so the folder goes beside the
// parameters file.
QString AutoBackup::backupsDirFor(const QString& databaseLocation, const QString& paramsFile)
{
    const QString beside =
        BackupService::onServer(databaseLocation) ? paramsFile : databaseLocation;
    return QDir(QFileInfo(beside).absolutePath()).filePath(QStringLiteral("backups"));
}

QStringList AutoBackup::prune(const QString& dir, int keep)
{
    QStringList names;
    // Names sort newest first, because yyyy-MM-dd order by name equals date order; with keep 3 and
    // five dated files, indices 3 and 4, the two oldest, are removed.
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name | QDir::Reversed)) {
        if (datedName().match(name).hasMatch())
            names << name;
    }
    QStringList removed;
    // A negative keep counts as 0, removing every dated file.
    for (qsizetype i = std::max(keep, 0); i < names.size(); ++i) {
        // A file that cannot be removed is only logged; pruning carries on with the rest.
        if (QFile::remove(QDir(dir).filePath(names[i])))
            removed << names[i];
        else
            qCWarning(lcDb).noquote() << "cannot remove the old backup" << names[i] << "in" << dir;
    }
    return removed;
}

AutoBackup::Outcome AutoBackup::runIfDue(const QString& databaseLocation, const QString& backupsDir,
                                         int keep, const QDate& today)
{
    return runIfDue(databaseLocation, backupsDir, keep, today, TmdData::connectionParams());
}

AutoBackup::Outcome AutoBackup::runIfDue(const QString& databaseLocation, const QString& backupsDir,
                                         int keep, const QDate& today,
                                         const QStringList& connectionParams)
{
    Outcome out;
    // With keep below 1, nothing is made and nothing is pruned.
    if (keep < 1) {
        out.result = Result::Off;
        return out;
    }
    out.file = QDir(backupsDir).filePath(fileName(today));
    try {
        // An existing file still leads on to pruning.
        if (QFileInfo::exists(out.file)) {
            out.result = Result::AlreadyMade;
        } else {
            // A folder that cannot be made is only logged; the backup call then fails and lands in
            // a catch below.
            if (!QDir().mkpath(backupsDir))
                qCWarning(lcDb).noquote() << "cannot make the backups folder" << backupsDir;
            BackupService(connectionParams).backup(databaseLocation, out.file);
            out.result = Result::Made;
        }
        out.removed = prune(backupsDir, keep);
    } catch (const BackupError& e) {
        out.result = Result::Failed;
        out.message = BackupMessages::failure(BackupMessages::Operation::Backup, e);
        qCWarning(lcDb).noquote() << "the daily backup" << out.file << "failed:" << e.message();
    } catch (const std::exception& e) {
        out.result = Result::Failed;
        out.message = QString::fromLocal8Bit(e.what());
        qCWarning(lcDb).noquote() << "the daily backup" << out.file << "failed:" << out.message;
    }
    return out;
}
