#pragma once

#include <QString>
#include <QTemporaryFile>

#include <memory>

// Puts a new build in place of an executable, keeping the previous one beside it under the
// backup name. At every instant a complete, runnable program stands at the executable's path:
// the new build is written out beside it and renamed over it in one step, and the backup is a
// second name of the previous file, never the executable moved away.
class ExecutableReplacer
{
  public:
    explicit ExecutableReplacer(const QString& executablePath);

    // Every ".exe" (lower case only) becomes ".exo"; a name without ".exe" gets ".exo" appended.
    static QString backupName(const QString& fileName);
    // Always in the executable's folder.
    QString backupPath() const;

    // An open, empty hidden file in the executable's folder, removed when it is destroyed unless
    // it has been installed. suffix ends its name.
    std::unique_ptr<QTemporaryFile> temporaryFile(const QString& suffix) const;

    // Makes newBuild, a file from temporaryFile() holding the complete build, the executable,
    // with the executable's mode. Throws std::runtime_error when it cannot; the executable then
    // stands as before and newBuild is still removed when it is destroyed.
    void replaceWith(QTemporaryFile& newBuild) const;

  private:
    void keepBackup() const;

    QString m_executablePath;
};
