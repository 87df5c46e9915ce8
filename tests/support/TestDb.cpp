#include "TestDb.h"

#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDir>

TestDb::TestDb(bool demo)
{
    // A throwaway file needs no synchronous writes.
    DatabaseCreator::create(path(), demo,
                            DatabaseCreator::defaultParams() << QStringLiteral("force_write=0"));
}

QString TestDb::path() const { return QDir(m_dir.path()).filePath(QStringLiteral("Selvora.FDB")); }

void TestDb::exec(const QString& script) const
{
    Database db;
    db.setDatabaseName(path());
    db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
    db.connect();
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                  QStringLiteral("rec_version"), QStringLiteral("nowait")});
    tr.start();
    for (const QString& text : DatabaseCreator::splitScript(script)) {
        SqlStatement stmt;
        stmt.setDatabase(&db);
        stmt.setTransaction(&tr);
        stmt.setSql(text);
        stmt.execQuery();
    }
    tr.commit();
    db.disconnect();
}
