// The Debian package made from this build folder with cpack, installed for real: the program
// answers --version, the group and the data folder are there, the menu entry is valid, the
// first member of the group to start makes the database the next member can open, and a purge
// keeps the office's database. Installs and removes a package, so it runs as root only, and
// only where the program is not installed already.
#include "SelvoraVersion.h"
#include "SystemAccounts.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>

namespace {

const QString kGroup = QStringLiteral("selvora");
const QString kData = QStringLiteral("/var/lib/selvora");
const QString kProgram = QStringLiteral("/usr/lib/selvora/Selvora");
const QString kLauncher = QStringLiteral("/usr/bin/selvora");
const QString kMemberA = QStringLiteral("svpkgtest-a");
const QString kMemberB = QStringLiteral("svpkgtest-b");

struct Owner
{
    QString user;
    QString group;
    mode_t mode = 0;
};

Owner ownerOf(const QString& path)
{
    struct stat st = {};
    Owner o;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return o;
    if (const passwd* p = ::getpwuid(st.st_uid))
        o.user = QString::fromLocal8Bit(p->pw_name);
    if (const group* g = ::getgrgid(st.st_gid))
        o.group = QString::fromLocal8Bit(g->gr_name);
    o.mode = st.st_mode & 07777;
    return o;
}

// The program itself (not the launcher or the tool it runs first) with its shutdown handler in
// place: SIGHUP caught, which the database client leaves alone.
bool takesShutdownSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    bool program = false;
    quint64 caught = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Name:"))
            program = line.mid(5).trimmed() == "Selvora";
        else if (line.startsWith("SigCgt:"))
            caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return program && (caught & (quint64(1) << (SIGHUP - 1)));
}

bool installed()
{
    return SystemAccounts::run(QStringLiteral("root"),
                               QStringLiteral("dpkg-query -W -f '${db:Status-Status}' selvora"))
               .output == QLatin1String("installed");
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void packageHoldsTheProgram();
    void desktopEntryIsValid();
    void installs();
    void membersShareTheData();
    void purgeKeepsTheDatabase();
    void purgeRemovesAnEmptyDataFolder();

  private:
    QString run(const QString& command);
    // Runs the launcher as account until the database is open (its lock file is there), then
    // ends it as a shutdown does.
    void startAndClose(const QString& account);
    bool lockFileThere() const;

    QTemporaryDir m_out;
    QString m_deb;
    bool m_touched = false;
    std::unique_ptr<SystemAccounts> m_accounts;
};

QString TestPackage::run(const QString& command)
{
    QString out;
    if (SystemAccounts::asRoot(QStringLiteral("export DEBIAN_FRONTEND=noninteractive; ") + command,
                               &out))
        return QString();
    return QStringLiteral("failed: ") + out;
}

void TestPackage::initTestCase()
{
    if (const QString why = SystemAccounts::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    for (const char* tool : {"cpack", "dpkg-deb", "apt-get", "desktop-file-validate"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing").arg(QLatin1String(tool))));
    }
    if (installed() || QFileInfo::exists(kData) || ::getgrnam("selvora"))
        QSKIP("the program is installed on this computer (or its data folder or group is "
              "there): the test would replace it");
    QVERIFY(m_out.isValid());
    const QString failed =
        run(QStringLiteral("cd '%1' && cpack -G DEB -B '%2' --config CPackConfig.cmake")
                .arg(QStringLiteral(SELVORA_BINARY_DIR), m_out.path()));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const QStringList debs = QDir(m_out.path()).entryList({QStringLiteral("*.deb")});
    QCOMPARE(debs.size(), 1);
    m_deb = QDir(m_out.path()).filePath(debs.first());
    QVERIFY2(debs.first().startsWith(QStringLiteral("selvora_") + QLatin1String(kSelvoraVersion) +
                                     QLatin1Char('_')),
             qPrintable(debs.first()));
}

void TestPackage::cleanupTestCase()
{
    m_accounts.reset();
    if (!m_touched)
        return;
    run(QStringLiteral("apt-get purge -y selvora"));
    // What a purge keeps on purpose: the test's database.
    run(QStringLiteral("rm -rf '%1'; groupdel %2 2>/dev/null; true").arg(kData, kGroup));
}

void TestPackage::packageHoldsTheProgram()
{
    const SystemAccounts::Result contents =
        SystemAccounts::run(QStringLiteral("root"), QStringLiteral("dpkg-deb -c '%1'").arg(m_deb));
    QCOMPARE(contents.exitCode, 0);
    QStringList files = {QStringLiteral("./usr/lib/selvora/Selvora"),
                         QStringLiteral("./usr/bin/selvora"),
                         QStringLiteral("./usr/bin/selvora-createdb"),
                         QStringLiteral("./usr/bin/selvora-users"),
                         QStringLiteral("./usr/share/applications/selvora.desktop"),
                         QStringLiteral("./usr/share/icons/hicolor/scalable/apps/selvora.svg")};
    for (int size : {16, 32, 48, 64, 128, 256})
        files << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/selvora.png").arg(size);
    if (SELVORA_HAS_BACKUP_TOOL)
        files << QStringLiteral("./usr/bin/selvora-backup");
    for (const QString& file : files)
        QVERIFY2(contents.output.contains(QLatin1Char(' ') + file + QLatin1Char('\n')) ||
                     contents.output.endsWith(QLatin1Char(' ') + file),
                 qPrintable(file));

    // The engine is loaded at run time: only the explicit dependency brings it.
    const SystemAccounts::Result depends = SystemAccounts::run(
        QStringLiteral("root"), QStringLiteral("dpkg-deb -f '%1' Depends").arg(m_deb));
    for (const char* package :
         {"firebird3.0-server-core", "libfbclient2", "libqt6widgets6", "libqt6printsupport6",
          "libzip4", "libcurl4", "libsodium23", "libxlsxwriter"})
        QVERIFY2(depends.output.contains(QLatin1String(package)),
                 qPrintable(QLatin1String(package) + QLatin1String(" in ") + depends.output));
}

void TestPackage::desktopEntryIsValid()
{
    const QString entry = QStringLiteral(SELVORA_SOURCE_DIR "/packaging/selvora.desktop");
    const SystemAccounts::Result r = SystemAccounts::run(
        QStringLiteral("root"), QStringLiteral("desktop-file-validate '%1'").arg(entry));
    QVERIFY2(r.exitCode == 0 && r.output.isEmpty(), qPrintable(r.output));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains(QStringLiteral("\nName=Прием оплат\n")));
    QVERIFY(text.contains(QStringLiteral("\nCategories=Office;")));
    QVERIFY(text.contains(QStringLiteral("\nIcon=selvora\n")));
}

void TestPackage::installs()
{
    m_touched = true;
    const QString failed = run(QStringLiteral("apt-get install -y '%1'").arg(m_deb));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const QString version = QStringLiteral("Selvora ") + QLatin1String(kSelvoraVersion);
    for (const QString& program : {kProgram, kLauncher}) {
        const SystemAccounts::Result r = SystemAccounts::run(
            QStringLiteral("root"), program + QStringLiteral(" --version"),
            {QStringLiteral("QT_QPA_PLATFORM=none"), QStringLiteral("DISPLAY=")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.output, version);
    }
    QVERIFY(::getgrnam("selvora"));
    for (const QString& folder : {kData, kData + QStringLiteral("/lock")}) {
        const Owner o = ownerOf(folder);
        QCOMPARE(o.user, QStringLiteral("root"));
        QCOMPARE(o.group, kGroup);
        QCOMPARE(o.mode, mode_t(02770));
    }
    const SystemAccounts::Result entry = SystemAccounts::run(
        QStringLiteral("root"),
        QStringLiteral("desktop-file-validate /usr/share/applications/selvora.desktop"));
    QVERIFY2(entry.exitCode == 0 && entry.output.isEmpty(), qPrintable(entry.output));
}

bool TestPackage::lockFileThere() const
{
    return !QDir(kData + QStringLiteral("/lock"))
                .entryList({QStringLiteral("fb_lock_*")}, QDir::Files)
                .isEmpty();
}

void TestPackage::startAndClose(const QString& account)
{
    QProcess program;
    SystemAccounts::start(
        program, account, kLauncher,
        {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("DISPLAY=")});
    QVERIFY(program.waitForStarted());
    // The program takes shutdown signals once its window is made; the database is open while
    // its lock file is there. A program that could not open it waits on its message instead,
    // and the lock file never comes.
    QTRY_VERIFY_WITH_TIMEOUT(takesShutdownSignals(program.processId()), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(lockFileThere(), 60000);
    // The lock file comes while the engine attaches, and during the attach a signal goes to the
    // engine's own handler, which ends the start (cleanly, but before there is anything to
    // close). The start is over well within this.
    QTest::qWait(2000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!lockFileThere(), "the program ended without closing the database");
}

void TestPackage::membersShareTheData()
{
    m_accounts = std::make_unique<SystemAccounts>(kGroup, QStringList{kMemberA, kMemberB},
                                                  QStringList{}, false);
    QVERIFY2(m_accounts->error().isEmpty(), qPrintable(m_accounts->error()));

    // The first member to start makes the database and the parameters file, for the group.
    startAndClose(kMemberA);
    if (QTest::currentTestFailed())
        return;
    const QString database = kData + QStringLiteral("/Selvora.FDB");
    const QString params = kData + QStringLiteral("/sel_vora.prm");
    for (const QString& file : {database, params}) {
        const Owner o = ownerOf(file);
        QCOMPARE(o.user, kMemberA);
        QCOMPARE(o.group, kGroup);
        QVERIFY2((o.mode & 0660) == 0660, qPrintable(file));
    }
    // The next member opens it and can write the settings back.
    startAndClose(kMemberB);
    if (QTest::currentTestFailed())
        return;
    const Owner o = ownerOf(params);
    QCOMPARE(o.group, kGroup);
    QVERIFY((o.mode & 0660) == 0660);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/lib/selvora/sel_vora.prm")));
}

void TestPackage::purgeKeepsTheDatabase()
{
    const QString failed = run(QStringLiteral("apt-get purge -y selvora"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(!QFileInfo::exists(kProgram));
    QVERIFY(!QFileInfo::exists(kLauncher));
    QVERIFY(QFileInfo::exists(kData + QStringLiteral("/Selvora.FDB")));
    // The members' closes made the day's backup beside the data, and it stays too.
    const QString today =
        QStringLiteral("Selvora-%1.fbk").arg(QDate::currentDate().toString(Qt::ISODate));
    const QStringList backups = QDir(kData + QStringLiteral("/backups")).entryList(QDir::Files);
    if (backups != QStringList{today}) {
        // The program's log says why the closes made no backup.
        QFile log(kData + QStringLiteral("/Selvora.log"));
        if (log.open(QIODevice::ReadOnly))
            qWarning().noquote() << log.readAll();
    }
    QCOMPARE(backups, QStringList{today});
    // Every member may read it, to restore it.
    const Owner backup = ownerOf(kData + QStringLiteral("/backups/") + today);
    QCOMPARE(backup.group, kGroup);
    QVERIFY2((backup.mode & 0660) == 0660, qPrintable(QString::number(backup.mode, 8)));
    QVERIFY(::getgrnam("selvora"));
}

void TestPackage::purgeRemovesAnEmptyDataFolder()
{
    // The office's records: the database and the backups the program made at close.
    QString failed = run(QStringLiteral("rm -rf '%1/Selvora.FDB' '%1/backups'").arg(kData));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    m_accounts.reset();
    failed = run(QStringLiteral("apt-get install -y '%1' && apt-get purge -y selvora").arg(m_deb));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(!QFileInfo::exists(kData));
    QVERIFY(!::getgrnam("selvora"));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
