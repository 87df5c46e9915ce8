// selvora-createdb LOCATION [--demo]: makes a new database with the delivered schema, as a file
// (a path) or on a Firebird server ("host:path" or "host/port:path", path on the server).
// The credentials come from ISC_USER / ISC_PASSWORD, as for the program.
#include "db/DatabaseCreator.h"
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
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: selvora-createdb PATH|HOST[/PORT]:PATH [--demo]\n");
        return 2;
    }
    // Before the engine is loaded: the lock folder shared by all who open files in that folder.
    EngineLock::setUpFor(args.first());
    try {
        DatabaseCreator::create(args.first(), demo);
    } catch (const DbError& e) {
        const QString told =
            DbAccessMessage::describe(e, args.first(), DbAccessMessage::Action::Create);
        std::fprintf(stderr, "selvora-createdb: %s\n", told.toLocal8Bit().constData());
        if (told != e.message())
            std::fprintf(stderr, "(%s)\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("created %s%s\n", args.first().toLocal8Bit().constData(),
                demo ? " with demo data" : "");
    return 0;
}
