#pragma once

#include "platform/core/DbError.h"

// A failed backup, restore or check: why it failed, for a message the user can act on, and the
// file or database it failed on. message() is the engine's or the system's own text.
class BackupError : public DbError
{
  public:
    enum class Reason
    {
        Engine,        // the engine refused or failed; message() says why
        Cancelled,     // the user stopped it
        NoSpace,       // the disk of the target is full
        NoRights,      // the target folder or file may not be written
        FolderMissing, // the target folder does not exist
        TargetExists,  // a restore target that already exists
        SourceMissing, // the backup file or database to read is not there
        FileError,     // any other failure reading or writing a file of ours
    };

    BackupError(Reason reason, const QString& path, const QString& detail, int code = 0)
        : DbError(detail, code), m_reason(reason), m_path(path)
    {
    }
    Reason reason() const { return m_reason; }
    const QString& path() const { return m_path; }

  private:
    Reason m_reason;
    QString m_path;
};
