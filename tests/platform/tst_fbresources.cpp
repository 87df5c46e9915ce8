/*
 * Exercises Firebird handles of SqlStatement and Database on failure paths, against a database
 * file created once in a temporary directory. initTestCase creates that file and table T with the
 * single row (1, 'one'). init calls connect and startIfNeeded on the shared m_db and m_tr, and
 * cleanup rolls back whatever a test left active. This way a test that disconnects or fails still
 * hands the next one a usable connection and transaction. Table-driven tests carry lambdas through
 * QTest data rows. userAttachments opens a separate observer connection and counts the other user
 * attachments in the monitoring table.
 */
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/FbClient.h"
#include "platform/core/FbRef.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <QVariant>

#include <functional>
#include <ibase.h>

// Firebird handles on the paths where a call fails: nothing is used after it is gone and
// nothing is left behind.
class TstFbResources : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failedPrepareLeavesStatementUnprepared_data();
    void failedPrepareLeavesStatementUnprepared();
    void rowDecodedWhileItsDescriptionStays_data();
    void rowDecodedWhileItsDescriptionStays();
    void failedDetachLetsTheAttachmentGo();
    void numberBeyondItsColumnIsRefused_data();
    void numberBeyondItsColumnIsRefused();

  private:
    // Every connection in the file builds its path this way, so m_db, the observer and the detach
    // test's own Database all open the same res.fdb.
    QString dbPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("res.fdb")); }
    int userAttachments();

    QTemporaryDir m_dir;
    // Shared by all tests; initTestCase binds m_tr to it, and every statement here uses the pair
    // unless it opens its own Database.
    Database m_db;
    Transaction m_tr;
};

using StatementUse = std::function<void(SqlStatement&)>;
// Lets QFETCH carry a std::function in a data row; without it the StatementUse column could not be
// declared.
Q_DECLARE_METATYPE(StatementUse)

void TstFbResources::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QStringList params = DatabaseCreator::defaultParams();
    Database::create(dbPath(), params);
    m_db.setDatabaseName(dbPath());
    m_db.setParams(params);
    m_tr.setDatabase(&m_db);
    m_db.connect();
    m_tr.start();
    SqlStatement ddl;
    ddl.setDatabase(&m_db);
    ddl.setTransaction(&m_tr);
    ddl.setSql(QStringLiteral("create table T (ID integer, NOTE varchar(20))"));
    ddl.execQuery();
    // The create is committed before the insert is prepared, so the insert runs against a table
    // whose metadata is already committed.
    m_tr.commit();
    m_tr.start();
    ddl.setSql(QStringLiteral("insert into T values (1, 'one')"));
    ddl.execQuery();
    // Leaves m_tr committed and inactive; init starts it again before each test.
    m_tr.commit();
}

void TstFbResources::init()
{
    m_db.connect();
    m_tr.startIfNeeded();
}

void TstFbResources::cleanup()
{
    // Nothing a test does to the data reaches the next test, because nothing here commits after
    // initTestCase.
    if (m_tr.active())
        m_tr.rollback();
}

void TstFbResources::failedPrepareLeavesStatementUnprepared_data()
{
    QTest::addColumn<StatementUse>("use");
    // Each row is a different public entry point that needs a prepared statement, so each one must
    // run the prepare and fail the same way.
    QTest::newRow("execQuery") << StatementUse([](SqlStatement& s) { s.execQuery(); });
    QTest::newRow("isSelect") << StatementUse([](SqlStatement& s) { s.isSelect(); });
    QTest::newRow("paramsFit") << StatementUse([](SqlStatement& s) { s.paramsFit(); });
    QTest::newRow("outputCodec") << StatementUse([](SqlStatement& s) { s.outputCodec(); });
    QTest::newRow("openCursor") << StatementUse([](SqlStatement& s) { s.openCursor(); });
}

void TstFbResources::failedPrepareLeavesStatementUnprepared()
{
    QFETCH(StatementUse, use);
    SqlStatement st;
    st.setDatabase(&m_db);
    st.setTransaction(&m_tr);
    st.setSql(QStringLiteral("select ID from NO_SUCH_TABLE where ID = :ID"));
    st.setParam(QStringLiteral("ID"), 1);
    // Every use tries the prepare again and reports the database's own complaint.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            use(st);
            QFAIL("a statement over a missing table was used");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QLatin1String("NO_SUCH_TABLE")), qPrintable(e.message()));
        }
    }
    // After the failures the statement reports no fields, no open cursor, no next row and an
    // invalid value, instead of reaching a handle that was never prepared.
    QCOMPARE(st.fieldCount(), 0);
    QVERIFY(!st.isOpen());
    QVERIFY(!st.next());
    QVERIFY(!st.value(0).isValid());
    try {
        // 64 zero bytes stand for a raw row; decode must refuse before reading them, with its own
        // fixed message rather than a database error.
        st.decode(QByteArray(64, '\0'), 0);
        QFAIL("a row was decoded without a prepared statement");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), QStringLiteral("Запрос не подготовлен"));
    }

    // The same object, given valid text, still works; the ID parameter set earlier still applies,
    // so the row read is (1, 'one').
    st.setSql(QStringLiteral("select NOTE from T where ID = :ID"));
    st.execQuery();
    QCOMPARE(st.value(0).toString(), QStringLiteral("one"));
}

void TstFbResources::rowDecodedWhileItsDescriptionStays_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::newRow("database disconnected") << true;
    QTest::newRow("statement text changed") << false;
}

// A dataset keeps raw rows and decodes them later; by then the statement may be gone. A
// connection that goes (lost, to be renewed) keeps the description of the rows read; another
// statement text does not.
void TstFbResources::rowDecodedWhileItsDescriptionStays()
{
    // True drops the connection under the statement; false replaces its text while connected.
    QFETCH(bool, disconnect);
    SqlStatement st;
    st.setDatabase(&m_db);
    st.setTransaction(&m_tr);
    st.setSql(QStringLiteral("select ID, NOTE from T"));
    st.openCursor();
    QByteArray row;
    // fetchRaw gives the undecoded bytes of the first row; column 1 is NOTE.
    QVERIFY(st.fetchRaw(row));
    QCOMPARE(st.decode(row, 1).toString(), QStringLiteral("one"));
    if (disconnect) {
        m_db.disconnect();
        QCOMPARE(st.decode(row, 1).toString(), QStringLiteral("one"));
    } else {
        st.setSql(QStringLiteral("select NOTE from T"));
        // The new text throws away the two-column description, so decoding the old row must throw
        // rather than read it with a one-column layout.
        QVERIFY_THROWS_EXCEPTION(DbError, st.decode(row, 1));
    }
    QVERIFY(!st.isOpen());
}

// Attachments of this process other than the asking one.
int TstFbResources::userAttachments()
{
    Database observer;
    observer.setDatabaseName(dbPath());
    observer.setParams(DatabaseCreator::defaultParams());
    // A separate attachment, so the count is not taken through the connection being observed;
    // current_connection then drops the observer from it.
    observer.connect();
    Transaction tr;
    tr.setDatabase(&observer);
    tr.start();
    SqlStatement count;
    count.setDatabase(&observer);
    count.setTransaction(&tr);
    // MON$SYSTEM_FLAG = 0 leaves out the server's own attachments, so the count holds m_db plus
    // any Database a test has opened.
    count.setSql(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                "and MON$ATTACHMENT_ID <> current_connection"));
    count.execQuery();
    return count.value(0).toInt();
}

void TstFbResources::failedDetachLetsTheAttachmentGo()
{
    // The baseline already includes m_db, so the test checks differences from it, not absolute
    // counts.
    const int before = userAttachments();
    Database db;
    db.setDatabaseName(dbPath());
    db.setParams(DatabaseCreator::defaultParams());
    db.connect();
    QCOMPARE(userAttachments(), before + 1);
    // A transaction the Database does not know of: it is not rolled back before the detach,
    // so the database refuses to detach.
    FbRef<Firebird::ITransaction> open(FbClient::call([&](Firebird::ThrowStatusWrapper* st) {
        // Started straight on the attachment, so the Database has no record of it; FbRef holds it
        // until the test ends.
        return db.attachment()->startTransaction(st, 0, nullptr);
    }));
    try {
        db.disconnect();
        QFAIL("detached with an open transaction");
    } catch (const DbError& e) {
        // isc_open_trans is Firebird's code for a detach refused because transactions are still
        // open.
        QCOMPARE(e.code(), int(isc_open_trans));
    }
    // Even though the detach failed, the Database gives up its attachment: it reports not
    // connected and the count falls back to the baseline.
    QVERIFY(!db.connected());
    QCOMPARE(userAttachments(), before);
    // Reconnecting after the failed detach opens a fresh attachment.
    db.connect();
    QCOMPARE(userAttachments(), before + 1);
}

void TstFbResources::numberBeyondItsColumnIsRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored"); // empty: refused
    // numeric(15,4) is stored as a 64-bit integer scaled by 10^4. 99999999999999 becomes about
    // 1.0e18, under the int64 limit of about 9.22e18, while 999999999999999 becomes about 1.0e19,
    // over it.
    QTest::newRow("rate inside") << "numeric(15,4)" << QVariant(99999999999999.0)
                                 << "99999999999999";
    QTest::newRow("rate beyond, once wrapped to a negative")
        << "numeric(15,4)" << QVariant(999999999999999.0) << "";
    // 1e17 scaled by 10^2 is 1e19, beyond int64 as well.
    QTest::newRow("sum as text beyond") << "numeric(15,2)" << QVariant("1e17") << "";
    // 2147483647 is the largest 32-bit integer; the next row is one past it. smallint holds -32768
    // to 32767, so 40000 is out of range.
    QTest::newRow("integer edge") << "integer" << QVariant(2147483647.0) << "2147483647";
    QTest::newRow("integer beyond") << "integer" << QVariant(2147483648.0) << "";
    QTest::newRow("smallint beyond") << "smallint" << QVariant(40000) << "";
    QTest::newRow("negative smallint edge") << "smallint" << QVariant(-32768) << "-32768";
    // Infinity has no integer value at any scale.
    QTest::newRow("infinity") << "numeric(15,2)" << QVariant(qInf()) << "";
}

void TstFbResources::numberBeyondItsColumnIsRefused()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    SqlStatement s;
    s.setDatabase(&m_db);
    s.setTransaction(&m_tr);
    // The cast types the parameter as the column under test; rdb$database has one row, so the
    // query returns exactly one value.
    s.setSql(QStringLiteral("select cast(:V as %1) from rdb$database").arg(type));
    s.setParam(QStringLiteral("V"), value);
    try {
        s.execQuery();
        QVERIFY2(!stored.isEmpty(), "a number beyond its column was sent");
        // The value is printed with no decimals, so 99999999999999.0 compares as "99999999999999".
        QCOMPARE(QString::number(s.value(0).toDouble(), 'f', 0), stored);
    } catch (const DbError& e) {
        QVERIFY2(stored.isEmpty(), qPrintable(e.message()));
        // A refusal must carry the statement's out-of-range wording, not just any database error.
        QVERIFY2(e.message().contains(QStringLiteral("не помещается")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TstFbResources)
#include "tst_fbresources.moc"
