#include "platform/core/EngineLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <sys/stat.h>

namespace {

const char kVariable[] = "FIREBIRD_LOCK";

// Made by us rather than by the engine: an engine running as root would give the folder to the
// engine's own system account, shutting every other account out.
void makeFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0770) != 0)
        return; // there already, or not ours to make: the engine's open reports it
    // Group-writable whatever the umask; inside a setgid data folder the new folder has the
    // folder's group and keeps the setgid bit, so files made in it do too.
    struct stat parent = {};
    const QByteArray parentPath = QFile::encodeName(QFileInfo(folder).absolutePath());
    const mode_t setgid =
        (::stat(parentPath.constData(), &parent) == 0) ? (parent.st_mode & S_ISGID) : mode_t(0);
    ::chmod(path.constData(), 0770 | setgid);
}

} // namespace

namespace EngineLock {

QString folderFor(const QString& dataFolder)
{
    return QDir(QDir(dataFolder).absolutePath()).filePath(QStringLiteral("lock"));
}

QString setUp(const QString& dataFolder)
{
    if (qEnvironmentVariableIsSet(kVariable) && !qEnvironmentVariableIsEmpty(kVariable))
        return current();
    const QString folder = folderFor(dataFolder);
    makeFolder(folder);
    qputenv(kVariable, QFile::encodeName(folder));
    return folder;
}

QString setUpFor(const QString& databaseLocation)
{
    if (!inProcess(databaseLocation))
        return current();
    return setUp(QFileInfo(databaseLocation).absolutePath());
}

bool inProcess(const QString& databaseLocation)
{
    static const QRegularExpression server(QStringLiteral("^[^/\\\\:]{2,}(/[^/\\\\:]+)?:"));
    return !server.match(databaseLocation).hasMatch();
}

QString current()
{
    const QString set = qEnvironmentVariable(kVariable);
    // The lock folder Debian's engine is built with.
    return set.isEmpty() ? QStringLiteral("/tmp/firebird") : set;
}

} // namespace EngineLock
