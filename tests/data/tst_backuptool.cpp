/*
 * Runs the backup tool as a separate process, whose path comes from SELVORA_BACKUP_TOOL, against a
 * shared test database. One test runs backup, verify and restore in turn. Data-driven failure
 * cases each prepare a bad target: an existing database, a missing, immutable or tiny folder, a
 * cut backup, or an unknown command. They then check the exit code, the error text and that the
 * target folder gained nothing. Cases needing root or local files skip themselves.
 */
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// One run's exit code and its decoded standard output and error.
struct Run
{
    // Stays -1 when the tool did not finish normally, so that case fails any exit code comparison.
    int exitCode = -1;
    QString out;
    QString err;
};

Run tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(SELVORA_BACKUP_TOOL), args);
    Run r;
    // Waits up to two minutes; on a timeout or crash the outputs stay empty.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool system_(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // True only when the program finished normally within 30 seconds with exit code 0.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The files in folder; the engine's lock folder beside a database is no leftover.
QStringList entries(const QString& folder)
{
    // Directories are not listed, so the engine's lock folder never shows up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// selvora-backup as a scheduled job runs it: exit codes, the user's messages, nothing
// half-made left behind.
class TstBackupTool : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void backupRestoreVerify();
    void failure_data();
    void failure();

  private:
    std::unique_ptr<TestDb> m_db;
};

void TstBackupTool::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    QVERIFY(m_db->isValid());
}

void TstBackupTool::backupRestoreVerify()
{
    // With a server configured, the database is not a local file, so a restore to a local file is
    // not run here.
    if (!TestDb::server().isEmpty())
        QSKIP("restores to files here");
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("job.fbk"));
    Run r = tool({QStringLiteral("backup"), m_db->path(), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("Резервная копия сохранена")));
    r = tool({QStringLiteral("verify"), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("в порядке")));
    const QString restored = QDir(dir.path()).filePath(QStringLiteral("new.fdb"));
    r = tool({QStringLiteral("restore"), file, restored});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(restored).size() > 0);
    // Only the backup and the restored file remain: nothing temporary is left in the folder.
    QCOMPARE(entries(dir.path()),
             (QStringList{QStringLiteral("job.fbk"), QStringLiteral("new.fdb")}));
}

void TstBackupTool::failure_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("restore over an existing database")
        << QStringLiteral("restore") << QStringLiteral("exists") << 1
        << QStringLiteral("уже существует");
    QTest::newRow("backup into a missing folder")
        << QStringLiteral("backup") << QStringLiteral("missing") << 1 << QStringLiteral("Папки");
    QTest::newRow("backup into a locked folder")
        << QStringLiteral("backup") << QStringLiteral("locked") << 1 << QStringLiteral("Нет прав");
    QTest::newRow("backup onto a full disk")
        << QStringLiteral("backup") << QStringLiteral("full") << 1 << QStringLiteral("места");
    QTest::newRow("verify a cut backup")
        << QStringLiteral("verify") << QStringLiteral("cut") << 1 << QStringLiteral("проверку");
    QTest::newRow("unknown command")
        << QStringLiteral("copy") << QString() << 2 << QStringLiteral("Использование");
}

void TstBackupTool::failure()
{
    QFETCH(QString, command);
    QFETCH(QString, place);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString good = QDir(dir.path()).filePath(QStringLiteral("good.fbk"));
    // Every row first makes a good backup, used by restore as its source and by verify as the file
    // to cut.
    QCOMPARE(tool({QStringLiteral("backup"), m_db->path(), good}).exitCode, 0);
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("target"));
    bool locked = false;
    bool mounted = false;
    if (place == QLatin1String("locked")) {
        QDir().mkpath(folder);
        if (::geteuid() != 0)
            QSKIP("chattr needs root; an ordinary account is covered by the service's test");
        // An immutable folder refuses new files even to root.
        locked = system_(QStringLiteral("chattr"), {QStringLiteral("+i"), folder});
        if (!locked)
            QSKIP("chattr +i does not work here");
    } else if (place == QLatin1String("full")) {
        QDir().mkpath(folder);
        // A 16 KiB file system is too small to hold the backup.
        mounted = ::geteuid() == 0 &&
                  system_(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=16k"), QStringLiteral("tmpfs"), folder});
        if (!mounted)
            QSKIP("no small file system can be mounted here (needs root)");
    } else if (place != QLatin1String("missing")) {
        QDir().mkpath(folder);
    }
    QStringList args{command};
    if (command == QLatin1String("restore")) {
        // With a server, the existing target for restore is the test database itself.
        if (!TestDb::server().isEmpty())
            args << good << m_db->path();
        else {
            QFile existing(QDir(folder).filePath(QStringLiteral("x.fdb")));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("keep me");
            args << good << existing.fileName();
        }
    } else if (command == QLatin1String("backup")) {
        args << m_db->path() << QDir(folder).filePath(QStringLiteral("x.fbk"));
    } else if (command == QLatin1String("verify")) {
        // Halved in size, so the backup ends partway through.
        QVERIFY(QFile::resize(good, QFileInfo(good).size() / 2));
        args << good;
    }
    const Run r = tool(args);
    // Listed while still mounted; after unmounting, the path would show the directory underneath
    // instead.
    const QStringList left = QFileInfo(folder).isDir() ? entries(folder) : QStringList();
    // Undone before any check, because a failed comparison returns at once and would leave the
    // folder immutable or mounted.
    if (locked)
        system_(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    if (mounted)
        system_(QStringLiteral("umount"), {folder});
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    if (command == QLatin1String("restore") && TestDb::server().isEmpty()) {
        // A refused restore leaves the existing file as it was, contents included.
        QCOMPARE(left, QStringList{QStringLiteral("x.fdb")});
        QFile kept(QDir(folder).filePath(QStringLiteral("x.fdb")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    } else {
        QCOMPARE(left, QStringList());
    }
}

QTEST_GUILESS_MAIN(TstBackupTool)
#include "tst_backuptool.moc"
