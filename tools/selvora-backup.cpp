// selvora-backup backup DATABASE FILE | restore FILE NEW_DATABASE | verify FILE
// The engine's own backup of the program's database (a file, or "host[/port]:path" on a
// server) for scheduled jobs; the backup file is always a file on this computer. Credentials
// come from ISC_USER / ISC_PASSWORD, as for the program. Exit code 0 on success, 1 on a
// failure (the message on stderr), 2 on wrong arguments.
#include "data/BackupMessages.h"
#include "data/TmdData.h"
#include "platform/core/BackupService.h"
#include "platform/core/EngineLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic_bool g_cancel = false;

extern "C" void onSignal(int)
{
    g_cancel = true;
}

void print(std::FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// The engine stops its own work on the signal as well; its threads may still be ending, and
// its exit code can crash on them, so the process leaves at once (nothing is left to save:
// the half-made file is gone already).
int interrupted(BackupMessages::Operation operation)
{
    print(stderr, BackupMessages::failure(operation, BackupError(BackupError::Reason::Cancelled,
                                                                 QString(), QString())));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

int usage()
{
    print(stderr,
          QStringLiteral("Использование:\n"
                         "  selvora-backup backup БАЗА ФАЙЛ         резервная копия базы в файл\n"
                         "  selvora-backup restore ФАЙЛ НОВАЯ_БАЗА  восстановление в новую базу\n"
                         "  selvora-backup verify ФАЙЛ              проверка резервной копии\n"
                         "БАЗА: путь к файлу или сервер:путь (сервер/порт:путь)."));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const qsizetype wanted = command == QLatin1String("verify") ? 2 : 3;
    if ((command != QLatin1String("backup") && command != QLatin1String("restore") &&
         command != QLatin1String("verify")) ||
        args.size() != wanted)
        return usage();
    // Before the engine is first loaded: the program and this tool share the database's lock
    // folder. A check restores into a temporary database no one else opens, with locks of its
    // own.
    QTemporaryDir privateLocks;
    if (command != QLatin1String("verify"))
        EngineLock::setUpFor(command == QLatin1String("restore") ? args[2] : args[1]);
    else if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK") && privateLocks.isValid())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(privateLocks.path()));

    // An interrupted run ends like a cancelled one: nothing half-made is left.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    BackupService service(TmdData::connectionParams());
    service.setCancelFlag(&g_cancel);
    using BackupMessages::Operation;
    Operation operation = Operation::Verify;
    try {
        if (command == QLatin1String("backup")) {
            operation = Operation::Backup;
            service.backup(args[1], args[2]);
            print(stdout, BackupMessages::backupDone(args[2]));
        } else if (command == QLatin1String("restore")) {
            operation = Operation::Restore;
            service.restore(args[1], args[2]);
            print(stdout, BackupMessages::restoreDone(args[2]));
        } else {
            service.verify(args[1]);
            print(stdout, BackupMessages::verifyDone(args[1]));
        }
    } catch (const BackupError& e) {
        if (g_cancel)
            return interrupted(operation);
        print(stderr, BackupMessages::failure(operation, e));
        return 1;
    } catch (const DbError& e) {
        if (g_cancel)
            return interrupted(operation);
        print(stderr, e.message());
        return 1;
    }
    return 0;
}
