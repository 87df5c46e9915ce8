/*
 * Checks that the stored pay summaries give the same figures as the payments themselves, after
 * folding, after each kind of edit, and while several connections write at the same time. Each
 * test gets a fresh fixture database and a reader connection, and every check reads through the
 * reader's transaction. compareWithThePayments first refreshes that transaction with
 * commitRetaining so it sees what other connections committed. It then renders every register
 * statement for each period and filter twice, once with SumsSource::Payments and once with
 * SumsSource::Summary, and compares the two texts; the debtor balances are compared the same way.
 * Most tests call PaySummaryFold::run first, so a change meets folded rows and delta rows alike.
 */
#include "TestDb.h"
#include "data/BalanceQuery.h"
#include "data/PayRegisterQuery.h"
#include "data/PaySummaryFold.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QtTest>

#include <memory>

namespace {

// Students 1-5 over two faculties, two countries, courses 1, 2 and none, and a student without
// a faculty; payments around the turns of the months of early 2024, with an empty date, an
// empty tuition part, an empty rate and both kinds of missing source (none and 0).
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Медицинский')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Индия')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Касса')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, DOGOVOR_FROM, SUM_BY_YEAR) VALUES (1, 'Первый', 1, 1, 1, '2023-09-01', 1000)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, DOGOVOR_FROM, SUM_BY_YEAR) VALUES (2, 'Второй', 1, 2, 2, '2022-09-01', 900)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, DOGOVOR_FROM, SUM_BY_YEAR) VALUES (3, 'Третий', 2, 1, NULL, '2023-02-15', 2000)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (4, 'Четвёртый', 2, 2, 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, COUNTRY_ID, NUM_KURS, DOGOVOR_FROM, SUM_BY_YEAR) VALUES (5, 'Пятый', 1, 2, '2024-01-01', 500)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (101, 4, '2023-12-31', 1000, 0, 99.9999, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (102, 1, '2024-01-01', 100, 10, 90.5, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (103, 1, '2024-01-31', 200.25, 0, 91.1235, NULL)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (104, 2, '2024-02-01', 300, NULL, 92, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (105, 2, '2024-02-14', 150.5, 20, NULL, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (106, 3, '2024-02-15', NULL, 40, 93.3333, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (107, 3, '2024-02-29', 500, 0, 94.0051, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (108, 4, '2024-03-01', 600, 60, 95.5555, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (109, 4, '2024-03-15', 700, 0, 96, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (110, 5, '2024-03-31', 800, 0, 97, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (111, 1, '2024-04-01', 900, 90, 98.0049, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (112, 2, NULL, 50, 5, 99, 1)
)SQL";

// Parses a YYYY-MM-DD text into a QDate; the texts passed here hold only Latin-1 digits and
// dashes.
QDate day(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The periods that matter to the split into whole months and edge days: open ends, whole
// months, a month's first and last day at either end, days inside one month, across a turn.
QList<std::pair<QDate, QDate>> periods()
{
    // A default {} is a null QDate and stands for an open end. For example, 2024-01-15..2024-03-15
    // has edge days in January and March around the whole month of February, and 2024-02-29 is the
    // last day of that leap-year month.
    return {{{}, {}},
            {day("2024-01-01"), day("2024-03-31")},
            {day("2024-01-15"), day("2024-03-15")},
            {day("2024-02-01"), day("2024-02-29")},
            {day("2024-02-10"), day("2024-02-20")},
            {day("2024-01-31"), day("2024-02-01")},
            {{}, day("2024-02-14")},
            {day("2024-02-29"), {}},
            {day("2024-03-31"), day("2024-04-01")}};
}

QList<PayRegisterFilter> filters()
{
    // Entry 0 keeps every default. Each other entry changes exactly one field of a default filter,
    // so a differing block points at that field. Source 0 matches the fixture payments stored with
    // PAY_FROM_ID 0.
    QList<PayRegisterFilter> list(7);
    list[1].faculty = 1;
    list[2].country = 2;
    list[3].course = std::nullopt;
    list[4].course = 1;
    list[5].source = 0;
    list[6].source = 1;
    return list;
}

// A separate connection with one started transaction, standing for another computer or program.
// The transaction stays open until the caller commits or rolls it back. db is declared before tr,
// so tr is destroyed first.
struct Connection
{
    Database db;
    Transaction tr;
    explicit Connection(const QString& path, const QStringList& trParams)
    {
        db.setDatabaseName(path);
        db.setParams(DatabaseCreator::defaultParams());
        db.connect();
        // The transaction can only be bound after connect(), because it starts on the live
        // connection.
        tr.setDatabase(&db);
        tr.setParams(trParams);
        tr.start();
    }
    // Runs one statement in the open transaction without committing, so its changes stay
    // uncommitted until the caller ends tr.
    void exec(const QString& sql)
    {
        SqlStatement st;
        st.setDatabase(&db);
        st.setTransaction(&tr);
        st.setSql(sql);
        st.execQuery();
        st.close();
    }
};

} // namespace

class tst_paysummary : public QObject
{
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void sumsEqualThePaymentsAfterEachChange_data();
    void sumsEqualThePaymentsAfterEachChange();
    void twoComputersSaveInOneMonthAtOnce();
    void studentMovedWhilePaymentsAreSavedKeepsEveryPayment();
    void secondFoldAtOnceGivesUp();

  private:
    // Every statement's rows, values joined, for the periods, filters and groupings above.
    QString registerFigures(PayRegisterQuery::SumsSource source);
    // Renders every student's balance on two dates. summary is passed to BalanceQuery, and both
    // settings must render identical text.
    QString debtorFigures(bool summary);
    QString rows(const QString& sql, const QVariantHash& params);
    int deltaRows();
    void compareWithThePayments();

    // A new database for each test function: made in init and dropped in cleanup. m_reader is the
    // connection that every check reads through.
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Connection> m_reader;
};

// The fixture is written through m_db before the reader's transaction starts, so the reader sees
// it without a refresh.
void tst_paysummary::init()
{
    m_db = std::make_unique<TestDb>(false);
    m_db->exec(QString::fromUtf8(kFixture));
    m_reader = std::make_unique<Connection>(m_db->path(), TmdData::transactionParams());
}

void tst_paysummary::cleanup()
{
    // The reader connection is closed before the database it points at is dropped.
    m_reader.reset();
    m_db.reset();
}

// Renders a result set as text: one line per row, with the values joined by '|'. SQL NULL is
// written as "null" so it cannot be confused with an empty string; for example, a row (1, NULL, x)
// becomes "1|null|x". An empty result gives an empty string.
QString tst_paysummary::rows(const QString& sql, const QVariantHash& params)
{
    SqlStatement st;
    st.setDatabase(&m_reader->db);
    st.setTransaction(&m_reader->tr);
    st.setSql(sql);
    // Parameters are bound by name, so the order of the hash does not matter.
    for (auto it = params.begin(); it != params.end(); ++it)
        st.setParam(it.key(), it.value());
    QStringList out;
    for (st.execQuery(); !st.eof(); st.next()) {
        QStringList values;
        for (int i = 0; i < st.fieldCount(); ++i)
            values << (st.value(i).isNull() ? QStringLiteral("null") : st.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    st.close();
    return out.join(QLatin1Char('\n'));
}

// Builds one block for each of the 9 periods times the 7 filters. Each block has a header line,
// then the totals rows, then the rows of the four groupings. Both sources are rendered by this
// same code, so any differing row shows up as a text difference in QCOMPARE.
QString tst_paysummary::registerFigures(PayRegisterQuery::SumsSource source)
{
    QString out;
    for (const auto& [from, to] : periods()) {
        // f is taken by value, so setting the dates only changes this copy.
        for (PayRegisterFilter f : filters()) {
            f.dateFrom = from;
            f.dateTo = to;
            // The header names the case in a failing diff. An open end prints as nothing, for
            // example "..2024-02-14". An empty course prints as -2, so it differs from every real
            // course number.
            const QString head = QStringLiteral("%1..%2 f%3 c%4 k%5 s%6\n")
                                     .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate))
                                     .arg(f.faculty)
                                     .arg(f.country)
                                     .arg(f.course ? *f.course : -2)
                                     .arg(f.source);
            out += head + rows(PayRegisterQuery::totalsSql(f, source), PayRegisterQuery::params(f));
            for (PayRegisterGrouping g :
                 {PayRegisterGrouping::Month, PayRegisterGrouping::Faculty,
                  PayRegisterGrouping::Source, PayRegisterGrouping::Country})
                out += QLatin1Char('\n') +
                       rows(PayRegisterQuery::groupsSql(f, g, source), PayRegisterQuery::params(f));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QString tst_paysummary::debtorFigures(bool summary)
{
    QStringList out;
    const BalanceQuery q(&m_reader->db, &m_reader->tr, summary);
    // One date falls in the middle of the fixture payments and one lies after all of them. lastPay
    // is included, so the date of the last payment must match too.
    for (const QDate& on : {day("2024-02-15"), day("2026-12-13")})
        for (const StudentBalanceRow& r : q.all(on, StudentFilter()))
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r.id)
                       .arg(r.balance.known)
                       .arg(r.balance.dueCents)
                       .arg(r.balance.paidCents)
                       .arg(r.lastPay.toString(Qt::ISODate));
    return out.join(QLatin1Char('\n'));
}

int tst_paysummary::deltaRows()
{
    // Adds up the delta rows left in both summary tables in one statement. It selects from
    // RDB$DATABASE, Firebird's one-row table, so rows() returns a single value that toInt reads
    // directly.
    return rows(QStringLiteral("select (select count(*) from TBL_PAY_SUMS where IS_DELTA = 1) + "
                               "(select count(*) from TBL_STUDENT_PAID where IS_DELTA = 1) "
                               "from RDB$DATABASE"),
                {})
        .toInt();
}

void tst_paysummary::compareWithThePayments()
{
    // commitRetaining ends the reader's snapshot but keeps its transaction, so the figures below
    // include every commit made through m_db or through other connections.
    m_reader->tr.commitRetaining();
    // The payments are the reference; the summary path must match them for the register and for
    // the balances.
    const QString want = registerFigures(PayRegisterQuery::SumsSource::Payments);
    QCOMPARE(registerFigures(PayRegisterQuery::SumsSource::Summary), want);
    QCOMPARE(debtorFigures(true), debtorFigures(false));
}

void tst_paysummary::sumsEqualThePaymentsAfterEachChange_data()
{
    // Each row is one kind of change to a payment or a student. The empty row checks the folded
    // fixture alone.
    QTest::addColumn<QString>("change");
    QTest::newRow("as entered") << QString();
    QTest::newRow("sum and rate changed")
        << "UPDATE TBL_PAYS SET STUDY_PAY = 333.33, KURS_BY_DAY = 90.1 WHERE ID = 105";
    QTest::newRow("date moved to another month")
        << "UPDATE TBL_PAYS SET DATA_PAY = '2024-04-15' WHERE ID = 107";
    QTest::newRow("date cleared") << "UPDATE TBL_PAYS SET DATA_PAY = NULL WHERE ID = 102";
    QTest::newRow("source changed") << "UPDATE TBL_PAYS SET PAY_FROM_ID = 1 WHERE ID = 104";
    QTest::newRow("moved to another student")
        << "UPDATE TBL_PAYS SET STUDENT_ID = 4 WHERE ID = 103";
    QTest::newRow("deleted, the last of its group") << "DELETE FROM TBL_PAYS WHERE ID = 110";
    QTest::newRow("student moved to another faculty and course")
        << "UPDATE TBL_STUDENTS SET FACULTY_ID = 2, NUM_KURS = NULL WHERE ID = 1";
    QTest::newRow("student moved to another country")
        << "UPDATE TBL_STUDENTS SET COUNTRY_ID = 2 WHERE ID = 3";
    // PAY_FROM_ID is left unset here, which adds a further case of a payment without a source.
    QTest::newRow("a new payment") << "INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, "
                                      "LIVE_PAY, KURS_BY_DAY) VALUES (5, '2024-02-29', 10.01, "
                                      "1.01, 80.005)";
}

void tst_paysummary::sumsEqualThePaymentsAfterEachChange()
{
    QFETCH(QString, change);
    // The fixture's rows folded first, so the change meets folded rows and delta rows alike.
    QVERIFY(PaySummaryFold::run(&m_reader->db));
    if (!change.isEmpty()) {
        // Every change is followed by a second write, a small March payment of student 2, so the
        // figures are also checked when more than one change lands before the next fold.
        m_db->exec(change);
        m_db->exec(QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, "
                                  "KURS_BY_DAY) VALUES (2, '2024-03-10', 1, 1)"));
    }
    compareWithThePayments();
    // Folding keeps every figure and leaves no delta row.
    QVERIFY(PaySummaryFold::run(&m_reader->db));
    // The refresh lets the count read what the fold committed.
    m_reader->tr.commitRetaining();
    QCOMPARE(deltaRows(), 0);
    compareWithThePayments();
}

// Two open write transactions insert February payments for students of faculty 1 with source 1,
// then commit one after the other. The figures match only if neither commit loses the other's
// share of the summary.
void tst_paysummary::twoComputersSaveInOneMonthAtOnce()
{
    QVERIFY(PaySummaryFold::run(&m_reader->db));
    Connection a(m_db->path(), TmdData::editTransactionParams());
    Connection b(m_db->path(), TmdData::editTransactionParams());
    a.exec(QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, "
                          "KURS_BY_DAY, PAY_FROM_ID) VALUES (1, '2024-02-20', 111, 0, 90, 1)"));
    b.exec(QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, "
                          "KURS_BY_DAY, PAY_FROM_ID) VALUES (2, '2024-02-21', 222, 0, 90, 1)"));
    // a commits first, and b's commit must still go through on top of it.
    a.tr.commit();
    b.tr.commit();
    compareWithThePayments();
}

// A payment locks its student's row, so a change of the student's faculty cannot miss a payment
// saved meanwhile: whichever comes second is refused and saved again over what the first left.
void tst_paysummary::studentMovedWhilePaymentsAreSavedKeepsEveryPayment()
{
    QVERIFY(PaySummaryFold::run(&m_reader->db));
    const QString move = QStringLiteral("UPDATE TBL_STUDENTS SET FACULTY_ID = 2 WHERE ID = 1");
    const QString pay = QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY) "
                                       "VALUES (1, '2024-02-22', 5)");
    {
        // The edit of the student began before the payment was saved.
        Connection edit(m_db->path(), TmdData::editTransactionParams());
        // This read starts the edit transaction before the payment is saved. Its later update of
        // the same student is therefore refused with DbError. After a rollback and a restart, the
        // transaction sees the payment and the move goes through.
        edit.exec(QStringLiteral("SELECT FACULTY_ID FROM TBL_STUDENTS WHERE ID = 1"));
        m_db->exec(pay);
        QVERIFY_THROWS_EXCEPTION(DbError, edit.exec(move));
        edit.tr.rollback();
        edit.tr.start();
        edit.exec(move);
        edit.tr.commit();
    }
    compareWithThePayments();
    {
        // The payment is saved while the student's change is not yet committed.
        Connection edit(m_db->path(), TmdData::editTransactionParams());
        // The student's row is now held by an uncommitted update. The cashier's payment, which
        // locks that row, is refused while the update is open and succeeds once the update is
        // committed.
        edit.exec(QStringLiteral("UPDATE TBL_STUDENTS SET FACULTY_ID = 1 WHERE ID = 1"));
        Connection cashier(m_db->path(), TmdData::transactionParams());
        QVERIFY_THROWS_EXCEPTION(DbError, cashier.exec(pay));
        edit.tr.commit();
        cashier.exec(pay);
        cashier.tr.commit();
    }
    compareWithThePayments();
}

// first runs the fold procedure and keeps its transaction open. PaySummaryFold::run, started
// meanwhile, returns false. A payment is then saved while the first fold is still uncommitted.
void tst_paysummary::secondFoldAtOnceGivesUp()
{
    Connection first(m_db->path(), {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
                                    QStringLiteral("concurrency")});
    // The fold stays uncommitted until first.tr.commit() below.
    first.exec(QStringLiteral("EXECUTE PROCEDURE P_PAY_SUMS_FOLD"));
    QVERIFY(!PaySummaryFold::run(&m_reader->db));
    m_db->exec(QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY) "
                              "VALUES (3, '2024-01-20', 7)"));
    first.tr.commit();
    // The payment saved during the fold stays a delta row of its own.
    m_reader->tr.commitRetaining();
    QCOMPARE(deltaRows(), 2);
    compareWithThePayments();
}

QTEST_GUILESS_MAIN(tst_paysummary)
#include "tst_paysummary.moc"
