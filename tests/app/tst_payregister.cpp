// The payments register page over a small register with hand-computed answers.
#include "ReportTestTools.h"
#include "TestDb.h"
#include "app/FilterDateEdit.h"
#include "app/PayRegisterFooter.h"
#include "app/PayRegisterPage.h"
#include "data/TmdData.h"
#include "platform/core/Dataset.h"
#include "platform/core/MemTable.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"
#include "print/TDataPrint.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// Two faculties, two countries, two sources; Ли has no faculty, no course and no patronymic.
// Payments 2, 3, 4 and 6 fall in March 2025: 2 on its first day, 4 on its last, 3 and 6 on one
// day; 1 the day before, 5 the day after, 7 in January.
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Юридический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Китай')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Наличные')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (2, 'Банк')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID, NUM_KURS, COUNTRY_ID) VALUES (1, 'Иванов', 'Иван', 'Иванович', 1, 1, 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID, NUM_KURS, COUNTRY_ID) VALUES (2, 'Петрова', 'Анна', 'Сергеевна', 2, 2, 2)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID, NUM_KURS, COUNTRY_ID) VALUES (3, 'Ли', 'Вэй', NULL, -1, NULL, 2)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (1, 1, '2025-02-28', 1000, 200, 90.5, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (2, 1, '2025-03-01', 1500, 0, 91.25, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (3, 2, '2025-03-15', 2000, 300, 92.3333, 2)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (4, 3, '2025-03-31', 500, 100, 93, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (5, 2, '2025-04-01', 700, 0, 94, 2)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (6, 1, '2025-03-15', 100.5, 50.25, 92.1, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (7, 3, '2025-01-10', 300, 0, 89, 1)
)SQL";

// The default period of every filter; the fixture puts payments on both of its ends and on the
// days just outside them, so an off-by-one day shows up as a wrong list.
const QDate kMarch1(2025, 3, 1);
const QDate kMarch31(2025, 3, 31);

// One filter as the page's controls take it; a missing course key is "no year of study".
struct Filter
{
    // Both ends are included; an empty date leaves that end of the period open (see the "open
    // start" and "open end" rows).
    QDate from = kMarch1;
    QDate to = kMarch31;
    // 0 lists every faculty: the default March filter returns payments of students from both
    // faculties and of Ли, whose FACULTY_ID is -1.
    int faculty = 0;
    int country = 0;
    // -1 lists every course; a null QVariant lists only students whose NUM_KURS is null, so the
    // key is a QVariant rather than an int.
    QVariant course = -1;
    // -1 lists every source and 0 lists payments with PAY_FROM_ID 0, which have no source; 1 and 2
    // pick one source.
    int source = -1;
    // Empty means no name filter; otherwise it matches part of the surname regardless of letter
    // case, with ё read as е.
    QString name;
};

} // namespace

// Needed so QTest::addColumn<Filter> and QFETCH can carry a Filter through the data tables.
Q_DECLARE_METATYPE(Filter)

namespace {

// Reads every row first, so the result covers rows the grid has not fetched yet; the order of the
// returned IDs is the dataset's order, which the tests compare as "newest first".
QList<int> ids(Dataset* ds)
{
    ds->fetchAll();
    QList<int> out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, ds->fieldIndex(QStringLiteral("ID"))).toInt();
    return out;
}

// Sums one field over all rows after a full fetch; the tests compare it with the footer to within
// half a kopeck.
double columnSum(Dataset* ds, const QString& field)
{
    ds->fetchAll();
    double sum = 0;
    for (int r = 0; r < ds->recordCount(); ++r)
        sum += ds->value(r, ds->fieldIndex(field)).toDouble();
    return sum;
}

// The six money fields of the footer and the group table; groupsSumAsTheDatabaseDoes pairs them by
// index with its own list of SQL sums, so the two orders must match.
const QStringList kMoney{QStringLiteral("STUDY_PAY"),    QStringLiteral("LIVE_PAY"),
                         QStringLiteral("SUM_PAY"),      QStringLiteral("STUDY_PAY_RUB"),
                         QStringLiteral("LIVE_PAY_RUB"), QStringLiteral("SUM_PAY_RUB")};

} // namespace

// The database and data module live for the whole run, while each test gets a new page from init;
// anything a test changes in the database or in the stored settings it must put back itself.
class tst_payregister : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void filtersListNewestFirst_data();
    void filtersListNewestFirst();
    void dateBoxChangeReadsTheListAtOnce_data();
    void dateBoxChangeReadsTheListAtOnce();
    void reloadKeepsTheCurrentPayment();
    void footerHoldsTheWholePeriodsSums();
    void footerCoversRowsNotYetRead();
    void groupsSumAsTheDatabaseDoes_data();
    void groupsSumAsTheDatabaseDoes();
    void doubleClickEnterAndActionSignal_data();
    void doubleClickEnterAndActionSignal();
    void firstStartShowsThisMonth();
    void filterIsRememberedAcrossPages_data();
    void filterIsRememberedAcrossPages();
    void gridLayoutIsStoredUnderItsOwnName();
    void printsWhatIsShownWithItsTotals();

  private:
    void apply(const Filter& f);
    QVariant direct(const QString& sql);

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TmdData> m_md;
    std::unique_ptr<PayRegisterPage> m_page;
};

void tst_payregister::initTestCase()
{
    m_db = std::make_unique<TestDb>(false);
    QVERIFY(m_db->isValid());
    // The fixture's statements are split on the lines holding ^, the same separator
    // footerCoversRowsNotYetRead joins its inserts with.
    m_db->exec(QString::fromUtf8(kFixture));
    m_md = std::make_unique<TmdData>(m_db->dir());
    m_md->setCompName(QStringLiteral("PC-REGISTER"));
    m_md->connectAndStart();
    // The filter lists are opened once here, before init builds any page.
    m_md->openFilterLists();
}

void tst_payregister::init()
{
    m_page = std::make_unique<PayRegisterPage>(m_md.get());
    m_page->resize(1200, 600);
    // Reads the stored filter settings; tests that change them reset them to their defaults so the
    // next page starts as on a first start.
    m_page->loadFilter();
}

void tst_payregister::cleanup()
{
    m_page.reset();
}

void tst_payregister::cleanupTestCase()
{
    // The data module goes before the database it was opened on.
    m_md.reset();
    m_db.reset();
}

void tst_payregister::apply(const Filter& f)
{
    PayRegisterPage* p = m_page.get();
    p->edtPayDateFrom->setDate(f.from);
    p->edtPayDateTo->setDate(f.to);
    p->edtPayFacultyFilter->setKey(f.faculty);
    p->edtPayCountryFilter->setKey(f.country);
    // The QVariant goes through as it is, so a null course reaches the page as "no year of study".
    p->edtPayCourseFilter->setKey(f.course);
    p->edtPayFromFilter->setKey(f.source);
    p->edtPayFindName->setText(f.name);
    // Enter reads the list at once instead of after the typing pause.
    QTest::keyClick(p->edtPayFindName, Qt::Key_Return);
    // The sums follow the list from the event loop.
    QCoreApplication::processEvents();
}

QVariant tst_payregister::direct(const QString& sql)
{
    Transaction tr;
    tr.setDatabase(m_md->DB);
    tr.setParams({QStringLiteral("read"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(m_md->DB);
    st.setTransaction(&tr);
    st.setSql(sql);
    st.execQuery();
    const QVariant v = st.eof() ? QVariant() : st.value(0);
    st.close();
    tr.commit();
    return v;
}

void tst_payregister::filtersListNewestFirst_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QList<int>>("expected");
    Filter march;
    // Dates descending, and within one day IDs descending: 4 (31st), then 6 and 3 (both the 15th),
    // then 2 (the 1st).
    QTest::newRow("March, both ends included; one day by key") << march << QList<int>{4, 6, 3, 2};
    Filter first = march;
    first.to = kMarch1;
    QTest::newRow("first day only") << first << QList<int>{2};
    Filter last = march;
    last.from = kMarch31;
    QTest::newRow("last day only") << last << QList<int>{4};
    Filter openStart = march;
    openStart.from = QDate();
    openStart.to = QDate(2025, 2, 28);
    // Up to 28 February with no start: payment 1 on the 28th, then 7 in January.
    QTest::newRow("open start") << openStart << QList<int>{1, 7};
    Filter openEnd = march;
    openEnd.to = QDate();
    // From 1 March with no end also takes payment 5 of 1 April, newest of all.
    QTest::newRow("open end") << openEnd << QList<int>{5, 4, 6, 3, 2};
    Filter faculty = march;
    faculty.faculty = 1;
    // Faculty 1 is Иванов's, whose March payments are 6 and 2.
    QTest::newRow("faculty") << faculty << QList<int>{6, 2};
    Filter country = march;
    country.country = 2;
    // Country 2 covers Петрова (payment 3) and Ли (payment 4).
    QTest::newRow("country") << country << QList<int>{4, 3};
    Filter course = march;
    course.course = 2;
    QTest::newRow("course") << course << QList<int>{3};
    Filter noCourse = march;
    noCourse.course = QVariant();
    // Only Ли has a null course, and Ли's March payment is 4.
    QTest::newRow("without a course") << noCourse << QList<int>{4};
    Filter noSource = march;
    noSource.source = 0;
    // Payments 4 and 6 have PAY_FROM_ID 0.
    QTest::newRow("without a source") << noSource << QList<int>{4, 6};
    Filter bank = march;
    bank.source = 2;
    // Петрова's bank payment 5 falls in April, so only 3 is left.
    QTest::newRow("source") << bank << QList<int>{3};
    Filter name = march;
    name.name = QStringLiteral("пЕТР");
    QTest::newRow("part of a surname, any letter case") << name << QList<int>{3};
    Filter yo = march;
    yo.name = QStringLiteral("пЁтр");
    QTest::newRow("ё for е") << yo << QList<int>{3};
    Filter both = march;
    both.faculty = 1;
    both.source = 0;
    QTest::newRow("faculty and source") << both << QList<int>{6};
    Filter none = march;
    none.faculty = 2;
    none.country = 1;
    // Петрова is the only student in faculty 2 and is from country 2, so country 1 leaves nothing.
    QTest::newRow("nothing") << none << QList<int>{};
}

void tst_payregister::filtersListNewestFirst()
{
    QFETCH(Filter, filter);
    QFETCH(QList<int>, expected);
    apply(filter);
    QCOMPARE(ids(m_page->SQLPayRegister), expected);
    // The footer counts and sums the same payments.
    QCOMPARE(m_page->PayRegisterTotals->text(QStringLiteral("FAMILY_STUDENT")),
             QStringLiteral("Оплат: %1").arg(expected.size()));
    for (const QString& field : kMoney) {
        const double footer = m_page->PayRegisterTotals->value(field).toDouble();
        QVERIFY2(qAbs(footer - columnSum(m_page->SQLPayRegister, field)) < 0.005,
                 qPrintable(field));
    }
}

void tst_payregister::dateBoxChangeReadsTheListAtOnce_data()
{
    // true changes the end box, false the start box.
    QTest::addColumn<bool>("to"); // the box changed: the end of the period, or its start
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QList<int>>("expected");
    // The end emptied from March: payment 5 of April joins in.
    QTest::newRow("end emptied") << true << QDate() << QList<int>{5, 4, 6, 3, 2};
    // The start emptied: everything up to 31 March, so payments 1 and 7 come after 2.
    QTest::newRow("start emptied") << false << QDate() << QList<int>{4, 6, 3, 2, 1, 7};
    QTest::newRow("start moved") << false << QDate(2025, 3, 15) << QList<int>{4, 6, 3};
}

void tst_payregister::dateBoxChangeReadsTheListAtOnce()
{
    QFETCH(bool, to);
    QFETCH(QDate, date);
    QFETCH(QList<int>, expected);
    apply(Filter());
    (to ? m_page->edtPayDateTo : m_page->edtPayDateFrom)->setDate(date);
    QCOMPARE(ids(m_page->SQLPayRegister), expected);
}

void tst_payregister::reloadKeepsTheCurrentPayment()
{
    apply(Filter());
    // Row 2 of {4, 6, 3, 2} is payment 3.
    m_page->SQLPayRegister->setCurrentRow(2);
    QCOMPARE(m_page->SQLPayRegister->value(QStringLiteral("ID")).toInt(), 3);
    m_db->exec(QStringLiteral("UPDATE TBL_PAYS SET STUDY_PAY = 2100 WHERE ID = 3"));
    m_page->reload();
    QCoreApplication::processEvents();
    QCOMPARE(m_page->SQLPayRegister->value(QStringLiteral("ID")).toInt(), 3);
    QCOMPARE(m_page->SQLPayRegister->value(QStringLiteral("STUDY_PAY")).toDouble(), 2100.0);
    // 4100.50 before the change plus the 100 added to payment 3.
    QCOMPARE(m_page->PayRegisterTotals->text(QStringLiteral("STUDY_PAY")),
             QStringLiteral("4200.50"));
    // Puts the fixture's amount back for the tests that follow.
    m_db->exec(QStringLiteral("UPDATE TBL_PAYS SET STUDY_PAY = 2000 WHERE ID = 3"));
}

void tst_payregister::footerHoldsTheWholePeriodsSums()
{
    // Roubles: 1500×91.25 = 136875, 2000×92.3333 = 184666.60, 500×93 = 46500 and 100.5×92.1 =
    // 9256.05 give 377297.65; living 300×92.3333 = 27699.99, 9300 and 4628.03 give 41628.02.
    apply(Filter());
    // By hand: 1500 + 2000 + 500 + 100.50 and so on; roubles rounded to kopecks per payment
    // (50.25 × 92.1 = 4628.025 → 4628.03).
    const QList<QPair<QString, QString>> expected{
        {"STUDY_PAY", "4100.50"},       {"LIVE_PAY", "450.25"},       {"SUM_PAY", "4550.75"},
        {"STUDY_PAY_RUB", "377297.65"}, {"LIVE_PAY_RUB", "41628.02"}, {"SUM_PAY_RUB", "418925.67"},
        {"FAMILY_STUDENT", "Оплат: 4"}};
    for (const auto& [field, text] : expected)
        QCOMPARE(m_page->PayRegisterTotals->text(field), text);
}

void tst_payregister::footerCoversRowsNotYetRead()
{
    // More payments than the first screen reads, on one day of their own.
    QStringList inserts;
    // 250 payments with IDs 1000 to 1249, each 10 + 1 at a rate of 100, so 1100 roubles each and
    // 275000.00 for all.
    for (int i = 0; i < 250; ++i)
        inserts << QStringLiteral("INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, "
                                  "LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (%1, 2, "
                                  "'2024-06-10', 10, 1, 100, 1)")
                       .arg(1000 + i);
    m_db->exec(inserts.join(QStringLiteral("\n^\n")));
    // The inserts are committed on the data module's transaction before the page reads them, and
    // again after the delete below.
    m_md->Tr->commitRetaining();
    Filter june;
    june.from = QDate(2024, 6, 1);
    june.to = QDate(2024, 6, 30);
    apply(june);
    // The grid has read only its first part, yet the footer must count and sum the whole period.
    QVERIFY(m_page->SQLPayRegister->recordCount() < 250);
    QVERIFY(!m_page->SQLPayRegister->allFetched());
    QCOMPARE(m_page->PayRegisterTotals->text(QStringLiteral("FAMILY_STUDENT")),
             QStringLiteral("Оплат: 250"));
    QCOMPARE(m_page->PayRegisterTotals->text(QStringLiteral("SUM_PAY_RUB")),
             QStringLiteral("275000.00"));
    // Takes the rows away again so the other tests see only the fixture.
    m_db->exec(QStringLiteral("delete from TBL_PAYS where ID >= 1000"));
    m_md->Tr->commitRetaining();
}

void tst_payregister::groupsSumAsTheDatabaseDoes_data()
{
    // 0 is no grouping; the rows below use 1 for months, 2 faculties, 3 sources and 4 countries.
    QTest::addColumn<int>("grouping"); // index in cbPayGroup
    // Each group's name, then the condition that picks its payments in a plain sum.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("conditions");
    // The filter beside the period, and the same as a condition of the plain sum.
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("filterCondition");
    Filter all;
    all.from = QDate(2025, 1, 1);
    all.to = QDate(2025, 4, 30);
    // January to April covers all seven payments; "1 = 1" adds no filter condition.
    QTest::newRow("months, newest first")
        << 1 << QStringList{"Апрель 2025", "Март 2025", "Февраль 2025", "Январь 2025"}
        << QStringList{"p.DATA_PAY between '2025-04-01' and '2025-04-30'",
                       "p.DATA_PAY between '2025-03-01' and '2025-03-31'",
                       "p.DATA_PAY between '2025-02-01' and '2025-02-28'",
                       "p.DATA_PAY between '2025-01-01' and '2025-01-31'"}
        << all << "1 = 1";
    // Ли's FACULTY_ID of -1 makes the group with no faculty.
    QTest::newRow("faculties") << 2
                               << QStringList{"<Без факультета>", "Экономический", "Юридический"}
                               << QStringList{"s.FACULTY_ID = -1", "s.FACULTY_ID = 1",
                                              "s.FACULTY_ID = 2"}
                               << all << "1 = 1";
    // PAY_FROM_ID 0 makes the group with no source.
    QTest::newRow("sources") << 3 << QStringList{"<без источника>", "Банк", "Наличные"}
                             << QStringList{"p.PAY_FROM_ID = 0", "p.PAY_FROM_ID = 2",
                                            "p.PAY_FROM_ID = 1"}
                             << all << "1 = 1";
    QTest::newRow("countries") << 4 << QStringList{"Китай", "Россия"}
                               << QStringList{"s.COUNTRY_ID = 2", "s.COUNTRY_ID = 1"} << all
                               << "1 = 1";
    Filter chinaBank = all;
    chinaBank.country = 2;
    chinaBank.source = 2;
    // Country 2 with the bank leaves Петрова's payments 3 and 5, all in faculty 2.
    QTest::newRow("faculties of one country and source")
        << 2 << QStringList{"Юридический"} << QStringList{"s.FACULTY_ID = 2"} << chinaBank
        << "s.COUNTRY_ID = 2 and p.PAY_FROM_ID = 2";
    Filter noCourse = all;
    noCourse.course = QVariant();
    noCourse.name = QStringLiteral("л");
    // Only Ли has no course and an "л" in the surname; payments 4 and 7, both from country 2.
    QTest::newRow("countries of students without a course")
        << 4 << QStringList{"Китай"} << QStringList{"s.COUNTRY_ID = 2"} << noCourse
        << "s.NUM_KURS is null and s.FAMILY_STUDENT containing 'л'";
    Filter bySource = all;
    bySource.faculty = 1;
    // Иванов's payments: 1 and 2 in cash, 6 with no source.
    QTest::newRow("sources of one faculty")
        << 3 << QStringList{"<без источника>", "Наличные"}
        << QStringList{"p.PAY_FROM_ID = 0", "p.PAY_FROM_ID = 1"} << bySource << "s.FACULTY_ID = 1";
}

void tst_payregister::groupsSumAsTheDatabaseDoes()
{
    QFETCH(int, grouping);
    QFETCH(QStringList, names);
    QFETCH(QStringList, conditions);
    QFETCH(Filter, filter);
    QFETCH(QString, filterCondition);
    apply(filter);
    // The group table is filled on the index change; it is read straight after, with no event
    // processing.
    m_page->cbPayGroup->setCurrentIndex(grouping);
    MemTable* t = m_page->TblPayGroups;
    // One row per group plus the closing total row.
    QCOMPARE(t->recordCount(), names.size() + 1);
    const QStringList sums{"sum(p.STUDY_PAY)",
                           "sum(p.LIVE_PAY)",
                           "sum(p.STUDY_PAY + p.LIVE_PAY)",
                           "sum(round(p.STUDY_PAY * p.KURS_BY_DAY, 2))",
                           "sum(round(p.LIVE_PAY * p.KURS_BY_DAY, 2))",
                           "sum(round(p.STUDY_PAY * p.KURS_BY_DAY, 2) + "
                           "round(p.LIVE_PAY * p.KURS_BY_DAY, 2))"};
    // The total row: no condition beyond the period and the filter, named "Итого".
    conditions << QStringLiteral("1 = 1");
    names << QStringLiteral("Итого");
    for (int r = 0; r < names.size(); ++r) {
        QCOMPARE(t->value(r, t->fieldIndex(QStringLiteral("GROUP_NAME"))).toString(), names[r]);
        // The period is fixed to January–April, matching the filter every row of the table is
        // built from.
        const QString from = QStringLiteral(" from TBL_PAYS p join TBL_STUDENTS s on s.ID = "
                                            "p.STUDENT_ID where p.DATA_PAY between '2025-01-01' "
                                            "and '2025-04-30' and ") +
                             filterCondition + QStringLiteral(" and ") + conditions[r];
        QCOMPARE(t->value(r, t->fieldIndex(QStringLiteral("PAY_COUNT"))).toInt(),
                 direct(QStringLiteral("select count(*)") + from).toInt());
        for (int i = 0; i < kMoney.size(); ++i) {
            const double got = t->value(r, t->fieldIndex(kMoney[i])).toDouble();
            const double want = direct(QStringLiteral("select ") + sums[i] + from).toDouble();
            QVERIFY2(qAbs(got - want) < 0.005, qPrintable(QStringLiteral("%1 %2: %3 against %4")
                                                              .arg(names[r], kMoney[i])
                                                              .arg(got)
                                                              .arg(want)));
        }
    }
    // Groups are no payments: nothing to open.
    QVERIFY(!m_page->ActGoToStudent->isEnabled());
}

void tst_payregister::doubleClickEnterAndActionSignal_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("double click") << "double click";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Перейти к студенту") << "action";
}

void tst_payregister::doubleClickEnterAndActionSignal()
{
    QFETCH(QString, how);
    apply(Filter());
    m_page->show();
    QApplication::setActiveWindow(m_page.get());
    QTableView* view = m_page->DBGridPayRegister->view();
    // The second row: payment 6 of student 1.
    view->setCurrentIndex(view->model()->index(1, 1));
    QCOMPARE(m_page->SQLPayRegister->currentRow(), 1);
    QSignalSpy edit(m_page.get(), &PayRegisterPage::editPayment);
    QSignalSpy go(m_page.get(), &PayRegisterPage::goToStudent);
    if (how == QLatin1String("double click")) {
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    } else if (how == QLatin1String("Enter")) {
        view->setFocus();
        // Focus arrives through events, so it is waited for before Enter is pressed.
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        m_page->ActGoToStudent->trigger();
    }
    if (how == QLatin1String("action")) {
        QCOMPARE(go.count(), 1);
        // goToStudent carries the student's ID only.
        QCOMPARE(go.first().value(0).toInt(), 1);
        QCOMPARE(edit.count(), 0);
    } else {
        QCOMPARE(edit.count(), 1);
        // editPayment carries the student's ID, then the payment's.
        QCOMPARE(edit.first().value(0).toInt(), 1);
        QCOMPARE(edit.first().value(1).toInt(), 6);
        QCOMPARE(go.count(), 0);
    }
}

void tst_payregister::firstStartShowsThisMonth()
{
    const QDate today = QDate::currentDate();
    QCOMPARE(m_page->edtPayDateFrom->date(), QDate(today.year(), today.month(), 1));
    // The first of next month less one day, e.g. 29 for February 2024.
    QCOMPARE(m_page->edtPayDateTo->date(),
             QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    QCOMPARE(m_page->filter().source, PayRegisterFilter::AllSources);
    QCOMPARE(m_page->edtPayFromFilter->currentText(), QStringLiteral("<Все источники>"));
    QCOMPARE(m_page->cbPayGroup->currentText(), QStringLiteral("Без группировки"));
}

void tst_payregister::filterIsRememberedAcrossPages_data()
{
    QTest::addColumn<Filter>("filter");
    // "month" when the dates are the current calendar month, otherwise "dates".
    QTest::addColumn<QString>("period"); // as stored
    const QDate today = QDate::currentDate();
    Filter thisMonth;
    thisMonth.from = QDate(today.year(), today.month(), 1);
    thisMonth.to = thisMonth.from.addMonths(1).addDays(-1);
    thisMonth.faculty = 2;
    QTest::newRow("this month follows the calendar") << thisMonth << "month";
    Filter dates;
    dates.country = 2;
    dates.course = QVariant();
    dates.source = 0;
    QTest::newRow("a chosen period stays") << dates << "dates";
    Filter open;
    open.to = QDate();
    // Course 2 and source 1 check that keys other than the defaults are stored as well.
    open.course = 2;
    open.source = 1;
    QTest::newRow("an open end stays open") << open << "dates";
}

void tst_payregister::filterIsRememberedAcrossPages()
{
    QFETCH(Filter, filter);
    QFETCH(QString, period);
    apply(filter);
    m_page->saveFilter();
    QCOMPARE(m_md->setting(Settings::PayRegisterPeriod), period);
    const PayRegisterFilter saved = m_page->filter();
    m_page = std::make_unique<PayRegisterPage>(m_md.get());
    // A new page reads the filter back from the stored settings only.
    m_page->loadFilter();
    const PayRegisterFilter restored = m_page->filter();
    QCOMPARE(restored.dateFrom, saved.dateFrom);
    QCOMPARE(restored.dateTo, saved.dateTo);
    QCOMPARE(restored.faculty, filter.faculty);
    QCOMPARE(restored.country, filter.country);
    // A null course in the filter must come back as an empty optional; -1 comes back as a value.
    QCOMPARE(restored.course.has_value(), !filter.course.isNull());
    if (restored.course)
        QCOMPARE(*restored.course, filter.course.toInt());
    QCOMPARE(restored.source, filter.source);
    // The list shows the restored filter.
    QVERIFY(m_page->SQLPayRegister->isOpen());
    // Back to the first start's state for the other tests.
    m_md->saveSetting(Settings::PayRegisterPeriod, QStringLiteral("month"));
    for (const Setting* s : {&Settings::PayRegisterFaculty, &Settings::PayRegisterCountry,
                             &Settings::PayRegisterCourse, &Settings::PayRegisterSource})
        m_md->saveSetting(*s, s->defaultValue);
}

void tst_payregister::gridLayoutIsStoredUnderItsOwnName()
{
    m_page->show();
    QTRY_VERIFY(m_page->isVisible());
    // Column 1's width is set, stored, and read back by a new page below.
    m_page->DBGridPayRegister->column(1)->setWidth(177);
    m_page->saveLayout();
    QCOMPARE(TmdData::gridKey(m_page.get(), m_page->DBGridPayRegister),
             QStringLiteral("PayRegisterPage_DBGridPayRegister"));
    m_page = std::make_unique<PayRegisterPage>(m_md.get());
    m_page->loadFilter();
    m_page->show();
    // The layout is applied after the page is shown, so the width is waited for.
    QTRY_COMPARE(m_page->DBGridPayRegister->column(1)->width(), 177);
}

void tst_payregister::printsWhatIsShownWithItsTotals()
{
    TDataPrint print;
    m_page->setDataPrint(&print);
    QSignalSpy prepared(m_page.get(), &PayRegisterPage::printPrepared);
    Filter openEnd;
    // Applied with an open end first, so the change below is a real change.
    openEnd.to = QDate();
    apply(openEnd);
    // Printed at once after a change, before the footer's sums came from the event loop.
    m_page->edtPayDateTo->setDate(kMarch31);
    // Printed straight after the date change, with no event processing, so the totals cannot come
    // from the footer.
    m_page->ActPayRegPrint->trigger();
    // One print gives printPrepared exactly once.
    QCOMPARE(prepared.count(), 1);
    const QString path = QDir(m_db->dir()).filePath(QStringLiteral("register.pdf"));
    print.frxPDFExport1()->exportDocument(print.frxReportPrintList()->preparedDocument(), path);
    const QString text = ReportTestTools::pdfText(path);
    // Every payment, newest first, then the database's totals.
    for (const char* s : {"Реестр оплат с 01.03.2025 по 31.03.2025", "31.03.2025", "15.03.2025",
                          "01.03.2025", "Оплат: 4", "418925.67"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    // The title names both days first; the rows follow it, newest first.
    QVERIFY(text.lastIndexOf(QStringLiteral("31.03.2025")) <
            text.lastIndexOf(QStringLiteral("01.03.2025")));
    // Payment 1 of 28 February lies outside the period.
    QVERIFY(!text.contains(QStringLiteral("28.02.2025")));
    // A register of payments does not close with the student list's count.
    QVERIFY(!text.contains(QStringLiteral("Всего студентов")));

    // Source 0 and grouping 2: the title must name the source and the faculty grouping.
    m_page->edtPayFromFilter->setKey(0);
    m_page->cbPayGroup->setCurrentIndex(2);
    m_page->ActPayRegPrint->trigger();
    print.frxPDFExport1()->exportDocument(print.frxReportPrintList()->preparedDocument(), path);
    const QString grouped = ReportTestTools::pdfText(path);
    for (const char* s : {"Источник: <без источника>; итоги по факультетам", "Экономический",
                          "<Без факультета>", "Итого"})
        QVERIFY2(grouped.contains(QString::fromUtf8(s)), s);
}

// A full application, since the page is shown and takes mouse and key input.
QTEST_MAIN(tst_payregister)
#include "tst_payregister.moc"
