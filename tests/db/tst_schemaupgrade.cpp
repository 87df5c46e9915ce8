#include "db/DatabaseCreator.h"
#include "db/SchemaUpgrade.h"
#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <latch>
#include <thread>

namespace {

QStringList params()
{
    return DatabaseCreator::defaultParams();
}

QVariant scalar(Database& db, const QString& sql)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(sql);
    st.execQuery();
    const QVariant v = st.eof() ? QVariant() : st.value(0);
    st.close();
    tr.commit();
    return v;
}

// The segments of the descending indexes of TBL_PAYS, each index as "FIELD,FIELD".
QStringList descendingPaymentIndexes(Database& db)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(
        QStringLiteral("select list(trim(s.RDB$FIELD_NAME), ',') from RDB$INDICES i "
                       "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                       "where i.RDB$RELATION_NAME = 'TBL_PAYS' and i.RDB$INDEX_TYPE = 1 "
                       "and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 group by i.RDB$INDEX_NAME"));
    QStringList indexes;
    for (st.execQuery(); !st.eof(); st.next())
        indexes << st.value(0).toString();
    st.close();
    tr.commit();
    return indexes;
}

// One row per applied version; versions are numbered in advance, so the list may have gaps
// while some are still being made.
int versionRows(Database& db)
{
    return scalar(db, QStringLiteral("select count(*) from TBL_SCHEMA_VERSION")).toInt();
}

struct Connected
{
    Database db;
    explicit Connected(const QString& path)
    {
        db.setDatabaseName(path);
        db.setParams(params());
        db.connect();
    }
};

} // namespace

class tst_schemaupgrade : public QObject
{
    Q_OBJECT
  private slots:
    void deliveredDatabaseIsUpgradedOnce_data();
    void deliveredDatabaseIsUpgradedOnce();
    void newDatabaseIsAtTheCurrentVersion();
    void readOnlyDatabaseIsReportedAndLeftAsIs();
    void twoComputersUpgradingAtOnceApplyEachVersionOnce();

  private:
    QTemporaryDir m_dir;
};

void tst_schemaupgrade::deliveredDatabaseIsUpgradedOnce_data()
{
    QTest::addColumn<bool>("demo");
    // The next keys: one above the largest in use (the demo's 6 faculties, 9 countries and
    // 4 sources), or 1 on an empty list.
    QTest::addColumn<QList<int>>("nextKeys");
    QTest::newRow("demo") << true << QList<int>{7, 10, 5};
    QTest::newRow("empty") << false << QList<int>{1, 1, 1};
}

void tst_schemaupgrade::deliveredDatabaseIsUpgradedOnce()
{
    QFETCH(bool, demo);
    QFETCH(QList<int>, nextKeys);
    const QString path = m_dir.filePath(QStringLiteral("delivered-%1.fdb").arg(demo));
    DatabaseCreator::createAsDelivered(path, demo, params());
    Connected c(path);
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), 0);

    const SchemaUpgrade::Result first = SchemaUpgrade::run(c.db);
    QVERIFY2(first.problem.isEmpty(), qPrintable(first.problem));
    QCOMPARE(first.version, SchemaUpgrade::currentVersion());
    QVERIFY(first.applied > 0);
    QCOMPARE(first.applied, versionRows(c.db));
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), SchemaUpgrade::currentVersion());

    const QStringList generators{QStringLiteral("GEN_TBL_FACULTIES_ID"),
                                 QStringLiteral("GEN_TBL_COUNTRIES_ID"),
                                 QStringLiteral("GEN_TBL_PAYS_FROM_ID")};
    for (int i = 0; i < generators.size(); ++i)
        QCOMPARE(scalar(c.db,
                        QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(generators[i]))
                     .toInt(),
                 nextKeys[i]);

    // The payments register's newest-first walk through a period.
    QCOMPARE(descendingPaymentIndexes(c.db), QStringList{QStringLiteral("DATA_PAY,ID")});

    const SchemaUpgrade::Result again = SchemaUpgrade::run(c.db);
    QCOMPARE(again.applied, 0);
    QCOMPARE(again.version, SchemaUpgrade::currentVersion());
    QVERIFY(again.problem.isEmpty());
}

void tst_schemaupgrade::newDatabaseIsAtTheCurrentVersion()
{
    const QString path = m_dir.filePath(QStringLiteral("new.fdb"));
    DatabaseCreator::create(path, true, params());
    Connected c(path);
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), SchemaUpgrade::currentVersion());
    // Made at the version, with the demo's keys taken into account.
    QCOMPARE(scalar(c.db, QStringLiteral("select gen_id(GEN_TBL_FACULTIES_ID, 1) from "
                                         "RDB$DATABASE"))
                 .toInt(),
             7);
    QCOMPARE(descendingPaymentIndexes(c.db), QStringList{QStringLiteral("DATA_PAY,ID")});
}

void tst_schemaupgrade::readOnlyDatabaseIsReportedAndLeftAsIs()
{
    const QString path = m_dir.filePath(QStringLiteral("readonly.fdb"));
    DatabaseCreator::createAsDelivered(path, true, params());
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), path});
    if (!gfix.waitForFinished(30000) || gfix.exitCode() != 0)
        QSKIP("gfix cannot make the file read-only here");

    Connected c(path);
    SchemaUpgrade::Result r;
    try {
        r = SchemaUpgrade::run(c.db);
    } catch (...) {
        QFAIL("the upgrade must report, not throw");
    }
    QCOMPARE(r.version, 0);
    QCOMPARE(r.applied, 0);
    QVERIFY2(r.problem.contains(QStringLiteral("только для чтения")), qPrintable(r.problem));
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), 0);
    // The delivered statements still work.
    QCOMPARE(scalar(c.db, QStringLiteral("select count(*) from TBL_FACULTIES")).toInt(), 6);
}

void tst_schemaupgrade::twoComputersUpgradingAtOnceApplyEachVersionOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("race.fdb"));
    DatabaseCreator::createAsDelivered(path, true, params());
    std::latch start(2);
    SchemaUpgrade::Result results[2];
    auto upgrade = [&](int i) {
        Connected c(path);
        start.arrive_and_wait();
        results[i] = SchemaUpgrade::run(c.db);
    };
    std::thread a(upgrade, 0), b(upgrade, 1);
    a.join();
    b.join();
    for (const auto& r : results) {
        QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
        QCOMPARE(r.version, SchemaUpgrade::currentVersion());
    }
    Connected c(path);
    QVERIFY(versionRows(c.db) > 0);
    QCOMPARE(results[0].applied + results[1].applied, versionRows(c.db));
}

QTEST_GUILESS_MAIN(tst_schemaupgrade)
#include "tst_schemaupgrade.moc"
