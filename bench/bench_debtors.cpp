// Speed of the debtors list on a generated register of 100,000 students and 1,000,000
// payments: the statement's rows read raw from the engine without decoding (the reference),
// the first screen and the whole list as the program reads them, and the window's reload.
//
// Usage: bench_debtors [folder] [--runs N] [--regenerate] [--show-sql]
// The database is kept in folder (default /tmp/selvora-bench-debtors) and made when missing.

#include "BenchFixture.h"
#include "data/BalanceQuery.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "dialogs/TfrmDebtors.h"
#include "dialogs/TfrmDebtorsModel.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Database.h"
#include "platform/core/FbClient.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Builds a large register once, then times several ways of reading debtor balances, each run
// `runs` times, for two filters. `generate` writes and commits the whole register through
// `BenchFixture` before `TmdData` opens its own connection, so every later reading sees the data.
// `measure` calls a row-returning callable repeatedly and collects wall and processor times.
// `report` prints min, median and max of those times with the row count of the last run. The
// debtors window is built only after both filter passes, on the same connection and transaction as
// the raw statements.
constexpr int kStudents = 100000;
// Payment IDs come from (i - 1) * 10 + k + 1, so student 1 owns IDs 1..10 and the last student
// ends at 1,000,000, with no gaps or overlaps.
constexpr int kPaysPerStudent = 10;
// The first-screen case stops after this many decoded rows, or sooner at the end of the cursor.
constexpr int kScreenRows = 30;
// Every balance is taken on this date: it is bound as ON_DATE and also set in the window's date
// edit, so all cases see the same debts.
const QDate kOn(2026, 12, 13);

struct Options
{
    QString folder = QStringLiteral("/tmp/selvora-bench-debtors");
    int runs = 7;
    bool regenerate = false;
    bool showSql = false;
};

Options parseOptions(const QStringList& args)
{
    Options o;
    // Any argument that is not a known flag becomes the folder, and the last such argument wins; a
    // trailing "--runs" with no value is taken as the folder, and a zero or non-numeric count is
    // raised to 1.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            o.runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--regenerate"))
            o.regenerate = true;
        else if (args[i] == QLatin1String("--show-sql"))
            o.showSql = true;
        else
            o.folder = args[i];
    }
    return o;
}

// Six faculties, nine countries; contracts begun 2018-2025 for five years, a fiftieth without
// a start, a tenth without a full sum; ten payments each, some skipped so that debts vary.
void generate(const QString& path)
{
    BenchFixture fixture(path);
    for (int i = 1; i <= 6; ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values (%1, 'Факультет "
                           "%1')")
                .arg(i));
    for (int i = 1; i <= 9; ++i)
        fixture.exec(
            QStringLiteral("insert into TBL_COUNTRIES (ID, NAME_COUNTRY) values (%1, 'Страна %1')")
                .arg(i));
    QElapsedTimer t;
    t.start();
    // Worked case i = 1: dfrom is 2018-09-01 plus 1 year minus 1 day, that is 2019-08-31, and
    // yearsum is 2500, giving a full sum of 12500. Payment k is dated k * 110 + i mod 30 days
    // after dfrom. Its study part is 0 when (i + k) mod 4 = 0 and otherwise half of yearsum. Its
    // living part is 300 only when k mod 3 = 0.
    fixture.exec(QStringLiteral(R"SQL(execute block as
declare i integer = 1;
declare k integer;
declare dfrom date;
declare yearsum numeric(15,2);
begin
  while (i <= %1) do
  begin
    dfrom = dateadd(-mod(i, 40) day to dateadd(mod(i, 8) year to date '2018-09-01'));
    yearsum = 2000 + mod(i, 9) * 500;
    insert into TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID,
      COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DATA_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR,
      FULL_SUM_DOGOVOR)
    values (:i, 'Фамилия' || mod(:i * 7919, 100000), 'Имя' || mod(:i, 300),
      'Отчество' || mod(:i, 200), 1 + mod(:i, 6), 1 + mod(:i * 7, 9),
      iif(mod(:i, 17) = 0, null, 1 + mod(:i, 5)), 'Д-' || :i, :dfrom,
      iif(mod(:i, 50) = 0, null, :dfrom), dateadd(5 year to :dfrom) - 60, :yearsum,
      iif(mod(:i, 10) = 0, null, :yearsum * 5));
    k = 0;
    while (k < %2) do
    begin
      insert into TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID)
      values ((:i - 1) * %2 + :k + 1, :i, dateadd(:k * 110 + mod(:i, 30) day to :dfrom),
        iif(mod(:i + :k, 4) = 0, 0, :yearsum / 2), iif(mod(:k, 3) = 0, 300, 0),
        70 + mod(:i + :k, 30), 0);
      k = k + 1;
    end
    i = i + 1;
  end
end)SQL")
                     .arg(kStudents)
                     .arg(kPaysPerStudent));
    // The generators are moved to the highest ID inserted above, so IDs the program generates
    // later start past these rows.
    fixture.exec(QStringLiteral("set generator GEN_TBL_STUDENTS_ID to %1").arg(kStudents));
    fixture.exec(
        QStringLiteral("set generator GEN_TBL_PAYS_ID to %1").arg(kStudents * kPaysPerStudent));
    // Each payment left a delta row of the kept sums; the program folds them now and then.
    fixture.exec(QStringLiteral("execute procedure P_PAY_SUMS_FOLD"));
    // This commit must come before main connects through TmdData, or that connection would not see
    // the register.
    fixture.tr.commit();
    std::printf("generated %d students, %d payments in %.1f s\n", kStudents,
                kStudents * kPaysPerStudent, double(t.elapsed()) / 1000.0);
}

struct Figures
{
    std::vector<double> ms;
    std::vector<double> cpuMs; // the process's processor time: the engine runs in it
    // Holds only the last run's count; every run overwrites it.
    int rows = 0;
};

// Figures is taken by value so sorting leaves the caller's copy alone. The median is the element
// at size / 2, which is index 3 for seven runs. It relies on runs being at least 1, which
// parseOptions keeps.
void report(const char* what, Figures f)
{
    std::sort(f.ms.begin(), f.ms.end());
    std::sort(f.cpuMs.begin(), f.cpuMs.end());
    std::printf("%-42s rows %6d  wall min %7.1f med %7.1f max %7.1f  cpu min %7.1f med %7.1f "
                "ms\n",
                what, f.rows, f.ms.front(), f.ms[f.ms.size() / 2], f.ms.back(), f.cpuMs.front(),
                f.cpuMs[f.cpuMs.size() / 2]);
}

Figures measure(int runs, const std::function<int()>& work)
{
    Figures f;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        // std::clock counts processor time of the whole process, so work the engine does inside it
        // is included.
        const std::clock_t cpu = std::clock();
        t.start();
        f.rows = work();
        f.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        f.cpuMs.push_back(double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
    }
    return f;
}

void bindFilter(SqlStatement& st, const StudentFilter& filter)
{
    st.setParam(QStringLiteral("ON_DATE"), kOn);
    st.setParam(QStringLiteral("FACULTY_ID"), filter.faculty);
    st.setParam(QStringLiteral("COUNTRY_ID"), filter.country);
    // With no course, NO_COURSE is 1 and ID_COURSE gets AllCourses; with course 2, NO_COURSE is 0
    // and ID_COURSE is 2.
    st.setParam(QStringLiteral("NO_COURSE"), filter.course ? 0 : 1);
    st.setParam(QStringLiteral("ID_COURSE"), filter.course.value_or(StudentFilter::AllCourses));
}

} // namespace

int main(int argc, char** argv)
{
    // This must be set before QApplication is built, so the window can be made without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Unbuffered output prints each result line as soon as its case finishes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const Options o = parseOptions(app.arguments());
    if (o.showSql) {
        // --show-sql prints the statement and returns before any database is made or opened.
        std::printf("%s\n", BalanceQuery::balancesSql(true, true).toUtf8().constData());
        return 0;
    }
    QDir().mkpath(o.folder);
    const QString path = QDir(o.folder).filePath(QStringLiteral("Selvora.FDB"));
    // The database file name is fixed inside the folder; --regenerate rebuilds it even when it
    // exists.
    if (o.regenerate || !QFileInfo::exists(path))
        generate(path);

    TmdData md(o.folder);
    md.connectAndStart();
    md.openFilterLists();
    // The statement over the kept sums, and the one over the payments as before them.
    const QString sql = BalanceQuery::balancesSql(true, true);
    const QString paymentsSql = BalanceQuery::balancesSql(true, false);
    // Counts rows through fetchRaw into one reused buffer without decoding any column, which gives
    // the floor the decoded cases are compared with.
    auto rawFetch = [&](const QString& text, const StudentFilter& filter) {
        SqlStatement st;
        st.setDatabase(md.DB);
        st.setTransaction(md.Tr);
        st.setSql(text);
        bindFilter(st, filter);
        st.openCursor();
        QByteArray msg;
        int n = 0;
        while (st.fetchRaw(msg))
            ++n;
        st.close();
        return n;
    };

    // The second pass keeps every filter field at its default except faculty 3.
    StudentFilter faculty;
    faculty.faculty = 3;
    for (const auto& [name, filter] :
         {std::pair<const char*, StudentFilter>{"whole register", StudentFilter()},
          std::pair<const char*, StudentFilter>{"one faculty", faculty}}) {
        std::printf("-- %s, %d runs\n", name, o.runs);
        report("raw fetch of the statement (reference)",
               measure(o.runs, [&] { return rawFetch(sql, filter); }));
        report("raw fetch over the payments (before)",
               measure(o.runs, [&] { return rawFetch(paymentsSql, filter); }));
        // Each column of the first rows is read through value() and the result discarded, so this
        // case times decoding one screen rather than the whole result.
        report("first screen (30 rows decoded)", measure(o.runs, [&] {
                   SqlStatement st;
                   st.setDatabase(md.DB);
                   st.setTransaction(md.Tr);
                   st.setSql(sql);
                   bindFilter(st, filter);
                   st.execQuery();
                   int n = 0;
                   for (; n < kScreenRows && !st.eof(); ++n) {
                       for (int c = 0; c < st.fieldCount(); ++c)
                           st.value(c);
                       st.next();
                   }
                   st.close();
                   return n;
               }));
        // A new BalanceQuery is built on every run, and the size of its debtors list is the row
        // count.
        report("whole list (BalanceQuery::debtors)", measure(o.runs, [&] {
                   return int(BalanceQuery(md.DB, md.Tr, true).debtors(kOn, filter).size());
               }));
    }
    // The window shares md's connection, so its reload reads the same committed register as the
    // cases above.
    TfrmDebtors window(&md);
    window.edtDebtDate->setDate(kOn);
    report("window reload, grid sized (whole register)", measure(o.runs, [&] {
               window.reload();
               return window.model()->rowCount();
           }));
    return 0;
}
