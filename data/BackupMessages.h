#pragma once

#include <QString>

class BackupError;

// The user's texts for backups, restores and checks of a backup: what happened and what to do,
// the engine's or the system's own text kept as a detail.
namespace BackupMessages {

enum class Operation
{
    Backup,
    Restore,
    Verify,
};

QString failure(Operation operation, const BackupError& error);
QString backupDone(const QString& file);
QString restoreDone(const QString& database);
QString verifyDone(const QString& file);

} // namespace BackupMessages
