/*
 * Creates a fresh Firebird database for a bench and runs raw SQL statements on it, over one
 * connection and one write transaction.
 */
#include "BenchFixture.h"

#include "db/DatabaseCreator.h"
#include "platform/core/Cp1251.h"
#include "platform/core/FbClient.h"

#include <QFile>
#include <firebird/Interface.h>

// Any old file at path is deleted first. force_write=0 is passed only when the file is created;
// the connection uses the default parameters.
BenchFixture::BenchFixture(const QString& path)
{
    QFile::remove(path);
    DatabaseCreator::create(path, false,
                            DatabaseCreator::defaultParams() << QStringLiteral("force_write=0"));
    db.setDatabaseName(path);
    db.setParams(DatabaseCreator::defaultParams());
    db.connect();
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
    tr.start();
}

void BenchFixture::exec(const QString& sql)
{
    const QByteArray text = Cp1251::encode(sql);
    // The text is in Windows-1251 and runs with no input or output parameters.
    FbClient::call([&](Firebird::ThrowStatusWrapper* st) {
        db.attachment()->execute(st, tr.handle(), 0, text.constData(), unsigned(db.sqlDialect()),
                                 nullptr, nullptr, nullptr, nullptr);
    });
    tr.commitRetaining();
}
