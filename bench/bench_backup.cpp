// Backup and restore of the generated register (100,000 students, 1,000,000 payments) through
// the program's BackupService, each beside the engine's own gbak on the same file.
//
// Usage: bench_backup [folder] [--runs N]
// The register is the one bench_datalayer keeps in /tmp/selvora-bench (made by running it once
// when missing); it is copied to folder (default /tmp/selvora-bench-backup) and used from there.

#include "db/DatabaseCreator.h"
#include "platform/core/BackupService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Only read: it is copied once into the folder and never written by this bench.
const QString kSource = QStringLiteral("/tmp/selvora-bench/Selvora.FDB");

double seconds(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

// Middle of the sorted times, or the mean of the two middle ones: {3, 1, 2} gives 2, {4, 1, 3, 2}
// gives 2.5. It is always called with at least one time, since runs is at least 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs gbak as the ISC_USER user (SYSDBA when unset) and waits without a time limit. A failure
// prints its merged output and ends the whole bench with exit code 1, so no figure rests on a
// failed step.
void gbak(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gbak"),
            QStringList{QStringLiteral("-user"),
                        qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"))}
                << args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "gbak %s failed: %s\n", qPrintable(args.join(QLatin1Char(' '))),
                     p.readAll().constData());
        std::exit(1);
    }
}

// Compares medians: with ours at 12 s and gbak at 10 s the ratio is 1.20x, which still meets the
// goal; 12.1 s would not.
void report(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs)
{
    const double o = median(ours);
    const double g = median(theirs);
    std::printf("%-8s ours %6.2f s (%.2f..%.2f)  gbak %6.2f s (%.2f..%.2f)  ratio %.2fx  %s\n",
                what, o, *std::min_element(ours.begin(), ours.end()),
                *std::max_element(ours.begin(), ours.end()), g,
                *std::min_element(theirs.begin(), theirs.end()),
                *std::max_element(theirs.begin(), theirs.end()), o / g,
                o <= 1.2 * g ? "ok (goal <= 1.2x)" : "over the goal of 1.2x");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder = QStringLiteral("/tmp/selvora-bench-backup");
    int runs = 3;
    const QStringList args = app.arguments();
    // Any argument other than --runs and its value is taken as the folder; the last one wins.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else
            folder = args[i];
    }
    // Without gbak there is nothing to compare with, so the bench stops before any copy or backup.
    if (QStandardPaths::findExecutable(QStringLiteral("gbak")).isEmpty()) {
        std::fprintf(stderr, "gbak (firebird3.0-utils) is needed\n");
        return 1;
    }
    if (!QFileInfo::exists(kSource)) {
        std::printf("generating the register with bench_datalayer ...\n");
        // Its exit status is not looked at; if the register is still missing, the copy below
        // reports it.
        QProcess::execute(
            QDir(app.applicationDirPath()).filePath(QStringLiteral("bench_datalayer")),
            {QStringLiteral("--runs"), QStringLiteral("1")});
    }
    QDir().mkpath(folder);
    const QDir dir(folder);
    const QString db = dir.filePath(QStringLiteral("Selvora.FDB"));
    // The copy is made only when absent, so later runs of the bench reuse it.
    if (!QFileInfo::exists(db) && !QFile::copy(kSource, db)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(kSource), qPrintable(db));
        return 1;
    }
    const QString ours = dir.filePath(QStringLiteral("ours.fbk"));
    const QString theirs = dir.filePath(QStringLiteral("gbak.fbk"));
    const QString oursDb = dir.filePath(QStringLiteral("ours-restored.fdb"));
    const QString theirsDb = dir.filePath(QStringLiteral("gbak-restored.fdb"));
    // One service with the program's default connection parameters serves all runs.
    const BackupService service(DatabaseCreator::defaultParams());

    std::printf("database %s, %.0f MB; %d runs each, turns alternating\n", qPrintable(db),
                double(QFileInfo(db).size()) / 1e6, runs);
    std::vector<double> backupOurs, backupGbak, restoreOurs, restoreGbak;
    for (int run = 0; run < runs; ++run) {
        const auto oursBackup = [&] {
            QFile::remove(ours);
            backupOurs.push_back(seconds([&] { service.backup(db, ours); }));
        };
        const auto gbakBackup = [&] {
            QFile::remove(theirs);
            backupGbak.push_back(seconds([&] { gbak({QStringLiteral("-b"), db, theirs}); }));
        };
        const auto oursRestore = [&] {
            QFile::remove(oursDb);
            // Each restore reads the backup the other tool made in this run: ours restores gbak's
            // file, and gbak restores ours.
            restoreOurs.push_back(seconds([&] { service.restore(theirs, oursDb); }));
        };
        const auto gbakRestore = [&] {
            QFile::remove(theirsDb);
            restoreGbak.push_back(seconds([&] { gbak({QStringLiteral("-c"), ours, theirsDb}); }));
        };
        // Even runs put ours first and odd runs put gbak first, so a cache warmed by the first
        // turn favours neither side over the runs. The backups always come before the restores
        // that read them.
        if (run % 2 == 0) {
            oursBackup();
            gbakBackup();
            oursRestore();
            gbakRestore();
        } else {
            gbakBackup();
            oursBackup();
            gbakRestore();
            oursRestore();
        }
        std::printf("run %d: backup %.2f / %.2f s, restore %.2f / %.2f s\n", run + 1,
                    backupOurs.back(), backupGbak.back(), restoreOurs.back(), restoreGbak.back());
        std::fflush(stdout);
    }
    // These are the sizes of the files written in the last run.
    std::printf("backup file: ours %.1f MB, gbak %.1f MB\n", double(QFileInfo(ours).size()) / 1e6,
                double(QFileInfo(theirs).size()) / 1e6);
    report("backup", backupOurs, backupGbak);
    report("restore", restoreOurs, restoreGbak);
    // The copied register stays for the next run of the bench.
    for (const QString& f : {ours, theirs, oursDb, theirsDb})
        QFile::remove(f);
    return 0;
}
