/*
 * Checks AutoBackup, the daily backup: runIfDue takes the database path, a backups folder, how
 * many dated backups to keep and the current day. Because the day is a parameter, tests can step
 * through days without waiting. The test database is built once and shared, while each test uses
 * its own temporary folder. Results, file paths and messages are compared, and the folder listing
 * shows what was added or pruned.
 */
#include "TestDb.h"
#include "data/AutoBackup.h"
#include "data/TmdData.h"
#include "platform/core/BackupService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets data rows carry a Result value.
Q_DECLARE_METATYPE(AutoBackup::Result)

namespace {

QStringList files(const QString& dir)
{
    // Plain files only, hidden ones included, sorted by name, so listings compare in a fixed
    // order.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The backup the program makes at close: one a day, dated, the last few kept.
class TstAutoBackup : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void oneADayKeepsTheLastFew();
    void todaysBackupIsNotMadeAgain();
    void failureIsReportedNotThrown_data();
    void failureIsReportedNotThrown();
    void folderBesideTheData_data();
    void folderBesideTheData();

  private:
    std::unique_ptr<TestDb> m_db;
};

void TstAutoBackup::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    QVERIFY(m_db->isValid());
}

void TstAutoBackup::oneADayKeepsTheLastFew()
{
    QTemporaryDir dir;
    const QString backups = QDir(dir.path()).filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    // Files that are not the program's dated backups are never removed.
    for (const QString& other : {QStringLiteral("notes.txt"), QStringLiteral("Selvora-copy.fbk")}) {
        QFile f(QDir(backups).filePath(other));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QDate first(2026, 12, 28);
    // Six days in a row with three kept. Day 0 leaves only its own backup, while day 5 leaves days
    // 3, 4 and 5, because older dated files are removed.
    for (int day = 0; day < 6; ++day) {
        const QDate today = first.addDays(day);
        const AutoBackup::Outcome out = AutoBackup::runIfDue(m_db->path(), backups, 3, today);
        QCOMPARE(out.result, AutoBackup::Result::Made);
        QCOMPARE(out.file, QDir(backups).filePath(AutoBackup::fileName(today)));
        QStringList expected = {QStringLiteral("Selvora-copy.fbk"), QStringLiteral("notes.txt")};
        for (int kept = std::max(0, day - 2); kept <= day; ++kept)
            expected << AutoBackup::fileName(first.addDays(kept));
        // Sorted the same way as the listing, so the two compare in order.
        expected.sort();
        QCOMPARE(files(backups), expected);
    }
    // The name carries the day as year, month and day; the six days cross into a new year.
    QCOMPARE(AutoBackup::fileName(QDate(2027, 1, 2)), QStringLiteral("Selvora-2027-01-02.fbk"));
    // What it made is a whole backup.
    BackupService(TmdData::connectionParams())
        .verify(QDir(backups).filePath(AutoBackup::fileName(first.addDays(5))));
}

void TstAutoBackup::todaysBackupIsNotMadeAgain()
{
    QTemporaryDir dir;
    // The folder is not created here, so a successful run must create it.
    const QString backups = QDir(dir.path()).filePath(QStringLiteral("backups"));
    const QDate today(2026, 12, 13);
    QCOMPARE(AutoBackup::runIfDue(m_db->path(), backups, 7, today).result,
             AutoBackup::Result::Made);
    const QString file = QDir(backups).filePath(AutoBackup::fileName(today));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwritten with a marker, so a second backup that day would show as changed contents.
        f.write("first of the day");
    }
    const AutoBackup::Outcome again = AutoBackup::runIfDue(m_db->path(), backups, 7, today);
    QCOMPARE(again.result, AutoBackup::Result::AlreadyMade);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("first of the day"));
    // Still one file: the second call neither rewrites the backup nor adds another.
    QCOMPARE(files(backups), QStringList{AutoBackup::fileName(today)});
}

void TstAutoBackup::failureIsReportedNotThrown_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<AutoBackup::Result>("result");
    QTest::addColumn<QString>("says");
    QTest::newRow("a file where the folder should be")
        << QStringLiteral("file") << AutoBackup::Result::Failed << QStringLiteral("Папки");
    QTest::newRow("database missing") << QStringLiteral("no database") << AutoBackup::Result::Failed
                                      << QStringLiteral("не найден");
    QTest::newRow("keep 0: none wanted")
        << QStringLiteral("off") << AutoBackup::Result::Off << QString();
}

void TstAutoBackup::failureIsReportedNotThrown()
{
    QFETCH(QString, place);
    QFETCH(AutoBackup::Result, result);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString backups = QDir(dir.path()).filePath(QStringLiteral("backups"));
    // A plain file takes the folder's name, so the folder cannot be made.
    if (place == QLatin1String("file")) {
        QFile f(backups);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString db = place == QLatin1String("no database")
                           ? QDir(dir.path()).filePath(QStringLiteral("none.fdb"))
                           : m_db->path();
    // Keeping zero backups turns the feature off instead of failing.
    const int keep = place == QLatin1String("off") ? 0 : 7;
    const AutoBackup::Outcome out = AutoBackup::runIfDue(db, backups, keep, QDate(2026, 12, 13));
    QCOMPARE(out.result, result);
    QVERIFY2(out.message.contains(says), qPrintable(out.message));
    // In the other cases the folder must hold nothing, so no partial file is left behind.
    if (place != QLatin1String("file"))
        QVERIFY(files(backups).isEmpty());
}

void TstAutoBackup::folderBesideTheData_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("folder");
    // A local database file gets its backups folder beside it. A server location, with or without
    // a port, gets a folder beside the second argument's file instead.
    QTest::newRow("database file")
        << QStringLiteral("/srv/selvora/Selvora.FDB") << QStringLiteral("/srv/selvora/backups");
    QTest::newRow("server database")
        << QStringLiteral("officehost:/var/lib/firebird/3.0/data/Selvora.FDB")
        << QStringLiteral("/opt/selvora/backups");
    QTest::newRow("server on a port") << QStringLiteral("officehost/3051:/data/Selvora.FDB")
                                      << QStringLiteral("/opt/selvora/backups");
}

void TstAutoBackup::folderBesideTheData()
{
    QFETCH(QString, location);
    QFETCH(QString, folder);
    QCOMPARE(AutoBackup::backupsDirFor(location, QStringLiteral("/opt/selvora/sel_vora.prm")),
             folder);
}

QTEST_GUILESS_MAIN(TstAutoBackup)
#include "tst_autobackup.moc"
