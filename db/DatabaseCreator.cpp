/*
 * Creates a new database and fills it from the schema script in SchemaText, optionally adding the
 * demo rows and then running the schema upgrade. createDatabase refuses a target that already
 * exists: a local path is checked on disk, while a server path is checked by trying to attach to
 * it. runScript runs the statements that splitScript cuts from a script, all in one write
 * transaction. create and createAsDelivered differ only in whether the upgrade step runs.
 */
#include "db/DatabaseCreator.h"

#include "db/SchemaText.h"
#include "db/SchemaUpgrade.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QFileInfo>
#include <QRegularExpression>

QStringList DatabaseCreator::defaultParams()
{
    // Environment variables override the user and password; the lc_ctype line is always fixed.
    const QString user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    const QString password = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("plumbirch"));
    return {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password,
            QStringLiteral("lc_ctype=WIN1251")};
}

namespace {

bool isLocalPath(const QString& path)
{
    // "host:path" and "host/port:path" name a server; "C:..." style drive letters do not occur
    // here.
    static const QRegularExpression remote(QStringLiteral("^[^/\\\\:]{2,}(/[^/\\\\:]+)?:"));
    // For example, "srv:/data/x.fdb" and "srv/3050:/data/x.fdb" match and count as remote, while
    // "/data/x.fdb" starts with a slash and counts as local.
    return !remote.match(path).hasMatch();
}

// A server gives no file to look at: a database there is one that can be attached.
bool serverHasDatabase(const QString& path, QStringList lines)
{
    // force_write lines are passed only to Database::create; every attach, here and in
    // createDatabase, drops them first.
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("force_write")); });
    Database probe;
    probe.setDatabaseName(path);
    probe.setParams(lines);
    try {
        probe.connect();
    } catch (const DbError&) {
        // Missing, or not reachable with these credentials: creating it says which.
        return false;
    }
    probe.disconnect();
    return true;
}

} // namespace

void DatabaseCreator::runScript(Database& db, const QString& script)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
    tr.start();
    for (const QString& text : DatabaseCreator::splitScript(script)) {
        SqlStatement stmt;
        stmt.setDatabase(&db);
        stmt.setTransaction(&tr);
        stmt.setSql(text);
        stmt.execQuery();
        stmt.close();
        // Later statements use the objects the earlier ones made.
        tr.commitRetaining();
    }
    // If a statement throws, the statements before it are already committed by commitRetaining.
    tr.commit();
}

// For example, "a\n^\n-- note\nb" yields "a" and "b". Lines starting with "--" are dropped whole,
// blank pieces yield nothing, and a last statement without a closing "^" is still kept.
QStringList DatabaseCreator::splitScript(const QString& script)
{
    QStringList out;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed() == QLatin1String("^")) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
        } else if (!line.trimmed().startsWith(QLatin1String("--"))) {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

namespace {

void createDatabase(const QString& path, bool demo, const QStringList& params, bool upgrade)
{
    // An empty params list falls back to defaultParams.
    const QStringList lines = params.isEmpty() ? DatabaseCreator::defaultParams() : params;
    // The check runs before create, so an existing database is never overwritten.
    if (isLocalPath(path) ? QFileInfo::exists(path) : serverHasDatabase(path, lines))
        throw DbError(QStringLiteral("%1 already exists; it is left as it is").arg(path));
    Database::create(path, lines);
    QStringList connectLines = lines;
    connectLines.removeIf(
        [](const QString& l) { return l.startsWith(QLatin1String("force_write")); });
    Database db;
    db.setDatabaseName(path);
    db.setParams(connectLines);
    db.connect();
    // The schema goes first because the demo rows need its tables.
    DatabaseCreator::runScript(db, QString::fromUtf8(SchemaText::kSchema));
    if (demo)
        DatabaseCreator::runScript(db, QString::fromUtf8(SchemaText::kDemo));
    if (upgrade) {
        // After the demo rows: the added generators start above the keys they use.
        const SchemaUpgrade::Result result = SchemaUpgrade::run(db);
        // run reports problems in Result instead of throwing, so they are rethrown here. The
        // database then already exists with the earlier steps in it.
        if (!result.problem.isEmpty())
            throw DbError(result.problem);
    }
    db.disconnect();
}

} // namespace

void DatabaseCreator::create(const QString& path, bool demo, const QStringList& params)
{
    // Only this entry runs the upgrade; createAsDelivered leaves the delivered schema as it is.
    createDatabase(path, demo, params, true);
}

void DatabaseCreator::createAsDelivered(const QString& path, bool demo, const QStringList& params)
{
    createDatabase(path, demo, params, false);
}
