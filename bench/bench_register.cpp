// Speed of the payments register on a generated register of 100,000 students and 1,000,000
// payments: the first screen after a filter change, the footer's sums and each grouping, each
// beside a raw fetch of the same statement through the data layer in the same run.
//
// Usage: bench_register [folder] [--runs N] [--regenerate]
// The database is kept in folder (default: bench-register beside this program) and made again
// when missing.

#include "BenchFixture.h"
#include "app/FilterDateEdit.h"
#include "app/PayRegisterFooter.h"
#include "app/PayRegisterPage.h"
#include "data/PayRegisterQuery.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/FbClient.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbLookupCombo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Sizes of the generated register: generate() gives explicit IDs 1..N in both tables, moves each
// ID sequence to N, and the printed headers quote the same figures.
constexpr int kStudents = 100000;
constexpr int kPayments = 1000000;
constexpr int kScreenRows = 100; // rows the register reads when it opens

// Command-line settings filled by main: the database folder, how many timed repetitions each
// scenario takes, and whether to rebuild the database even when a copy exists.
struct Options
{
    QString folder;
    int runs = 5;
    bool regenerate = false;
};

// Milliseconds with fractions, taken from the nanosecond count so that reads well under 1 ms still
// show a value.
double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so the caller's samples keep their run order while this copy is
// sorted. Odd count: the middle value; even count: the mean of the two middle ones, e.g. {4, 1, 3,
// 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5. Callers always pass o.runs samples, and
// main keeps that at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Students spread over 6 faculties, 9 countries and 5 years of study (every 17th without one);
// payments over 2019 to 2026, about 340 a day, entered day after day as an office enters them,
// each from one of 4 sources or none.
void generate(const QString& path)
{
    // Every step below runs in the fixture's db and tr; the commit at the end of this function is
    // the only one here.
    BenchFixture fixture(path);
    Database& db = fixture.db;
    Transaction& tr = fixture.tr;
    const QStringList faculties{"Экономический",  "Юридический",           "Медицинский",
                                "Филологический", "Инженерно-технический", "Исторический"};
    // Lookup rows get IDs 1..size. The generators below rely on that: FACULTY_ID runs 1..6,
    // COUNTRY_ID 1..9 and PAY_FROM_ID 1..4, with 0 for a payment from no source.
    for (int i = 0; i < faculties.size(); ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values (%1, '%2')")
                .arg(i + 1)
                .arg(faculties[i]));
    const QStringList countries{"Россия",  "Казахстан",    "Беларусь", "Узбекистан", "Китай",
                                "Вьетнам", "Туркменистан", "Индия",    "Монголия"};
    for (int i = 0; i < countries.size(); ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_COUNTRIES (ID, NAME_COUNTRY) values (%1, '%2')")
                .arg(i + 1)
                .arg(countries[i]));
    const QStringList sources{"Наличные", "Банковский перевод", "Спонсор", "Посольство"};
    for (int i = 0; i < sources.size(); ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_PAYS_FROM (ID, NAME_PAY_FROM) values (%1, '%2')")
                .arg(i + 1)
                .arg(sources[i]));
    QElapsedTimer t;
    t.start();
    // One server-side loop instead of 100,000 client round trips. Each value follows from i with
    // integer division. For example, i = 17 gives FACULTY_ID 1 + mod(5, 6) = 6 and COUNTRY_ID 1 +
    // mod(1, 9) = 2. Its NUM_KURS is null because 17 divides 17, and mod(17, 5) = 2 keeps the
    // patronymic.
    fixture.exec(QStringLiteral(R"SQL(execute block as
declare i integer = 1;
begin
  while (i <= %1) do
  begin
    insert into TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID,
      NUM_KURS, COUNTRY_ID)
    values (:i,
      decode(mod(:i, 8), 0, 'Иванов', 1, 'Смирнова', 2, 'Ким', 3, 'Петров', 4, 'Алиева',
        5, 'Нгуен', 6, 'Кузнецов', 'Ли') || :i,
      decode(mod(:i / 8, 4), 0, 'Анна', 1, 'Максим', 2, 'Дарья', 'Тимур'),
      iif(mod(:i, 5) = 0, null, 'Сергеевич'),
      1 + mod(:i / 3, 6), iif(mod(:i, 17) = 0, null, 1 + mod(:i / 7, 5)), 1 + mod(:i / 11, 9));
    i = i + 1;
  end
end)SQL")
                     .arg(kStudents));
    std::printf("  %d students: %.1f s\n", kStudents, msSince(t) / 1000);
    std::fflush(stdout);
    t.restart();
    // STUDENT_ID steps by 7919 modulo kStudents, which scatters consecutive payments over the
    // students. The day is n * 2922 / kPayments after 2019-01-01, so IDs rise with the date. For
    // example, n = 1000 gives student 1 + mod(7919000, 100000) = 19001 and day 2. PAY_FROM_ID
    // mod(n, 5) is 0, meaning no source, for every fifth payment.
    fixture.exec(QStringLiteral(R"SQL(execute block as
declare n integer = 1;
begin
  while (n <= %1) do
  begin
    insert into TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID)
    values (:n, 1 + mod(:n * 7919, %2), dateadd(:n * 2922 / %1 day to date '2019-01-01'),
      500 + mod(:n, 40) * 50, iif(mod(:n, 4) = 0, 150, 0), 60 + mod(:n, 400) / 10.0,
      mod(:n, 5));
    n = n + 1;
  end
end)SQL")
                     .arg(kPayments)
                     .arg(kStudents));
    std::printf("  %d payments: %.1f s\n", kPayments, msSince(t) / 1000);
    std::fflush(stdout);
    // Each payment left a delta row of the kept sums; the program folds them now and then.
    t.restart();
    fixture.exec(QStringLiteral("execute procedure P_PAY_SUMS_FOLD"));
    std::printf("  sums folded: %.1f s\n", msSince(t) / 1000);
    // The inserts set IDs explicitly and left the sequences untouched, so both sequences are moved
    // to the generated row counts.
    fixture.exec(
        QStringLiteral("alter sequence GEN_TBL_STUDENTS_ID restart with %1").arg(kStudents));
    fixture.exec(QStringLiteral("alter sequence GEN_TBL_PAYS_ID restart with %1").arg(kPayments));
    // Indices made on empty tables know nothing of their selectivity until told.
    SqlStatement idx;
    idx.setDatabase(&db);
    idx.setTransaction(&tr);
    idx.setSql(
        QStringLiteral("select trim(rdb$index_name) from rdb$indices where rdb$system_flag = 0"));
    QStringList names;
    // trim strips the padding of the fixed-width system name column, so each name can go straight
    // into the statement below.
    for (idx.execQuery(); !idx.eof(); idx.next())
        names << idx.value(0).toString();
    idx.close();
    for (const QString& name : names)
        fixture.exec(QStringLiteral("set statistics index %1").arg(name));
    // A single commit covers the lookups, the generated rows, the fold and the statistics.
    // Disconnecting releases the .part file before ensureDatabase renames it.
    tr.commit();
    db.disconnect();
}

// Returns the kept database path. It builds the database only when the file is missing or
// --regenerate was given, and creates the folder first either way.
QString ensureDatabase(const Options& o)
{
    QDir().mkpath(o.folder);
    const QString path = QDir(o.folder).filePath(QStringLiteral("Selvora.FDB"));
    if (QFileInfo::exists(path) && !o.regenerate)
        return path;
    std::printf("Generating %s ...\n", qPrintable(path));
    std::fflush(stdout);
    // Made under another name first, so that a broken run leaves no half-filled cache.
    const QString part = path + QStringLiteral(".part");
    generate(part);
    // The old file is removed first, because QFile::rename will not overwrite an existing target.
    // A failed rename ends the run through DbError, which main catches.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw DbError(QStringLiteral("Cannot rename %1 to %2").arg(part, path));
    return path;
}

// The same statement read through the data layer without the page: rows up to limit (0: all).
double rawFetch(TmdData& md, const QString& sql, const PayRegisterFilter& f, int limit,
                int* rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    SqlStatement st;
    st.setDatabase(md.DB);
    st.setTransaction(md.Tr);
    st.setSql(sql);
    // Binds exactly the parameters the page derives from this filter, so the raw time and the page
    // time cover the same statement and values.
    const QVariantHash params = PayRegisterQuery::params(f);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.setParam(it.key(), it.value());
    int n = 0;
    // With limit = kScreenRows the loop stops after 100 rows, like the register's first screen;
    // with 0 it walks every row. Rows are only counted, never kept. The clock started before
    // setSql, so preparing and binding are included.
    for (st.execQuery(); !st.eof() && (limit == 0 || n < limit); st.next())
        ++n;
    st.close();
    if (rows)
        *rows = n;
    return msSince(t);
}

// One measured filter change. prepare sets every control, leaving the last one at a different
// value, and change switches that one control, so only the reaction to a single edit is timed.
struct Scenario
{
    const char* name;
    std::function<void(PayRegisterPage&)> prepare; // untimed: leaves the last control to change
    std::function<void(PayRegisterPage&)> change;  // timed: one control's change
};

void setPeriod(PayRegisterPage& p, const QDate& from, const QDate& to)
{
    p.edtPayDateFrom->setDate(from);
    p.edtPayDateTo->setDate(to);
}

// Enter in the surname box reads the list at once.
void pressEnter(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// Runs the events already queued, such as work a filter change posted, so it finishes outside or
// after the part being timed.
void settle()
{
    QCoreApplication::processEvents();
}

const QDate kMonthFrom(2021, 3, 1);
const QDate kMonthTo(2021, 3, 31);

// Each prepare first gives the last control the opposite value, so the timed change always differs
// from the current state and causes a read. For example, faculty 3 is set before switching to 0,
// and source -1 before 2. The values 0 and -1 are the ones resetFilter uses for no filter.
std::vector<Scenario> scenarios()
{
    auto month = [](PayRegisterPage& p) { setPeriod(p, kMonthFrom, kMonthTo); };
    return {
        {"month, every payment",
         [=](PayRegisterPage& p) {
             month(p);
             p.edtPayFacultyFilter->setKey(3);
         },
         [](PayRegisterPage& p) { p.edtPayFacultyFilter->setKey(0); }},
        {"month, one faculty",
         [=](PayRegisterPage& p) {
             month(p);
             p.edtPayFacultyFilter->setKey(0);
         },
         [](PayRegisterPage& p) { p.edtPayFacultyFilter->setKey(3); }},
        {"month, one source",
         [=](PayRegisterPage& p) {
             month(p);
             p.edtPayFromFilter->setKey(-1);
         },
         [](PayRegisterPage& p) { p.edtPayFromFilter->setKey(2); }},
        {"month, surname part",
         [=](PayRegisterPage& p) {
             month(p);
             // The box is emptied and read with Enter, and then the text is typed without Enter.
             // The list is therefore unfiltered, and only change's Enter applies the text.
             p.edtPayFindName->clear();
             pressEnter(p.edtPayFindName);
             settle();
             p.edtPayFindName->setText(QStringLiteral("ов1"));
         },
         [](PayRegisterPage& p) { pressEnter(p.edtPayFindName); }},
        {"year, every payment",
         [](PayRegisterPage& p) { setPeriod(p, QDate(2021, 1, 1), QDate(2021, 1, 31)); },
         [](PayRegisterPage& p) { p.edtPayDateTo->setDate(QDate(2021, 12, 31)); }},
        // Whole months from the kept sums, the edge days from the payments.
        {"15th to 14th, every paymt",
         [](PayRegisterPage& p) { setPeriod(p, QDate(2021, 1, 15), QDate(2021, 1, 31)); },
         [](PayRegisterPage& p) { p.edtPayDateTo->setDate(QDate(2021, 12, 14)); }},
        {"all time, every payment",
         [](PayRegisterPage& p) { setPeriod(p, QDate(), QDate(2019, 1, 31)); },
         [](PayRegisterPage& p) { p.edtPayDateTo->setDate(QDate()); }},
    };
}

// Puts every control back to its no-filter value before each scenario and each grouping, so no
// table row inherits state from the one before. Grouping index 0 is also the baseline the grouping
// loop returns to.
void resetFilter(PayRegisterPage& p)
{
    p.edtPayFindName->clear();
    pressEnter(p.edtPayFindName);
    p.edtPayFacultyFilter->setKey(0);
    p.edtPayFromFilter->setKey(-1);
    p.cbPayGroup->setCurrentIndex(0);
    settle();
}

// Opens the page on the generated database with the data layer the program uses, then prints two
// tables: filter scenarios, and groupings per period.
void run(const Options& o)
{
    const QString path = ensureDatabase(o);
    TmdData md(QFileInfo(path).absolutePath());
    md.setCompName(QStringLiteral("BENCH"));
    md.connectAndStart();
    md.openFilterLists();
    PayRegisterPage page(&md);
    page.resize(1200, 700);
    page.show();
    page.loadFilter();
    settle();
    // Forces a synchronous repaint, so the "painted" figure includes drawing the first screen and
    // not just reading it.
    auto paintGrid = [&] { page.DBGridPayRegister->view()->viewport()->repaint(); };

    std::printf("\nmedian of %d runs, ms      page read, painted | raw %d rows | ratios || "
                "page sums | raw sums | ratio | raw sums over the payments | payments\n",
                o.runs, kScreenRows);
    for (const Scenario& s : scenarios()) {
        resetFilter(page);
        std::vector<double> read, screen, rawScreen, sums, rawSums, rawPaySums;
        for (int r = 0; r < o.runs; ++r) {
            s.prepare(page);
            settle();
            QElapsedTimer t;
            t.start();
            // read and screen share one clock, so screen is read plus painting. The footer's sums
            // are then timed from a restarted clock while settle runs the queued events.
            s.change(page);
            read.push_back(msSince(t));
            paintGrid();
            screen.push_back(msSince(t));
            t.restart();
            settle(); // the footer's sums run from the event loop
            sums.push_back(msSince(t));
            // The raw fetches use the filter the page now shows. The second totals query passes no
            // sums source, which is the column the header calls raw sums over the payments.
            const PayRegisterFilter f = page.filter();
            rawScreen.push_back(rawFetch(md, PayRegisterQuery::listSql(f), f, kScreenRows));
            rawSums.push_back(rawFetch(
                md, PayRegisterQuery::totalsSql(f, PayRegisterQuery::sumsSource(f, true)), f, 0));
            rawPaySums.push_back(rawFetch(md, PayRegisterQuery::totalsSql(f), f, 0));
        }
        // Taken from the footer's FAMILY_STUDENT cell after the last run and printed exactly as
        // shown.
        const QString count = page.PayRegisterTotals->text(QStringLiteral("FAMILY_STUDENT"));
        // The ratios set the page against the raw 100-row fetch. For example, a page read of 12.0
        // ms against a raw 4.0 ms prints 3.00.
        const double a0 = median(read), a = median(screen), b = median(rawScreen), c = median(sums),
                     d = median(rawSums), e = median(rawPaySums);
        std::printf("%-26s %7.1f %7.1f | %7.1f | %4.2f %4.2f || %7.1f | %7.1f | %4.2f | %7.1f | "
                    "%s\n",
                    s.name, a0, a, b, a0 / b, a / b, c, d, c / d, e, qPrintable(count));
    }

    std::printf("\nmedian of %d runs, ms      page grouping | raw groups + total | ratio | "
                "raw over the payments | groups\n",
                o.runs);
    // The all-time period leaves both bounds null, as the all-time scenario's change does.
    const struct
    {
        const char* name;
        QDate from, to;
    } periods[] = {{"month", kMonthFrom, kMonthTo},
                   {"year", QDate(2021, 1, 1), QDate(2021, 12, 31)},
                   {"15th-14th", QDate(2021, 1, 15), QDate(2021, 12, 14)},
                   {"all time", QDate(), QDate()}};
    for (const auto& period : periods) {
        // Index 0 is skipped. Each run switches back to it untimed, so every timed step is a
        // switch from 0 to g.
        for (int g = 1; g < page.cbPayGroup->count(); ++g) {
            resetFilter(page);
            setPeriod(page, period.from, period.to);
            settle();
            std::vector<double> grouped, raw, rawPays;
            int groups = 0;
            for (int r = 0; r < o.runs; ++r) {
                page.cbPayGroup->setCurrentIndex(0);
                settle();
                QElapsedTimer t;
                t.start();
                // Timed: the switch to grouping g plus a synchronous repaint of the groups grid.
                page.cbPayGroup->setCurrentIndex(g);
                page.DBGridPayGroups->view()->viewport()->repaint();
                grouped.push_back(msSince(t));
                const PayRegisterFilter f = page.filter();
                const auto source = PayRegisterQuery::sumsSource(f, true);
                // groups is overwritten on each run with the row count of the raw groups query, so
                // the printed count comes from the last run.
                raw.push_back(rawFetch(md, PayRegisterQuery::groupsSql(f, page.grouping(), source),
                                       f, 0, &groups) +
                              rawFetch(md, PayRegisterQuery::totalsSql(f, source), f, 0));
                rawPays.push_back(
                    rawFetch(md, PayRegisterQuery::groupsSql(f, page.grouping()), f, 0) +
                    rawFetch(md, PayRegisterQuery::totalsSql(f), f, 0));
            }
            const double a = median(grouped), b = median(raw), c = median(rawPays);
            std::printf("%-9s %-16s %8.1f | %8.1f | %4.2f | %8.1f | %d\n", period.name,
                        qPrintable(page.cbPayGroup->itemText(g)), a, b, a / b, c, groups);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Options o;
    o.folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-register"));
    const QStringList args = app.arguments();
    // --runs N sets the repetitions, clamped to at least 1, since toInt gives 0 for text that is
    // not a number. --regenerate forces a rebuild, and any other argument is taken as the folder,
    // the last one winning.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            o.runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--regenerate"))
            o.regenerate = true;
        else
            o.folder = args[i];
    }
    // Only DbError is caught here: its message goes to stderr and the exit code is 1.
    try {
        run(o);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
