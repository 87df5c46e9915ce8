#include "platform/core/DbAccessMessage.h"

#include "platform/core/DbError.h"
#include "platform/core/EngineLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <grp.h>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0 when this account may, else why not (errno).
int accessError(const QString& path, int mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::access(name.constData(), mode) == 0 ? 0 : errno;
}

bool canAccess(const QString& path, int mode)
{
    return accessError(path, mode) == 0;
}

// Whom to ask: the group that path lets do what is missing, when joining it would help.
QString whomToAsk(const QString& path, mode_t groupBits)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 &&
        (st.st_mode & groupBits) == groupBits) {
        if (const group* g = ::getgrgid(st.st_gid))
            return QStringLiteral("\nПопросите администратора компьютера включить вашу учётную "
                                  "запись в группу %1.")
                .arg(QString::fromLocal8Bit(g->gr_name));
    }
    return QStringLiteral("\nОбратитесь к администратору компьютера.");
}

bool lockFolderUnusable(const QString& lock)
{
    const QFileInfo info(lock);
    if (!info.exists())
        return !canAccess(info.absolutePath(), W_OK | X_OK);
    if (!canAccess(lock, R_OK | W_OK | X_OK))
        return true;
    // A file left there by an account whose files the others may not open.
    const QStringList files = QDir(lock).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        if (!canAccess(QDir(lock).filePath(name), R_OK | W_OK))
            return true;
    }
    return false;
}

} // namespace

namespace DbAccessMessage {

QString describe(const DbError& error, const QString& location, Action action)
{
    if (location.isEmpty() || !EngineLock::inProcess(location))
        return error.message();
    const QString file = QFileInfo(location).absoluteFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    const QString own = error.message();

    // The engine's refusal: another process has the file open.
    if (error.hasCode(isc_already_opened) ||
        own.contains(QLatin1String("already opened"), Qt::CaseInsensitive)) {
        return QStringLiteral("База данных %1 уже открыта другой программой на этом компьютере "
                              "(возможно, под другой учётной записью). С ней может работать "
                              "только одна программа: закройте её там и запустите программу "
                              "снова.")
            .arg(file);
    }
    // A folder on the way is closed to this account.
    if (accessError(folder, X_OK) == EACCES) {
        return QStringLiteral("Нет доступа к папке %1 с базой данных.").arg(folder) +
               whomToAsk(folder, S_IRWXG);
    }
    if (action == Action::Create && !QFileInfo::exists(file) && !canAccess(folder, W_OK | X_OK)) {
        return QStringLiteral("Нельзя создать файл базы данных %1: нет прав на запись в папку %2.")
                   .arg(file, folder) +
               whomToAsk(folder, S_IWGRP | S_IXGRP);
    }
    const QString lock = EngineLock::current();
    // The engine names the lock folder, or a file in it, when it cannot use it.
    if (QString(own).remove(file).contains(lock) || lockFolderUnusable(lock)) {
        return QStringLiteral("Нет доступа к папке блокировок %1, общей для всех, кто открывает "
                              "эту базу данных.")
                   .arg(lock) +
               whomToAsk(lock, S_IRWXG);
    }
    if (action == Action::Create)
        return own;
    if (!QFileInfo::exists(file))
        return QStringLiteral("Файл базы данных %1 не найден.").arg(file);
    if (!canAccess(file, R_OK)) {
        return QStringLiteral("Нет прав на чтение файла базы данных %1.").arg(file) +
               whomToAsk(file, S_IRGRP | S_IWGRP);
    }
    if (!canAccess(file, W_OK)) {
        return QStringLiteral("Нет прав на запись в файл базы данных %1.").arg(file) +
               whomToAsk(file, S_IRGRP | S_IWGRP);
    }
    return own;
}

} // namespace DbAccessMessage
