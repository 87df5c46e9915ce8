// dbopen PATH [--hold]: opens a database file as the program does (the lock folder of its data
// folder, the program's connection lines) and prints "open" once in. With --hold it keeps the
// file open until its standard input closes. A failure prints the program's message for it and
// exits 1. For the tests that open one file from several accounts.
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbAccessMessage.h"
#include "platform/core/DbError.h"
#include "platform/core/EngineLock.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool hold = args.removeAll(QStringLiteral("--hold")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: dbopen PATH [--hold]\n");
        return 2;
    }
    const QString path = args.first();
    EngineLock::setUpFor(path);
    Database db;
    db.setDatabaseName(path);
    db.setParams(DatabaseCreator::defaultParams());
    try {
        db.connect();
    } catch (const DbError& e) {
        std::printf("%s\n", qUtf8Printable(DbAccessMessage::describe(e, path)));
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    if (hold) {
        while (std::getchar() != EOF) {
        }
    }
    db.disconnect();
    return 0;
}
