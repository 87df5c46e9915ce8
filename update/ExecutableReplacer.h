#pragma once

#include <QByteArray>
#include <QString>

// Puts a new build in place of an executable, keeping the previous one beside it under the
// backup name. The new build is written out completely before the executable is touched, so a
// failed write leaves the executable as it was.
class ExecutableReplacer
{
  public:
    explicit ExecutableReplacer(const QString& executablePath);

    // Every ".exe" (lower case only) becomes ".exo"; a name without ".exe" gets ".exo" appended.
    static QString backupName(const QString& fileName);
    // Always in the executable's folder.
    QString backupPath() const;

    // Throws std::runtime_error when the build cannot be put in place; the executable then
    // stands as before and no temporary file is left.
    void replaceWith(const QByteArray& build) const;

  private:
    QString m_executablePath;
};
