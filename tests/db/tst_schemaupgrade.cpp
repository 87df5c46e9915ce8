/*
 * Checks SchemaUpgrade on Firebird databases made by DatabaseCreator: a delivered database is
 * brought to the current version once and a second run applies nothing, a newly created one starts
 * at that version, and a read-only file yields a reported problem instead of an exception. It also
 * checks that two connections upgrading one file at once apply each version once between them, and
 * that the payment sums tables are filled to match the payments. Each helper opens and commits a
 * transaction of its own, so every query sees what earlier steps committed.
 */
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

// First column of the first row, or an invalid QVariant when there is none; commits after reading,
// so what the statement did stays in effect.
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
    // A read-only transaction is enough for this catalog query.
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    // RDB$INDEX_TYPE 1 marks a descending index, and inactive indexes are left out; each group
    // yields one string of that index's field names.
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

// Every row of sql, values joined.
QString table(Database& db, const QString& sql)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(sql);
    QStringList rows;
    // Each row becomes its values joined by '|' with null spelled out, and rows are joined by
    // newlines, so two queries with the same rows in the same order give equal strings.
    for (st.execQuery(); !st.eof(); st.next()) {
        QStringList values;
        for (int i = 0; i < st.fieldCount(); ++i)
            values << (st.value(i).isNull() ? QStringLiteral("null") : st.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    st.close();
    tr.commit();
    return rows.join(QLatin1Char('\n'));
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
    // Connects with the default creator parameters, so every database here is opened the same way.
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
    void upgradeFillsThePaymentSums();

  private:
    QTemporaryDir m_dir;
};

void tst_schemaupgrade::deliveredDatabaseIsUpgradedOnce_data()
{
    QTest::addColumn<bool>("demo");
    // The next keys: one above the largest in use (the demo's 6 faculties, 9 countries and
    // 4 sources), or 1 on an empty list.
    QTest::addColumn<QList<int>>("nextKeys");
    // With the demo, 6 faculties, 9 countries and 4 sources give next keys 7, 10 and 5.
    QTest::newRow("demo") << true << QList<int>{7, 10, 5};
    QTest::newRow("empty") << false << QList<int>{1, 1, 1};
}

void tst_schemaupgrade::deliveredDatabaseIsUpgradedOnce()
{
    QFETCH(bool, demo);
    QFETCH(QList<int>, nextKeys);
    // The row's flag goes into the file name, so the two rows use separate files.
    const QString path = m_dir.filePath(QStringLiteral("delivered-%1.fdb").arg(demo));
    DatabaseCreator::createAsDelivered(path, demo, params());
    Connected c(path);
    // A delivered database has no recorded version yet.
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), 0);

    const SchemaUpgrade::Result first = SchemaUpgrade::run(c.db);
    QVERIFY2(first.problem.isEmpty(), qPrintable(first.problem));
    QCOMPARE(first.version, SchemaUpgrade::currentVersion());
    QVERIFY(first.applied > 0);
    // The steps applied must match the rows written, so no step ran without recording itself.
    QCOMPARE(first.applied, versionRows(c.db));
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), SchemaUpgrade::currentVersion());

    const QStringList generators{QStringLiteral("GEN_TBL_FACULTIES_ID"),
                                 QStringLiteral("GEN_TBL_COUNTRIES_ID"),
                                 QStringLiteral("GEN_TBL_PAYS_FROM_ID")};
    // gen_id(..., 1) moves the sequence on and returns the new value, the key the next insert
    // would get; after faculties 1 to 6 it returns 7.
    for (int i = 0; i < generators.size(); ++i)
        QCOMPARE(scalar(c.db,
                        QStringLiteral("select gen_id(%1, 1) from RDB$DATABASE").arg(generators[i]))
                     .toInt(),
                 nextKeys[i]);

    // The payments register's newest-first walk through a period.
    QCOMPARE(descendingPaymentIndexes(c.db), QStringList{QStringLiteral("DATA_PAY,ID")});

    // A second run finds every version recorded, applies nothing and reports no problem.
    const SchemaUpgrade::Result again = SchemaUpgrade::run(c.db);
    QCOMPARE(again.applied, 0);
    QCOMPARE(again.version, SchemaUpgrade::currentVersion());
    QVERIFY(again.problem.isEmpty());
}

void tst_schemaupgrade::newDatabaseIsAtTheCurrentVersion()
{
    const QString path = m_dir.filePath(QStringLiteral("new.fdb"));
    // Unlike createAsDelivered, create builds the schema at the current version directly.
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
    // gfix switches the file to read-only mode, as the user from ISC_USER or else SYSDBA.
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), path});
    // Skipped where gfix is missing, fails or takes over 30 seconds.
    if (!gfix.waitForFinished(30000) || gfix.exitCode() != 0)
        QSKIP("gfix cannot make the file read-only here");

    Connected c(path);
    SchemaUpgrade::Result r;
    // Any exception fails the test: the upgrade must report through r.problem.
    try {
        r = SchemaUpgrade::run(c.db);
    } catch (...) {
        QFAIL("the upgrade must report, not throw");
    }
    QCOMPARE(r.version, 0);
    QCOMPARE(r.applied, 0);
    // The problem text must say that the database is read-only.
    QVERIFY2(r.problem.contains(QStringLiteral("только для чтения")), qPrintable(r.problem));
    // Nothing was written, so the stored version stays 0.
    QCOMPARE(SchemaUpgrade::storedVersion(c.db), 0);
    // The delivered statements still work.
    QCOMPARE(scalar(c.db, QStringLiteral("select count(*) from TBL_FACULTIES")).toInt(), 6);
}

void tst_schemaupgrade::twoComputersUpgradingAtOnceApplyEachVersionOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("race.fdb"));
    DatabaseCreator::createAsDelivered(path, true, params());
    // Each thread connects first and then waits at the latch, so both upgrades start together on
    // separate connections.
    std::latch start(2);
    SchemaUpgrade::Result results[2];
    auto upgrade = [&](int i) {
        Connected c(path);
        start.arrive_and_wait();
        // Each thread writes only its own slot of results, which is read after both joins.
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
    // Together the two runs applied exactly as many versions as are recorded, so none was applied
    // twice.
    QCOMPARE(results[0].applied + results[1].applied, versionRows(c.db));
}

void tst_schemaupgrade::upgradeFillsThePaymentSums()
{
    const QString path = m_dir.filePath(QStringLiteral("sums.fdb"));
    DatabaseCreator::createAsDelivered(path, true, params());
    Connected c(path);
    // A payment without a date or a rate and one with an empty tuition part, as older copies
    // of the program may have stored them.
    Transaction tr;
    tr.setDatabase(&c.db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&c.db);
    st.setTransaction(&tr);
    // Both inserts commit before the upgrade, which must fold them in with the demo's payments.
    for (const char* sql :
         {"INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY) VALUES (1, NULL, 10, "
          "1)",
          "INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) "
          "VALUES (2, '2024-02-29', 5, 90.12345, NULL)"}) {
        st.setSql(QString::fromLatin1(sql));
        st.execQuery();
        st.close();
    }
    tr.commit();
    const SchemaUpgrade::Result r = SchemaUpgrade::run(c.db);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));

    // The five grouping columns: month key, faculty, country, course and payment source.
    const QString keys = QStringLiteral("1, 2, 3, 4, 5");
    // Totals per group taken straight from the payments; 2024-02-29 gets month key 2024*100+2 =
    // 202402. Ruble amounts are rounded to two places per payment before summing, and a missing
    // living part counts as 0 there.
    const QString fromPayments =
        QStringLiteral("select extract(year from TP.DATA_PAY)*100+extract(month from TP.DATA_PAY), "
                       "TS.FACULTY_ID, TS.COUNTRY_ID, TS.NUM_KURS, TP.PAY_FROM_ID, count(*), "
                       "sum(TP.STUDY_PAY), sum(TP.LIVE_PAY), "
                       "sum(cast(TP.STUDY_PAY*TP.KURS_BY_DAY as numeric(18,2))), "
                       "sum(cast(coalesce(TP.LIVE_PAY,0)*TP.KURS_BY_DAY as numeric(18,2))) "
                       "from TBL_PAYS TP join TBL_STUDENTS TS on TS.ID = TP.STUDENT_ID "
                       "group by %1 order by %1")
            .arg(keys);
    // The same totals from TBL_PAY_SUMS; each sum is returned only when its counter is above 0,
    // giving null where the direct sum of only nulls is null.
    const QString fromSums =
        QStringLiteral("select MONTH_KEY, FACULTY_ID, COUNTRY_ID, NUM_KURS, PAY_FROM_ID, "
                       "sum(PAY_COUNT), iif(sum(STUDY_COUNT) > 0, sum(STUDY_PAY), null), "
                       "iif(sum(LIVE_COUNT) > 0, sum(LIVE_PAY), null), "
                       "iif(sum(STUDY_RUB_COUNT) > 0, sum(STUDY_PAY_RUB), null), "
                       "iif(sum(SUM_RUB_COUNT) > 0, sum(LIVE_PAY_RUB), null) "
                       "from TBL_PAY_SUMS group by %1 order by %1")
            .arg(keys);
    const QString want = table(c.db, fromPayments);
    // The demo's payments and the two above fall into over a hundred groups.
    QVERIFY(want.count(QLatin1Char('\n')) >= 100);
    QCOMPARE(table(c.db, fromSums), want);
    // Per student, the tuition paid (0 when none) and the last payment date must match the
    // payments.
    QCOMPARE(table(c.db, QStringLiteral("select STUDENT_ID, sum(STUDY_PAY), max(LAST_PAY) from "
                                        "TBL_STUDENT_PAID group by 1 order by 1")),
             table(c.db, QStringLiteral("select STUDENT_ID, coalesce(sum(STUDY_PAY), 0), "
                                        "max(DATA_PAY) from TBL_PAYS group by 1 order by 1")));
    // Filled as folded rows: the readers find nothing to add up yet.
    QCOMPARE(scalar(c.db, QStringLiteral("select count(*) from TBL_PAY_SUMS where IS_DELTA = 1"))
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(tst_schemaupgrade)
#include "tst_schemaupgrade.moc"
