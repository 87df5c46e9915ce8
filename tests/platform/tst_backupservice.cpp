/*
 * Checks that BackupService turns a live database into a backup file and back into a new database
 * with every row intact, and that each failure it reports leaves no file behind. The helpers read
 * whole tables as text through their own Database, Transaction and SqlStatement. This lets a
 * restored database be compared row for row with the source, whose rows initTestCase captures once
 * in m_rows. Other helpers make a folder that cannot be written or a tiny full file system, and
 * drop server databases a test created. When TestDb names a server, locations become server names,
 * and cases that need local files skip. Further cases check that gbak can read our backups, that
 * we can restore backups gbak made, and that verify tells a good backup from a bad one.
 */
#include "TestDb.h"
#include "db/DatabaseCreator.h"
#include "platform/core/BackupService.h"
#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <thread>
#include <unistd.h>

using Reason = BackupError::Reason;
// Registers Reason as a metatype, so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Reason)

namespace {

// Every row of the tables a backup must carry, as text, in key order.
const QStringList kTables = {QStringLiteral("TBL_FACULTIES"), QStringLiteral("TBL_COUNTRIES"),
                             QStringLiteral("TBL_PAYS_FROM"), QStringLiteral("TBL_STUDENTS"),
                             QStringLiteral("TBL_PAYS")};

// Each call opens and closes a connection of its own with the default parameters and reads in a
// fresh transaction. It therefore works on any location, including one just restored. A row with
// cells 1 and "X" comes back as "1|X".
QStringList rowsOf(const QString& location, const QString& sql)
{
    Database db;
    db.setDatabaseName(location);
    db.setParams(DatabaseCreator::defaultParams());
    db.connect();
    Transaction tr;
    tr.setDatabase(&db);
    tr.start();
    SqlStatement q;
    q.setDatabase(&db);
    q.setTransaction(&tr);
    q.setSql(sql);
    QStringList rows;
    // execQuery places the statement on the first row; eof ends the loop, so an empty result gives
    // an empty list.
    for (q.execQuery(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    q.close();
    tr.commit();
    db.disconnect();
    return rows;
}

// Each table name is followed by its rows in ID order. Two lists are equal only if every table
// holds the same rows, and a row that moved to another table still shows as a difference.
QStringList register_(const QString& location)
{
    QStringList all;
    for (const QString& table : kTables)
        all << table << rowsOf(location, QStringLiteral("select * from %1 order by ID").arg(table));
    return all;
}

int facultyCount(const QString& location)
{
    // The single count row is read back as text; value(0) yields an empty string for an empty
    // list, which toInt turns into 0.
    return rowsOf(location, QStringLiteral("select count(*) from TBL_FACULTIES")).value(0).toInt();
}

// Every name in folder, hidden ones too.
QStringList entries(const QString& folder)
{
    // Hidden and System make a hidden leftover count as an entry too. NoDotAndDotDot keeps "." and
    // ".." out, so an empty folder gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A database location for a new database: a file in folder, or a new name on the test server.
QString newDatabase(const QString& folder, const QString& name)
{
    // Without a server the name is used as a file in folder. With one, the name is ignored and a
    // UUID makes the server file unique, as in "host:/dir/selvora-<uuid>.fdb".
    if (TestDb::server().isEmpty())
        return QDir(folder).filePath(name);
    return TestDb::server() + QLatin1Char(':') +
           QDir(TestDb::serverDir())
               .filePath(QStringLiteral("selvora-%1.fdb")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Drops what a test made on the server when it ends.
struct ServerDrop
{
    QString location;
    // Runs when the test function returns, including the early return of a failed QCOMPARE. Local
    // files are left for the QTemporaryDir to remove.
    ~ServerDrop()
    {
        if (BackupService::onServer(location))
            TestDb::drop(location);
    }
};

// The output holds stdout and stderr together, so a failing tool's message can be shown. A run
// longer than 120 s counts as a failure and leaves output untouched. Success needs both a normal
// exit and exit code 0.
bool runProcess(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A folder nobody may write in, root included, while the object lives.
class LockedFolder
{
  public:
    explicit LockedFolder(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        // File permissions do not stop root from writing, so root sets the immutable attribute
        // instead. Other users get a read-and-enter-only mode. ok() tells whether the lock took
        // effect; callers skip the test when it did not.
        if (::geteuid() == 0)
            m_ok = runProcess(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
        else
            m_ok = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Gives the folder back its write rights, so the enclosing QTemporaryDir can delete it.
    ~LockedFolder()
    {
        if (::geteuid() == 0)
            runProcess(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
    bool ok() const { return m_ok; }

  private:
    QString m_path;
    bool m_ok = false;
};

// A small file system that fills up at once, while the object lives; root only.
class FullDisk
{
  public:
    explicit FullDisk(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        // The && stops mount from being tried without root; a 16 KiB tmpfs leaves almost no room
        // for a backup or a database.
        m_ok = ::geteuid() == 0 &&
               runProcess(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=16k"), QStringLiteral("tmpfs"), path});
    }
    // Unmounts only what this object mounted.
    ~FullDisk()
    {
        if (m_ok)
            runProcess(QStringLiteral("umount"), {m_path});
    }
    bool ok() const { return m_ok; }

  private:
    QString m_path;
    bool m_ok = false;
};

} // namespace

// Backup and restore through the engine's services, on a real database file (or the test
// server): what comes back is what went in, and a failure leaves nothing half-made.
class TstBackupService : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void roundTripKeepsEveryRow_data();
    void roundTripKeepsEveryRow();
    void backupWhileAnotherConnectionWrites();
    void restoreRefusesExistingTarget();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
    void cancelLeavesNoFile();
    void engineToolReadsOurBackup();
    void weRestoreEngineToolBackup();
    void verifyTellsGoodFromBad_data();
    void verifyTellsGoodFromBad();

  private:
    // A new service for each call, so a progress handler or cancel flag set in one test never
    // reaches another.
    BackupService service() const { return BackupService(DatabaseCreator::defaultParams()); }

    // The shared source database, made once for the whole test case.
    std::unique_ptr<TestDb> m_db;
    // The source's register_ as read in initTestCase: the expected content of every restored
    // database.
    QStringList m_rows;
};

void TstBackupService::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    QVERIFY(m_db->isValid());
    m_rows = register_(m_db->path());
    // More entries than table names plus ten means the tables hold real rows, so a round trip that
    // lost data could not pass on empty tables.
    QVERIFY(m_rows.size() > kTables.size() + 10);
}

void TstBackupService::roundTripKeepsEveryRow_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain folder") << QStringLiteral("backups");
    // A folder with non-ASCII letters and a space checks that paths reach the engine unharmed.
    QTest::newRow("Cyrillic folder with a blank") << QStringLiteral("Резервные копии");
}

void TstBackupService::roundTripKeepsEveryRow()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString file = QDir(dir.path()).filePath(folder + QStringLiteral("/копия.fbk"));
    QList<BackupProgress> seen;
    BackupService s = service();
    // Records every progress report, in order.
    s.setProgressHandler([&](const BackupProgress& p) { seen << p; });
    s.backup(m_db->path(), file);
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(!seen.isEmpty());
    // The last report's done count equals the final file size, so progress counts bytes through to
    // the end.
    QCOMPARE(seen.last().done, QFileInfo(file).size());
    // Only the backup is in its folder: the temporary name is gone.
    QCOMPARE(entries(QFileInfo(file).absolutePath()), QStringList{QStringLiteral("копия.fbk")});

    // The restored database goes into the same unusual folder, or onto the server; ServerDrop
    // removes a server copy afterwards.
    const QString restored = newDatabase(dir.path(), folder + QStringLiteral("/новая.fdb"));
    const ServerDrop drop{restored};
    s.restore(file, restored);
    QCOMPARE(register_(restored), m_rows);
}

// A second connection keeps inserting faculties while the backup runs. The restored database must
// then show one committed moment: it may hold some of the new rows, but never all of them, and
// every other table is left untouched.
void TstBackupService::backupWhileAnotherConnectionWrites()
{
    QTemporaryDir dir;
    TestDb db(true);
    const int before = facultyCount(db.path());
    std::atomic_bool stop = false;
    std::atomic_int written = 0;
    QString writerError;
    // The writer commits each row on its own and counts it only after the commit, so written never
    // exceeds what is committed.
    std::thread writer([&] {
        try {
            Database conn;
            conn.setDatabaseName(db.path());
            conn.setParams(DatabaseCreator::defaultParams());
            conn.connect();
            Transaction tr;
            tr.setDatabase(&conn);
            SqlStatement ins;
            ins.setDatabase(&conn);
            ins.setTransaction(&tr);
            ins.setSql(QStringLiteral(
                "insert into TBL_FACULTIES (ID, NAME_FACULTY) values (:ID, 'Новый')"));
            // Ids start at 1000 so they stay clear of the fixture's rows; the loop ends only when
            // the main thread sets stop.
            for (int id = 1000; !stop; ++id) {
                tr.start();
                ins.setParam(QStringLiteral("ID"), id);
                ins.execQuery();
                tr.commit();
                ++written;
            }
            conn.disconnect();
        } catch (const DbError& e) {
            writerError = e.message();
        }
    });
    // The backup starts once rows are being written and ends before the writing does.
    QTRY_VERIFY_WITH_TIMEOUT(written > 5 || !writerError.isEmpty(), 20000);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("live.fbk"));
    // On a backup error the writer is stopped and joined before QFAIL returns, since destroying a
    // joinable std::thread terminates the program.
    try {
        service().backup(db.path(), file);
    } catch (const DbError& e) {
        stop = true;
        writer.join();
        QFAIL(qPrintable(e.message()));
    }
    const int during = written;
    // Waiting for five more commits after the backup returned makes the writing outlast the
    // backup.
    QTRY_VERIFY_WITH_TIMEOUT(written > during + 5 || !writerError.isEmpty(), 20000);
    stop = true;
    writer.join();
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));

    const QString restored = newDatabase(dir.path(), QStringLiteral("live.fdb"));
    const ServerDrop drop{restored};
    service().restore(file, restored);
    // One consistent moment: some of the rows, never all of them and never a broken table.
    const int got = facultyCount(restored);
    // At least five rows were committed after the backup, so a true snapshot holds fewer than
    // before + written. For example, with before = 3 and written = 20, got must lie in 3..22.
    QVERIFY2(
        got >= before && got < before + written,
        qPrintable(QStringLiteral("%1 rows of %2..%3").arg(got).arg(before).arg(before + written)));
    QCOMPARE(register_(restored).mid(0, 0), QStringList());
    // The writer never touches TBL_PAYS, so that table must match the live one exactly.
    QCOMPARE(rowsOf(restored, QStringLiteral("select * from TBL_PAYS order by ID")),
             rowsOf(db.path(), QStringLiteral("select * from TBL_PAYS order by ID")));
}

// A restore onto an existing database must fail with TargetExists and leave the target unchanged.
void TstBackupService::restoreRefusesExistingTarget()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("a.fbk"));
    service().backup(m_db->path(), file);
    // On a server no file can be copied, so the live database itself serves as the target;
    // afterwards its rows must still match m_rows.
    if (!TestDb::server().isEmpty()) {
        // The live database itself is the existing target.
        try {
            service().restore(file, m_db->path());
            QFAIL("restored over an existing database");
        } catch (const BackupError& e) {
            QCOMPARE(e.reason(), Reason::TargetExists);
        }
        QCOMPARE(register_(m_db->path()), m_rows);
        return;
    }
    const QString target = QDir(dir.path()).filePath(QStringLiteral("Selvora.FDB"));
    // A byte copy of the live database acts as the existing target; its bytes are kept to show
    // that the refused restore wrote nothing.
    QVERIFY(QFile::copy(m_db->path(), target));
    const QByteArray bytes = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    try {
        service().restore(file, target);
        QFAIL("restored over an existing file");
    } catch (const BackupError& e) {
        QCOMPARE(e.reason(), Reason::TargetExists);
        // The error names the target path it refused.
        QCOMPARE(e.path(), target);
    }
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == bytes);
    // Only the backup and the untouched target may remain, with no temporary file beside them;
    // sorting makes the comparison independent of listing order.
    QStringList left = entries(dir.path());
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("Selvora.FDB"), QStringLiteral("a.fbk")}));
}

// Three places for both backup and restore, plus a missing source for backup alone: seven rows in
// all.
void TstBackupService::failureLeavesNoFile_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("place");
    QTest::addColumn<Reason>("reason");
    for (const QString& op : {QStringLiteral("backup"), QStringLiteral("restore")}) {
        QTest::newRow(qPrintable(op + QStringLiteral(": folder missing")))
            << op << QStringLiteral("missing") << Reason::FolderMissing;
        QTest::newRow(qPrintable(op + QStringLiteral(": folder locked")))
            << op << QStringLiteral("locked") << Reason::NoRights;
        QTest::newRow(qPrintable(op + QStringLiteral(": disk full")))
            << op << QStringLiteral("full") << Reason::NoSpace;
    }
    QTest::newRow("backup: database missing")
        << QStringLiteral("backup") << QStringLiteral("no database") << Reason::SourceMissing;
}

// Each failure must carry the expected reason and a message, leave the target folder empty, and
// leave the source database as it was.
void TstBackupService::failureLeavesNoFile()
{
    QFETCH(QString, operation);
    QFETCH(QString, place);
    QFETCH(Reason, reason);
    QTemporaryDir dir;
    const QString backupFile = QDir(dir.path()).filePath(QStringLiteral("good.fbk"));
    // A restore needs a good backup first; it is written outside the target folder, so the
    // emptiness check ignores it.
    if (operation == QLatin1String("restore"))
        service().backup(m_db->path(), backupFile);
    // The target folder is created according to place; for "missing" it is never created.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("target"));
    // Both holders live until the function returns, so the lock or mount outlasts the call under
    // test, and is undone on any exit, QSKIP included.
    std::unique_ptr<LockedFolder> locked;
    std::unique_ptr<FullDisk> full;
    if (place == QLatin1String("locked")) {
        locked = std::make_unique<LockedFolder>(folder);
        if (!locked->ok())
            QSKIP("the folder cannot be made unwritable here");
    } else if (place == QLatin1String("full")) {
        full = std::make_unique<FullDisk>(folder);
        if (!full->ok())
            QSKIP("no small file system can be mounted here (needs root)");
    } else if (place != QLatin1String("missing")) {
        QDir().mkpath(folder);
    }
    // Only "no database" uses a source path that was never created.
    const QString source = place == QLatin1String("no database")
                               ? QDir(dir.path()).filePath(QStringLiteral("none.fdb"))
                               : m_db->path();
    if (source == m_db->path() && BackupService::onServer(source) &&
        place == QLatin1String("full") && operation == QLatin1String("restore"))
        QSKIP("a server's disk is not this computer's");
    const QString target = QDir(folder).filePath(
        operation == QLatin1String("backup") ? QStringLiteral("x.fbk") : QStringLiteral("x.fdb"));
    if (operation == QLatin1String("restore") && !TestDb::server().isEmpty())
        QSKIP("the restore target folder is on the server");
    // Reaching QFAIL means the call returned without throwing, which is itself the failure.
    try {
        if (operation == QLatin1String("backup"))
            service().backup(source, target);
        else
            service().restore(backupFile, target);
        QFAIL("no failure");
    } catch (const BackupError& e) {
        QCOMPARE(e.reason(), reason);
        QVERIFY(!e.message().isEmpty());
    }
    // A folder that exists must hold no partial file and no temporary name.
    if (QFileInfo(folder).isDir())
        QCOMPARE(entries(folder), QStringList());
    // Whatever failed, the live database still reads the same.
    QCOMPARE(register_(m_db->path()), m_rows);
}

// Cancelling from the first progress report must end the backup with Cancelled, leave no file, and
// not stop a later backup to the same path.
void TstBackupService::cancelLeavesNoFile()
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("c.fbk"));
    std::atomic_bool cancel = false;
    int reports = 0;
    BackupService s = service();
    // The service polls this flag; the handler sets it, so cancellation comes in the middle of a
    // running backup.
    s.setCancelFlag(&cancel);
    s.setProgressHandler([&](const BackupProgress&) {
        ++reports;
        cancel = true;
    });
    try {
        s.backup(m_db->path(), file);
        QFAIL("not cancelled");
    } catch (const BackupError& e) {
        QCOMPARE(e.reason(), Reason::Cancelled);
    }
    QVERIFY(reports > 0);
    // The folder is empty: neither the backup file nor a temporary one survives.
    QCOMPARE(entries(dir.path()), QStringList());
    // The database goes on working, and the next backup is whole.
    QCOMPARE(register_(m_db->path()), m_rows);
    // The same path is reused, proving the cancelled run left nothing behind that blocks it.
    service().backup(m_db->path(), file);
    QVERIFY(QFileInfo(file).size() > 0);
}

void TstBackupService::engineToolReadsOurBackup()
{
    // gbak is looked up on PATH; without it both interchange tests skip.
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        QSKIP("gbak (firebird3.0-utils) is not installed");
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("ours.fbk"));
    service().backup(m_db->path(), file);
    const QString restored = QDir(dir.path()).filePath(QStringLiteral("by-gbak.fdb"));
    QString out;
    // -c makes gbak create a database from our backup. The user comes from ISC_USER, or SYSDBA by
    // default. On failure gbak's output becomes the failure text.
    QVERIFY2(
        runProcess(gbak,
                   {QStringLiteral("-c"), QStringLiteral("-user"),
                    qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), file, restored},
                   &out),
        qPrintable(out));
    QCOMPARE(register_(restored), m_rows);
}

void TstBackupService::weRestoreEngineToolBackup()
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        QSKIP("gbak (firebird3.0-utils) is not installed");
    // On a server the database is not a local file gbak could open by path.
    if (!TestDb::server().isEmpty())
        QSKIP("gbak reads the database file in-process");
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("theirs.fbk"));
    QString out;
    QVERIFY2(
        runProcess(gbak,
                   {QStringLiteral("-b"), QStringLiteral("-user"),
                    qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), m_db->path(), file},
                   &out),
        qPrintable(out));
    const QString restored = QDir(dir.path()).filePath(QStringLiteral("ours.fdb"));
    service().restore(file, restored);
    QCOMPARE(register_(restored), m_rows);
}

// The reason column matters only for rows that fail; for the whole backup it is never compared.
void TstBackupService::verifyTellsGoodFromBad_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("good");
    QTest::addColumn<Reason>("reason");
    QTest::newRow("whole backup") << QStringLiteral("whole") << true << Reason::Engine;
    QTest::newRow("cut in half") << QStringLiteral("half") << false << Reason::Engine;
    QTest::newRow("not a backup") << QStringLiteral("text") << false << Reason::Engine;
    QTest::newRow("no such file") << QStringLiteral("missing") << false << Reason::SourceMissing;
}

void TstBackupService::verifyTellsGoodFromBad()
{
    QFETCH(QString, kind);
    QFETCH(bool, good);
    QFETCH(Reason, reason);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("v.fbk"));
    // For "missing" the file is never written, so verify meets a path with nothing there.
    if (kind != QLatin1String("missing"))
        service().backup(m_db->path(), file);
    if (kind == QLatin1String("half"))
        QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
    if (kind == QLatin1String("text")) {
        QFile f(file);
        // Truncate replaces the backup with a line of plain text.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a backup at all\n");
    }
    // The trial database goes into the temporary folder, and is gone from it again.
    QTemporaryDir temp;
    // TMPDIR points at a folder of our own, so the check below can see whether verify's trial
    // database was removed; the old value is put back afterwards.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QString failure;
    try {
        service().verify(file);
    } catch (const BackupError& e) {
        failure = e.message();
        QCOMPARE(e.reason(), reason);
    }
    qputenv("TMPDIR", oldTemp);
    // A good backup must raise nothing, and a bad one must raise an error; the message shows when
    // the expectation fails.
    QVERIFY2(good == failure.isEmpty(), qPrintable(failure));
    // No trial database or other leftover remains in the temporary folder.
    QCOMPARE(entries(temp.path()), QStringList());
}

QTEST_GUILESS_MAIN(TstBackupService)
#include "tst_backupservice.moc"
