// Cost of the change log's triggers: 10,000 payments inserted with the program's own insert
// statement, once in one transaction and once committed one by one as the payment dialog saves
// them, with the log's trigger on TBL_PAYS active and inactive on the same file.
//
// Usage: bench_audit [file] [--runs N] [--rows N] [--forced-rows N]
// The database is made afresh (default /tmp/selvora-bench-audit.fdb), without forced writes
// like the other benches' databases; a last case commits payments one by one with forced
// writes on, as the delivered database has them (--forced-rows payments, 0 to skip).

#include "BenchFixture.h"
#include "data/Statements.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double seconds(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Inserts rows payments of student 1; one transaction for all, or one per payment.
void insertPayments(BenchFixture& f, int rows, bool onePerPayment)
{
    Transaction tr;
    tr.setDatabase(&f.db);
    tr.setParams(
        {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"), QStringLiteral("concurrency")});
    SqlStatement st;
    st.setDatabase(&f.db);
    st.setTransaction(&tr);
    st.setSql(QString::fromUtf8(Statements::kSQLPaysInsert));
    const QDate day(2026, 3, 5);
    for (int i = 0; i < rows; ++i) {
        tr.startIfNeeded();
        st.setParam(QStringLiteral("ID"), QVariant());
        st.setParam(QStringLiteral("STUDENT_ID"), 1);
        st.setParam(QStringLiteral("DATA_PAY"), day.addDays(i % 300));
        st.setParam(QStringLiteral("STUDY_PAY"), 1000.0 + i % 97);
        st.setParam(QStringLiteral("LIVE_PAY"), i % 3 ? QVariant(150.5) : QVariant());
        st.setParam(QStringLiteral("KURS_BY_DAY"), 92.1234);
        st.setParam(QStringLiteral("PAY_FROM_ID"), 1 + i % 3);
        st.execQuery();
        st.close();
        if (onePerPayment)
            tr.commit();
    }
    if (tr.active())
        tr.commit();
}

void setTrigger(BenchFixture& f, bool active)
{
    f.exec(QStringLiteral("ALTER TRIGGER TBL_PAYS_AUDIT %1")
               .arg(active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
}

void report(const char* what, const std::vector<double>& on, const std::vector<double>& off,
            int rows)
{
    const double a = median(on);
    const double b = median(off);
    std::printf("%-24s active %7.3f s (%.3f..%.3f, %.1f us/row)  inactive %7.3f s (%.3f..%.3f, "
                "%.1f us/row)  %+.1f %%  %s\n",
                what, a, *std::min_element(on.begin(), on.end()),
                *std::max_element(on.begin(), on.end()), a / rows * 1e6, b,
                *std::min_element(off.begin(), off.end()),
                *std::max_element(off.begin(), off.end()), b / rows * 1e6, (a / b - 1) * 100,
                a <= 1.1 * b ? "ok (goal <= +10 %)" : "over the goal of +10 %");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString path = QStringLiteral("/tmp/selvora-bench-audit.fdb");
    int runs = 5;
    int rows = 10000;
    int fwRows = 2000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--forced-rows") && i + 1 < args.size())
            fwRows = std::max(0, args[++i].toInt());
        else
            path = args[i];
    }
    BenchFixture f(path);
    f.exec(QStringLiteral("INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Касса')"));
    f.exec(QStringLiteral("INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT) VALUES "
                          "(1, 'Иванов', 'Иван')"));
    f.tr.commit();

    std::printf("%s: %d payments per run, %d runs, active and inactive in alternating order\n",
                qPrintable(path), rows, runs);
    // Warm: each case once untimed, so the caches and the file's size are settled.
    for (bool one : {false, true}) {
        for (bool active : {true, false}) {
            f.tr.start();
            setTrigger(f, active);
            f.tr.commit();
            insertPayments(f, rows, one);
        }
    }
    const auto measure = [&](const char* what, bool one) {
        std::vector<double> on, off;
        for (int run = 0; run < runs; ++run) {
            for (bool active :
                 run % 2 ? std::vector<bool>{false, true} : std::vector<bool>{true, false}) {
                f.tr.start();
                setTrigger(f, active);
                f.tr.commit();
                (active ? on : off).push_back(seconds([&] { insertPayments(f, rows, one); }));
            }
            std::printf("  %s, run %d: active %.3f s, inactive %.3f s\n", what, run + 1, on.back(),
                        off.back());
            std::fflush(stdout);
        }
        report(what, on, off, rows);
    };
    measure("in one transaction", false);
    measure("committed one by one", true);
    if (fwRows > 0) {
        // The delivered database writes each commit through to the disk.
        Database forced;
        forced.setDatabaseName(path);
        forced.setParams(DatabaseCreator::defaultParams() << QStringLiteral("force_write=1"));
        forced.connect();
        forced.disconnect();
        rows = fwRows;
        measure("one by one, forced writes", true);
    }
    f.tr.start();
    setTrigger(f, true);
    f.tr.commit();
    f.db.disconnect();
    QFile::remove(path);
    return 0;
}
