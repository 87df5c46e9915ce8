/*
 * Checks how a contract's balance is figured: ContractBalance::due on hand-made terms,
 * ContractBalance::describe on hand-made balances, then m_md->studentBalance and BalanceQuery's
 * all and debtors on a database filled once from kFixture. Amounts stored in the database come
 * back as cents, so a SUM_BY_YEAR of 3000 is due as 300000 and a STUDY_PAY of 29000.50 is paid as
 * 2900050. initTestCase runs once before every case, so each database row of each test sees the
 * same nine students. databaseAgreesWithRule and the per-row check in debtors hold the SQL figures
 * to the program's rule.
 */
#include "TestDb.h"
#include "data/BalanceQuery.h"
#include "data/ContractBalance.h"
#include "data/TmdData.h"

#include <QtTest>

#include <memory>

// These types travel through QTest data columns, which need them registered as metatypes;
// std::optional<qint64> carries a due amount that may be unknown.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(ContractTerms)
Q_DECLARE_METATYPE(Balance)
Q_DECLARE_METATYPE(StudentFilter)

namespace {

// Faculties 1 and 2, countries 1 and 2. Comments give each contract's figures on 13.12.2026.
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Медицинский')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Индия')
^
-- not begun: due 0, paid 0
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (1, 'Будущий', 'Антон', 1, 1, 1, 'Д-1', '2027-09-01', '2032-06-30', 3000, 15000)
^
-- first year: due 3000, paid 1000, debt 2000
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (2, 'Первый', 'Борис', 1, 2, 1, 'Д-2', '2026-09-01', '2031-06-30', 3000, 15000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (2, '2026-09-10', 1000, 500, 90)
^
-- third year begins on the day: due 12000, paid 8000, debt 4000
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (3, 'Третий', 'Виктор', 2, 1, 3, 'Д-3', '2024-12-13', '2029-06-30', 4000, NULL)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (3, '2024-12-20', 4000, 0, 100)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (3, '2025-12-01', 4000, 300, 80)
^
-- past its end: three years, due 7500, paid 5000, debt 2500
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (4, 'Окончивший', 'Глеб', 1, 1, 4, 'Д-4', '2019-09-01', '2022-06-30', 2500, NULL)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (4, '2021-03-03', 5000, 0, 75)
^
-- capped: seven years of 6000 capped at 30000, paid 29000.50, debt 999.50
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (5, 'Ограниченный', 'Денис', 2, 2, NULL, 'Д-5', '2020-09-01', NULL, 6000, 30000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (5, '2022-02-02', 29000.50, 0, 70)
^
-- overpaid: due 4000, paid 5000
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (6, 'Переплативший', 'Егор', 1, 2, 2, 'Д-6', '2025-09-01', '2030-06-30', 2000, 10000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (6, '2025-09-05', 5000, 0, 95)
^
-- no start of the term: no balance
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (7, 'Бессрочный', 'Жан', 2, 1, 1, 'Д-7', NULL, '2030-06-30', 3000, 15000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (7, '2026-01-15', 100, 0, 90)
^
-- no yearly sum: no balance
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (8, 'Безсуммный', 'Зиновий', 1, 1, 1, 'Д-8', '2025-09-01', '2030-06-30', NULL, 15000)
^
-- begun on 29 February: years begin 29.02.2024, 28.02.2025, 28.02.2026; due 3000, debt 3000
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (9, 'Високосный', 'Игорь', 2, 2, 3, 'Д-9', '2024-02-29', NULL, 1000, NULL)
)SQL";

// The day the fixture's comments give their figures for; the database tests use it unless a row
// names another date, and describe prints it at the end of a known balance.
const QDate kOn(2026, 12, 13);

// Dates are ISO; an empty string gives an invalid QDate, which the cases use for a missing start
// or an open end. perYear and full are in cents, and full defaults to no cap at all.
ContractTerms terms(const char* from, const char* to, std::optional<qint64> perYear,
                    std::optional<qint64> full = std::nullopt)
{
    ContractTerms t;
    t.from = QDate::fromString(QString::fromLatin1(from), Qt::ISODate);
    t.to = QDate::fromString(QString::fromLatin1(to), Qt::ISODate);
    t.perYearCents = perYear;
    t.fullCents = full;
    return t;
}

// Surnames in the order the query returned them, so comparing with a QStringList checks both who
// is listed and in what order.
QStringList families(const QList<StudentBalanceRow>& rows)
{
    QStringList out;
    for (const StudentBalanceRow& r : rows)
        out << r.family;
    return out;
}

} // namespace

class TestBalance : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TmdData> m_md;

    // Each call makes a fresh BalanceQuery over the same DB and Tr as m_md, so its figures and
    // m_md->studentBalance are compared on one database.
    BalanceQuery query() const { return BalanceQuery(m_md->DB, m_md->Tr); }

  private slots:
    void initTestCase()
    {
        // The fixture goes in through TestDb before TmdData is built, so the module opens a
        // database that already holds all nine students.
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
    }
    void cleanupTestCase()
    {
        // The module is released before the TestDb it was opened on.
        m_md.reset();
        m_db.reset();
    }

    // Amounts are cents, and a year's sum falls due on the day that year begins. Traced: a term
    // from 1 September 2019 to 30 June 2022 begins years in 2019, 2020 and 2021, so 3 × 250000 =
    // 750000; moving the end to 1 September 2022 lets a fourth year begin on the last day, giving
    // 1000000. An end before the start gives 0.
    void due_data()
    {
        QTest::addColumn<ContractTerms>("terms");
        QTest::addColumn<QDate>("on");
        QTest::addColumn<std::optional<qint64>>("due");
        const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
        const std::optional<qint64> none;
        QTest::newRow("day before the start") << terms("2026-09-01", "2031-06-30", 300000)
                                              << d(2026, 8, 31) << std::optional<qint64>(0);
        QTest::newRow("first day") << terms("2026-09-01", "2031-06-30", 300000) << d(2026, 9, 1)
                                   << std::optional<qint64>(300000);
        QTest::newRow("eve of the second year") << terms("2026-09-01", "2031-06-30", 300000)
                                                << d(2027, 8, 31) << std::optional<qint64>(300000);
        // An empty end leaves the term open; from a start on 13 December 2024, three years have
        // begun on 13 December 2026 (2024, 2025, 2026), so 3 × 400000; a day earlier only two
        // have.
        QTest::newRow("third anniversary day")
            << terms("2024-12-13", "", 400000) << d(2026, 12, 13) << std::optional<qint64>(1200000);
        QTest::newRow("eve of the third year")
            << terms("2024-12-13", "", 400000) << d(2026, 12, 12) << std::optional<qint64>(800000);
        QTest::newRow("past the end") << terms("2019-09-01", "2022-06-30", 250000)
                                      << d(2026, 12, 13) << std::optional<qint64>(750000);
        QTest::newRow("a year begins on the last day")
            << terms("2019-09-01", "2022-09-01", 250000) << d(2026, 12, 13)
            << std::optional<qint64>(1000000);
        QTest::newRow("end before start") << terms("2022-09-01", "2021-06-30", 250000)
                                          << d(2026, 12, 13) << std::optional<qint64>(0);
        // Seven years have begun by kOn, 7 × 600000 = 4200000, which the full sum cuts to 3000000;
        // on 1 September 2022 three years give 1800000, under the cap, and a full sum of 0 caps
        // nothing.
        QTest::newRow("capped by the full sum")
            << terms("2020-09-01", "", 600000, 3000000) << d(2026, 12, 13)
            << std::optional<qint64>(3000000);
        QTest::newRow("below the cap") << terms("2020-09-01", "", 600000, 3000000) << d(2022, 9, 1)
                                       << std::optional<qint64>(1800000);
        QTest::newRow("zero full sum is no cap") << terms("2020-09-01", "", 600000, 0)
                                                 << d(2022, 9, 1) << std::optional<qint64>(1800000);
        // After a start on 29 February, later years begin on 28 February in common years and on 29
        // February in leap years: on 28 February 2028 four years have begun, and the fifth begins
        // a day later.
        QTest::newRow("29 February, eve of 28th")
            << terms("2024-02-29", "", 100000) << d(2025, 2, 27) << std::optional<qint64>(100000);
        QTest::newRow("29 February, year two on the 28th")
            << terms("2024-02-29", "", 100000) << d(2025, 2, 28) << std::optional<qint64>(200000);
        QTest::newRow("29 February in a leap year")
            << terms("2024-02-29", "", 100000) << d(2028, 2, 28) << std::optional<qint64>(400000);
        QTest::newRow("29 February reached again")
            << terms("2024-02-29", "", 100000) << d(2028, 2, 29) << std::optional<qint64>(500000);
        // A missing start or a missing yearly sum leaves the due unknown even when a full sum is
        // given; a yearly sum of zero is known and gives 0.
        QTest::newRow("no start") << terms("", "2030-06-30", 300000) << d(2026, 12, 13) << none;
        QTest::newRow("no yearly sum")
            << terms("2025-09-01", "2030-06-30", std::nullopt, 1500000) << d(2026, 12, 13) << none;
        QTest::newRow("zero yearly sum")
            << terms("2025-09-01", "", 0) << d(2026, 12, 13) << std::optional<qint64>(0);
    }
    void due()
    {
        QFETCH(ContractTerms, terms);
        QFETCH(QDate, on);
        QFETCH(std::optional<qint64>, due);
        QCOMPARE(ContractBalance::due(terms, on), due);
    }

    // Balance is written as {known, dueCents, paidCents}. Cents print with a decimal comma and a
    // non-breaking space every three digits, and the last clause is the difference: 900000 −
    // 750000 is a debt of 1 500,00, 400000 − 500050 an overpayment of 1 000,50, and equal sums
    // give the no-debt clause. A known balance ends with kOn as dd.MM.yyyy; an unknown one prints
    // a dash with the reason and the paid sum, and no date.
    void describe_data()
    {
        QTest::addColumn<Balance>("balance");
        QTest::addColumn<QString>("text");
        // "~" stands for the non-breaking space between thousands.
        const auto nb = [](const char* text) {
            return QString::fromUtf8(text).replace(QLatin1Char('~'), QChar(0x00A0));
        };
        QTest::newRow("debt") << Balance{true, 900000, 750000}
                              << nb("Начислено 9~000,00 $ · оплачено 7~500,00 $ · "
                                    "долг 1~500,00 $ на 13.12.2026");
        QTest::newRow("overpaid") << Balance{true, 400000, 500050}
                                  << nb("Начислено 4~000,00 $ · оплачено 5~000,50 $ "
                                        "· переплата 1~000,50 $ на 13.12.2026");
        QTest::newRow("settled") << Balance{true, 99999950, 99999950}
                                 << nb("Начислено 999~999,50 $ · оплачено 999~999,50 "
                                       "$ · долга нет на 13.12.2026");
        // Five cents keeps a leading zero before the comma.
        QTest::newRow("small sums") << Balance{true, 5, 0}
                                    << QStringLiteral("Начислено 0,05 $ · оплачено 0,00 $ · долг "
                                                      "0,05 $ на 13.12.2026");
        QTest::newRow("no term") << Balance{false, 0, 10000}
                                 << QStringLiteral("Начислено — (нет начала срока договора или "
                                                   "суммы за год) · оплачено 100,00 $");
    }
    void describe()
    {
        QFETCH(Balance, balance);
        QFETCH(QString, text);
        QCOMPARE(ContractBalance::describe(balance, kOn), text);
    }

    // The database's statement and the program's rule give the same figures for every
    // student on dates around each contract's turning points.
    void databaseAgreesWithRule_data()
    {
        QTest::addColumn<QDate>("on");
        // The dates sit on the contracts' turning points: the eve and the day of the earliest
        // start, the earliest end, the leap-day start and the 27th and 28th of February a year on,
        // the eve of the third-year student's third year, kOn, the not-yet-begun contract's start,
        // 28 and 29 February 2028, and a day long after every term.
        for (const QDate& d :
             {QDate(2019, 8, 31), QDate(2019, 9, 1), QDate(2022, 6, 30), QDate(2024, 2, 29),
              QDate(2025, 2, 27), QDate(2025, 2, 28), QDate(2026, 12, 12), kOn, QDate(2027, 9, 1),
              QDate(2028, 2, 28), QDate(2028, 2, 29), QDate(2040, 1, 1)})
            QTest::newRow(qPrintable(d.toString(Qt::ISODate))) << d;
    }
    void databaseAgreesWithRule()
    {
        QFETCH(QDate, on);
        // A default StudentFilter lets every student through, known balance or not, so all nine
        // come back.
        const QList<StudentBalanceRow> rows = query().all(on, StudentFilter());
        QCOMPARE(rows.size(), 9);
        for (const StudentBalanceRow& r : rows) {
            // The rule is asked per student and must match the statement's balance; on a mismatch
            // the message shows both as known/due/paid.
            const Balance rule = m_md->studentBalance(r.id, on);
            QVERIFY2(rule == r.balance, qPrintable(QStringLiteral("%1: rule %2/%3/%4, sql %5/%6/%7")
                                                       .arg(r.family)
                                                       .arg(rule.known)
                                                       .arg(rule.dueCents)
                                                       .arg(rule.paidCents)
                                                       .arg(r.balance.known)
                                                       .arg(r.balance.dueCents)
                                                       .arg(r.balance.paidCents)));
        }
    }

    // Only STUDY_PAY counts as paid: the first-year student paid 1000 in STUDY_PAY and 500 in
    // LIVE_PAY and shows 100000. A student whose due is unknown still shows what was paid, 100 as
    // 10000. An id with no student gives an unknown balance with nothing paid. The leap-day
    // student has begun three years by kOn, 3 × 100000.
    void studentBalance_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<Balance>("balance");
        QTest::newRow("not begun") << 1 << Balance{true, 0, 0};
        QTest::newRow("first year") << 2 << Balance{true, 300000, 100000};
        QTest::newRow("third year on its first day") << 3 << Balance{true, 1200000, 800000};
        QTest::newRow("past the end") << 4 << Balance{true, 750000, 500000};
        QTest::newRow("capped") << 5 << Balance{true, 3000000, 2900050};
        QTest::newRow("overpaid") << 6 << Balance{true, 400000, 500000};
        QTest::newRow("no start") << 7 << Balance{false, 0, 10000};
        QTest::newRow("no yearly sum") << 8 << Balance{false, 0, 0};
        QTest::newRow("29 February") << 9 << Balance{true, 300000, 0};
        QTest::newRow("no such student") << 99 << Balance{false, 0, 0};
    }
    void studentBalance()
    {
        QFETCH(int, id);
        QFETCH(Balance, balance);
        QCOMPARE(m_md->studentBalance(id, kOn), balance);
    }

    // Only known balances with more due than paid are listed, largest debt first, so the
    // not-begun, overpaid and unknown students never appear. In the filter lambda 0 means any
    // faculty or country, −1 any course and nullopt only students without a course.
    void debtors_data()
    {
        QTest::addColumn<StudentFilter>("filter");
        QTest::addColumn<QDate>("on");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<qint64>("debt");
        const auto filter = [](int faculty, int country, std::optional<int> course) {
            StudentFilter f;
            f.faculty = faculty;
            f.country = country;
            f.course = course;
            return f;
        };
        // Debts on kOn are 4000, 3000, 2500, 2000 and 999.50, which sum to 1249950 cents.
        QTest::newRow("everyone") << StudentFilter() << kOn
                                  << QStringList{"Третий", "Високосный", "Окончивший", "Первый",
                                                 "Ограниченный"}
                                  << qint64(400000 + 300000 + 250000 + 200000 + 99950);
        // A day earlier the third-year student has 800000 due and 800000 paid, so drops out with
        // no debt.
        QTest::newRow("a day before the third year")
            << StudentFilter() << QDate(2026, 12, 12)
            << QStringList{"Високосный", "Окончивший", "Первый", "Ограниченный"}
            << qint64(300000 + 250000 + 200000 + 99950);
        // Faculty 1 leaves two debtors, 250000 + 200000 = 450000.
        QTest::newRow("faculty") << filter(1, 0, -1) << kOn << QStringList{"Окончивший", "Первый"}
                                 << qint64(450000);
        QTest::newRow("country") << filter(0, 2, -1) << kOn
                                 << QStringList{"Високосный", "Первый", "Ограниченный"}
                                 << qint64(599950);
        QTest::newRow("course") << filter(0, 0, 3) << kOn << QStringList{"Третий", "Високосный"}
                                << qint64(700000);
        // Only the capped student has a NULL NUM_KURS.
        QTest::newRow("no course")
            << filter(0, 0, std::nullopt) << kOn << QStringList{"Ограниченный"} << qint64(99950);
        QTest::newRow("all three")
            << filter(2, 1, 3) << kOn << QStringList{"Третий"} << qint64(400000);
        QTest::newRow("nobody") << filter(1, 1, 1) << kOn << QStringList() << qint64(0);
        // Before any term starts nothing is due, so nobody owes.
        QTest::newRow("before any contract")
            << StudentFilter() << QDate(2019, 8, 31) << QStringList() << qint64(0);
    }
    void debtors()
    {
        QFETCH(StudentFilter, filter);
        QFETCH(QDate, on);
        QFETCH(QStringList, order);
        QFETCH(qint64, debt);
        const QList<StudentBalanceRow> rows = query().debtors(on, filter);
        QCOMPARE(families(rows), order);
        qint64 total = 0;
        // Every listed row must be known and equal the rule's Balance; the sum of their
        // balanceCents must then equal the expected total.
        for (const StudentBalanceRow& r : rows) {
            QVERIFY(r.balance.known);
            QCOMPARE(r.balance, m_md->studentBalance(r.id, on));
            total += r.balance.balanceCents();
        }
        QCOMPARE(total, debt);
    }

    // A row carries more than its balance. The first debtor, with the largest debt, brings the
    // joined faculty name, the course as a QVariant, the contract number and the later of its two
    // payment dates. The leap-day student, second, has no payment and so an invalid date. The
    // last, the capped student, has a null course.
    void debtorRowDetails()
    {
        const QList<StudentBalanceRow> rows = query().debtors(kOn, StudentFilter());
        QVERIFY(!rows.isEmpty());
        const StudentBalanceRow& third = rows.first();
        QCOMPARE(third.name, QStringLiteral("Виктор"));
        QCOMPARE(third.faculty, QStringLiteral("Медицинский"));
        QCOMPARE(third.course, QVariant(3));
        QCOMPARE(third.contract, QStringLiteral("Д-3"));
        QCOMPARE(third.lastPay, QDate(2025, 12, 1));
        const StudentBalanceRow& leap = rows.at(1);
        QVERIFY(!leap.lastPay.isValid());
        QVERIFY(rows.last().course.isNull());
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBalance)
#include "tst_balance.moc"
