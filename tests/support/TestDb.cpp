/*
 * Makes a fresh database for one test and runs scripts on it. Without SELVORA_TEST_SERVER the
 * database is a file inside the temporary folder. With it, the constructor picks a uniquely named
 * file in the server's folder, keeps "host:path" in m_location and writes it to sel_vora.prm, and
 * the destructor drops that database through the Firebird client interfaces. Both creation and
 * exec reach the database through path().
 */
#include "TestDb.h"

#include "db/DatabaseCreator.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/FbClient.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtDebug>

#include <ibase.h>

TestDb::TestDb(bool demo)
{
    const QString host = server();
    if (!host.isEmpty()) {
        // For server "db1" and the default folder this gives
        // "db1:/var/lib/firebird/3.0/data/selvora-<uuid>.fdb"; the UUID keeps concurrent runs from
        // sharing a file.
        m_location = host + QLatin1Char(':') +
                     QDir(serverDir())
                         .filePath(QStringLiteral("selvora-%1.fdb")
                                       .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        // The location is written before the database is made, so a DbError from an unwritable
        // folder leaves nothing on the server.
        writeLocation(dir(), m_location);
    }
    // A throwaway database needs no synchronous writes.
    DatabaseCreator::create(path(), demo,
                            DatabaseCreator::defaultParams() << QStringLiteral("force_write=0"));
}

TestDb::~TestDb()
{
    // Only a server database is dropped; a file database goes away with the temporary folder.
    if (onServer())
        drop(m_location);
}

QString TestDb::path() const
{
    return onServer() ? m_location : QDir(m_dir.path()).filePath(QStringLiteral("Selvora.FDB"));
}

QString TestDb::server()
{
    return qEnvironmentVariable("SELVORA_TEST_SERVER").trimmed();
}

QString TestDb::serverDir()
{
    const QString dir = qEnvironmentVariable("SELVORA_TEST_SERVER_DIR").trimmed();
    // An empty or whitespace-only variable falls back to the default folder.
    return dir.isEmpty() ? QStringLiteral("/var/lib/firebird/3.0/data") : dir;
}

void TestDb::writeLocation(const QString& dir, const QString& location)
{
    QFile file(QDir(dir).filePath(QStringLiteral("sel_vora.prm")));
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(
            QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    // The header declares Windows-1251, so the HTML-escaped location is encoded to that code page;
    // lines end in CRLF.
    file.write("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<Selvora>\r\n"
               "  <Database>\r\n    <Location>" +
               Cp1251::encode(location.toHtmlEscaped()) +
               "</Location>\r\n  </Database>\r\n</Selvora>\r\n");
}

bool TestDb::drop(const QString& location)
{
    const QStringList params = DatabaseCreator::defaultParams();
    const QByteArray name = location.toUtf8();
    try {
        FbClient::call([&](Firebird::ThrowStatusWrapper* st) {
            Firebird::IXpbBuilder* dpb =
                FbClient::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
            // Disposes the builder on every way out of the lambda, including a thrown status.
            struct Guard
            {
                Firebird::IXpbBuilder* b;
                ~Guard() { b->dispose(); }
            } guard{dpb};
            for (const QString& line : params) {
                // The value is everything after the first '='; only user_name and password lines
                // go into the DPB, and other lines are ignored.
                const QByteArray value = line.section(QLatin1Char('='), 1).toUtf8();
                if (line.startsWith(QLatin1String("user_name=")))
                    dpb->insertString(st, isc_dpb_user_name, value.constData());
                else if (line.startsWith(QLatin1String("password=")))
                    dpb->insertString(st, isc_dpb_password, value.constData());
            }
            Firebird::IProvider* provider = FbClient::master()->getDispatcher();
            // Releases the dispatcher when the lambda ends, after the attachment has been dropped
            // or detached.
            struct ProviderGuard
            {
                Firebird::IProvider* p;
                ~ProviderGuard() { p->release(); }
            } pguard{provider};
            Firebird::IAttachment* att = provider->attachDatabase(
                st, name.constData(), dpb->getBufferLength(st), dpb->getBuffer(st));
            try {
                att->dropDatabase(st); // releases the attachment on success
            } catch (...) {
                // When dropping fails, the attachment is detached before the error goes on, so no
                // connection stays open.
                att->detach(st);
                throw;
            }
        });
    } catch (const DbError& e) {
        // Only a DbError turns into a warning and false; any other exception goes on to the
        // caller.
        qWarning().noquote() << "test database" << location << "left on the server:" << e.message();
        return false;
    }
    return true;
}

void TestDb::exec(const QString& script) const
{
    Database db;
    db.setDatabaseName(path());
    // The script runs in a connection of its own, made with the default parameters and closed
    // afterwards.
    db.setParams(DatabaseCreator::defaultParams());
    db.connect();
    DatabaseCreator::runScript(db, script);
    db.disconnect();
}
