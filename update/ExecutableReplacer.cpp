#include "update/ExecutableReplacer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

std::runtime_error fileError(const QString& what, const QFileDevice& file)
{
    return std::runtime_error(QStringLiteral("%1: %2").arg(what, file.errorString()).toStdString());
}

void writeAll(QFileDevice& file, const QByteArray& data)
{
    if (file.write(data) != data.size() || !file.flush())
        throw fileError(QStringLiteral("cannot write the new build"), file);
#ifdef Q_OS_UNIX
    // The data must be on disk before the rename makes it the executable.
    if (::fsync(file.handle()) != 0)
        throw std::runtime_error("cannot write the new build to disk");
#endif
}

} // namespace

ExecutableReplacer::ExecutableReplacer(const QString& executablePath)
    : m_executablePath(QFileInfo(executablePath).absoluteFilePath())
{
}

QString ExecutableReplacer::backupName(const QString& fileName)
{
    const QString exe = QStringLiteral(".exe");
    if (!fileName.contains(exe, Qt::CaseSensitive))
        return fileName + QStringLiteral(".exo");
    QString name = fileName;
    return name.replace(exe, QStringLiteral(".exo"), Qt::CaseSensitive);
}

QString ExecutableReplacer::backupPath() const
{
    const QFileInfo executable(m_executablePath);
    return executable.dir().filePath(backupName(executable.fileName()));
}

void ExecutableReplacer::replaceWith(const QByteArray& build) const
{
    const QFileInfo executable(m_executablePath);
    if (!executable.isFile())
        throw std::runtime_error("the executable is missing");

    // Same folder as the executable, so the final step is a rename within one file system.
    QTemporaryFile temporary(
        executable.dir().filePath(QStringLiteral(".%1.XXXXXX.new").arg(executable.fileName())));
    if (!temporary.open())
        throw fileError(QStringLiteral("cannot create the new build's file"), temporary);
    writeAll(temporary, build);
    if (!temporary.setPermissions(QFile::permissions(m_executablePath)))
        throw fileError(QStringLiteral("cannot set the new build's permissions"), temporary);
    temporary.close();

    const QString backup = backupPath();
    QFile::remove(backup); // an old backup that stays in the way fails the rename below
    if (!QFile::rename(m_executablePath, backup))
        throw std::runtime_error("cannot move the executable aside");
    if (!QFile::rename(temporary.fileName(), m_executablePath)) {
        QFile::rename(backup, m_executablePath);
        throw std::runtime_error("cannot put the new build in place");
    }
    temporary.setAutoRemove(false);
}
