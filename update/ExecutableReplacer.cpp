#include "update/ExecutableReplacer.h"

#include "update/UpdateResult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool refusedByRights(const std::error_code& code)
{
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
           code == std::errc::read_only_file_system;
}

UpdateError failure(const QString& what, const std::error_code& code)
{
    return UpdateError(
        refusedByRights(code) ? UpdateResult::NoRights : UpdateResult::Failed,
        QStringLiteral("%1: %2").arg(what, QString::fromStdString(code.message())).toStdString());
}

// Whether this process may create files in folder (the kernel's answer, root included).
bool folderWritable(const QString& folder)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

#ifdef Q_OS_UNIX
std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}
#endif

fs::path pathOf(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Gives the new build the executable's mode and puts its bytes on disk before it is renamed.
void prepare(QTemporaryFile& newBuild, const QString& executablePath)
{
    if (!newBuild.isOpen() && !newBuild.open())
        throw std::runtime_error("cannot open the new build");
    if (!newBuild.flush())
        throw std::runtime_error(QStringLiteral("cannot write the new build: %1")
                                     .arg(newBuild.errorString())
                                     .toStdString());
#ifdef Q_OS_UNIX
    struct stat executable = {};
    if (::stat(QFile::encodeName(executablePath).constData(), &executable) != 0)
        throw failure(QStringLiteral("cannot read the executable's mode"), lastError());
    if (::fchmod(newBuild.handle(), executable.st_mode & 07777) != 0)
        throw failure(QStringLiteral("cannot set the new build's mode"), lastError());
    if (::fsync(newBuild.handle()) != 0)
        throw failure(QStringLiteral("cannot write the new build to disk"), lastError());
#else
    if (!newBuild.setPermissions(QFile::permissions(executablePath)))
        throw std::runtime_error("cannot set the new build's permissions");
#endif
}

// So that the renames survive a power cut; a folder that cannot be synced is no reason to fail.
void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    Q_UNUSED(folder);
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

std::unique_ptr<QTemporaryFile> ExecutableReplacer::temporaryFile(const QString& suffix) const
{
    // Same folder as the executable, so the final step is a rename within one file system.
    const QFileInfo executable(m_executablePath);
    auto file = std::make_unique<QTemporaryFile>(executable.dir().filePath(
        QStringLiteral(".%1.XXXXXX.%2").arg(executable.fileName(), suffix)));
    if (!file->open())
        throw UpdateError(folderWritable(executable.absolutePath()) ? UpdateResult::Failed
                                                                    : UpdateResult::NoRights,
                          QStringLiteral("cannot create a file beside the executable: %1")
                              .arg(file->errorString())
                              .toStdString());
    return file;
}

void ExecutableReplacer::keepBackup() const
{
    // Made under a passing name and renamed over the old backup, so a backup stands throughout.
    const fs::path executable = pathOf(m_executablePath);
    const fs::path backup = pathOf(backupPath());
    fs::path staging = backup;
    staging.replace_filename("." + backup.filename().string() + ".part");

    std::error_code code;
    fs::remove(staging, code); // left by an update that was cut off
    fs::create_hard_link(executable, staging, code);
    if (code) {
        // No second name possible here (a file system without links, a protected file): a copy
        // with the same mode.
        fs::remove(staging, code);
        fs::copy_file(executable, staging, code);
        if (!code)
            fs::permissions(staging, fs::status(executable).permissions(), code);
        if (code) {
            std::error_code ignored;
            fs::remove(staging, ignored);
            throw failure(QStringLiteral("cannot keep the previous build"), code);
        }
    }
    fs::rename(staging, backup, code);
    if (code) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        throw failure(QStringLiteral("cannot keep the previous build as %1").arg(backupPath()),
                      code);
    }
}

void ExecutableReplacer::replaceWith(QTemporaryFile& newBuild) const
{
    if (!QFileInfo(m_executablePath).isFile())
        throw std::runtime_error("the executable is missing");
    prepare(newBuild, m_executablePath);
    keepBackup();

    // One step: whoever starts the program sees the old build or the new one, never neither.
    std::error_code code;
    fs::rename(pathOf(newBuild.fileName()), pathOf(m_executablePath), code);
    if (code)
        throw failure(QStringLiteral("cannot put the new build in place"), code);
    newBuild.setAutoRemove(false);
    syncFolder(QFileInfo(m_executablePath).absolutePath());
}
