// Cost of the change log's triggers: 10,000 payments inserted with the program's own insert
// statement, once in one transaction and once committed one by one as the payment dialog saves
// them, with the log's trigger on TBL_PAYS active and inactive on the same file, and with a
// trigger in its place that writes the entry without the values (the cost of an entry as such).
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

// What runs after each insert: the log's trigger, a trigger writing the entry without the
// values (what any entry costs), or nothing.
enum class Log
{
    Values,
    KeyOnly,
    Off,
};

const char* const kKeyOnly =
    "CREATE TRIGGER BENCH_PAYS_AUDIT_KEY FOR TBL_PAYS INACTIVE AFTER INSERT POSITION 32001 AS\n"
    "BEGIN\n"
    "  INSERT INTO TBL_AUDIT (ID, CHANGED_AT, USER_NAME, ROLE_NAME, CLIENT_ADDRESS, CLIENT_HOST,\n"
    "    TABLE_NAME, ROW_ID, STUDENT_ID, ACTION)\n"
    "  VALUES (NEXT VALUE FOR GEN_TBL_AUDIT_ID, CURRENT_TIMESTAMP, CURRENT_USER, CURRENT_ROLE,\n"
    "    RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'),\n"
    "    'TBL_PAYS', NEW.ID, NEW.STUDENT_ID, 'I');\n"
    "END";

void setLog(BenchFixture& f, Log log)
{
    f.tr.start();
    const auto state = [](bool on) {
        return on ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE");
    };
    f.exec(QStringLiteral("ALTER TRIGGER TBL_PAYS_AUDIT %1").arg(state(log == Log::Values)));
    f.exec(QStringLiteral("ALTER TRIGGER BENCH_PAYS_AUDIT_KEY %1").arg(state(log == Log::KeyOnly)));
    f.tr.commit();
}

double percent(const std::vector<double>& a, const std::vector<double>& b)
{
    return (median(a) / median(b) - 1) * 100;
}

void report(const char* what, const std::vector<double>& values, const std::vector<double>& key,
            const std::vector<double>& off, int rows)
{
    const auto line = [rows](const char* name, const std::vector<double>& v) {
        std::printf("    %-9s %7.3f s (%.3f..%.3f), %6.1f us/payment\n", name, median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                    median(v) / rows * 1e6);
    };
    std::printf("%s:\n", what);
    line("log", values);
    line("key only", key);
    line("no log", off);
    std::printf("    log %+.1f %% (%s), an entry without values %+.1f %%\n", percent(values, off),
                median(values) <= 1.1 * median(off) ? "ok, goal <= +10 %"
                                                    : "over the goal of +10 %",
                percent(key, off));
    std::fflush(stdout);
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
    f.exec(QString::fromLatin1(kKeyOnly));
    f.tr.commit();

    std::printf("%s: %d payments per run, %d runs, the three cases in turns\n", qPrintable(path),
                rows, runs);
    const Log all[] = {Log::Values, Log::KeyOnly, Log::Off};
    // Warm: each case once untimed, so the caches and the file's size are settled.
    for (bool one : {false, true}) {
        for (Log log : all) {
            setLog(f, log);
            insertPayments(f, rows, one);
        }
    }
    const auto measure = [&](const char* what, bool one) {
        std::vector<double> times[3];
        for (int run = 0; run < runs; ++run) {
            for (int k = 0; k < 3; ++k) {
                // Each run starts with another case, so a load change hits all alike.
                const int c = (k + run) % 3;
                setLog(f, all[c]);
                times[c].push_back(seconds([&] { insertPayments(f, rows, one); }));
            }
            std::printf("  %s, run %d: log %.3f s, key only %.3f s, no log %.3f s\n", what, run + 1,
                        times[0].back(), times[1].back(), times[2].back());
            std::fflush(stdout);
        }
        report(what, times[0], times[1], times[2], rows);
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
    f.db.disconnect();
    QFile::remove(path);
    return 0;
}
