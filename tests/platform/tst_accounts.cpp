// Ordinary accounts and root on one embedded database file: they share the data folder's lock
// folder, so a second open is refused with the program's message instead of both getting in;
// an account without rights is told which; the file checks clean afterwards. Makes real
// accounts with useradd, so it runs as root only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "SystemAccounts.h"

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// kMemberA and kMemberB go to SystemAccounts as members of kGroup and kOutsider in the second
// list, so the "not in the group" row has an account outside the group.
const QString kGroup = QStringLiteral("svlocktest");
const QString kMemberA = QStringLiteral("svlocktest-a");
const QString kMemberB = QStringLiteral("svlocktest-b");
const QString kOutsider = QStringLiteral("svlocktest-c");
// Root is never handed to SystemAccounts; it only names the account that run and start use.
const QString kRoot = QStringLiteral("root");

// Every command is passed as one string, so each path is wrapped in single quotes to keep it one
// word even if it contains spaces.
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

} // namespace

// QtTest runs the private slots in declaration order, and the later slots open the database that
// firstStartMakesAGroupFile creates, so reordering them breaks the suite.
class TestAccounts : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstStartMakesAGroupFile();
    void secondOpenIsRefused_data();
    void secondOpenIsRefused();
    void missingRightsAreNamed_data();
    void missingRightsAreNamed();
    void fileChecksClean();

  private:
    // The tool copies sit at the top of m_dir, which is why %TOOLS% in missingRightsAreNamed is
    // filled with m_dir.path().
    QString tool(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString data() const { return QDir(m_dir.path()).filePath(QStringLiteral("data")); }
    QString database() const { return QDir(data()).filePath(QStringLiteral("Selvora.FDB")); }
    // The lock folder sits inside the data folder, which is the folder dbopen's
    // EngineLock::setUpFor is given the path for.
    QString lock() const { return QDir(data()).filePath(QStringLiteral("lock")); }
    // Without hold, dbopen prints "open" and exits at once. With hold, it stays connected until
    // its standard input closes.
    QString open(bool hold = false) const
    {
        return quoted(tool(QStringLiteral("dbopen"))) + QLatin1Char(' ') + quoted(database()) +
               (hold ? QStringLiteral(" --hold") : QString());
    }

    QTemporaryDir m_dir;
    // Reset in cleanupTestCase, so it goes away when the test case ends rather than when the test
    // object is destroyed.
    std::unique_ptr<SystemAccounts> m_accounts;
};

void TestAccounts::initTestCase()
{
    // A non-empty reason means accounts cannot be made here, and the whole test case is skipped
    // instead of failing.
    if (const QString why = SystemAccounts::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(m_dir.isValid());
    // The accounts pass through the temporary folder to the data folder inside.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ExeGroup |
                                                    QFile::ExeOther));
    // Construction does not report failure itself. error() is checked next, and its text becomes
    // the failure message.
    m_accounts = std::make_unique<SystemAccounts>(kGroup, QStringList{kMemberA, kMemberB},
                                                  QStringList{kOutsider});
    QVERIFY2(m_accounts->error().isEmpty(), qPrintable(m_accounts->error()));

    // The data folder as the package makes it.
    QString out;
    // out collects the script's output so a failed setup shows why.
    QVERIFY2(SystemAccounts::asRoot(
                 QStringLiteral(SELVORA_SOURCE_DIR "/packaging/selvora-share-folder ") +
                     quoted(data()) + QLatin1Char(' ') + kGroup,
                 &out),
             qPrintable(out));
    // Copies the accounts may run wherever the build folder is.
    const QList<QPair<QString, QString>> tools = {
        {QStringLiteral(SELVORA_DBOPEN_TOOL), QStringLiteral("dbopen")},
        {QStringLiteral(SELVORA_CREATEDB_TOOL), QStringLiteral("selvora-createdb")}};
    // The copies get mode 0755, so the test accounts, which cannot reach the build folder, can run
    // them from the temporary folder.
    for (const auto& [from, name] : tools) {
        QVERIFY2(QFile::copy(from, tool(name)), qPrintable(from));
        QVERIFY(QFile::setPermissions(
            tool(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    }
}

void TestAccounts::cleanupTestCase()
{
    m_accounts.reset();
}

// kMemberA is also the first account to open the file afterwards, after kMemberB and root.
void TestAccounts::firstStartMakesAGroupFile()
{
    // Whoever starts first makes the database, as the launcher does.
    const SystemAccounts::Result made =
        SystemAccounts::run(kMemberA, quoted(tool(QStringLiteral("selvora-createdb"))) +
                                          QLatin1Char(' ') + quoted(database()));
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    struct stat st = {};
    // The file must belong to kGroup with mode 0660. For example, st_mode 0100660 masked with 0777
    // gives 0660, and no other bits are allowed.
    QCOMPARE(::stat(QFile::encodeName(database()).constData(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    QVERIFY(g);
    QCOMPARE(QString::fromLocal8Bit(g->gr_name), kGroup);
    QCOMPARE(st.st_mode & 0777, mode_t(0660));
    // The other member and root get in, one after the other.
    for (const QString& account : {kMemberB, kRoot, kMemberA}) {
        // Each open runs without --hold and exits before the next account starts, so all three
        // must get in one after another.
        const SystemAccounts::Result r = SystemAccounts::run(account, open());
        QVERIFY2(r.exitCode == 0 && r.output == QLatin1String("open"),
                 qPrintable(account + QLatin1String(": ") + r.output));
    }
}

void TestAccounts::secondOpenIsRefused_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("second");
    QTest::newRow("two members") << kMemberA << kMemberB;
    QTest::newRow("root after a member") << kMemberA << kRoot;
    QTest::newRow("a member after root") << kRoot << kMemberB;
    // The same account twice is still refused, so the refusal comes from the lock folder and not
    // from file rights.
    QTest::newRow("the same account twice") << kMemberB << kMemberB;
}

void TestAccounts::secondOpenIsRefused()
{
    QFETCH(QString, holder);
    QFETCH(QString, second);
    QProcess held;
    // The holder prints "open" only once it is connected. Waiting up to 60 seconds for that line
    // ensures the second open starts only while the file is really held.
    SystemAccounts::start(held, holder, open(true));
    QVERIFY(held.waitForReadyRead(60000));
    QCOMPARE(QString::fromUtf8(held.readLine()).trimmed(), QStringLiteral("open"));

    // The refusal must exit 1 and name the database path inside the program's message.
    const SystemAccounts::Result refused = SystemAccounts::run(second, open());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.output.contains(QStringLiteral("уже открыта другой программой")),
             qPrintable(refused.output));
    QVERIFY(refused.output.contains(database()));

    // Closing the holder's input ends dbopen's getchar loop, so it disconnects and exits 0.
    held.closeWriteChannel();
    QVERIFY(held.waitForFinished(60000));
    QCOMPARE(held.exitCode(), 0);
    // Once it is closed both get in again: neither left the lock folder closed to the other.
    for (const QString& account : {second, holder}) {
        // Running second before holder shows that neither the refused account nor the holder left
        // the lock folder closed to the other.
        const SystemAccounts::Result r = SystemAccounts::run(account, open());
        QVERIFY2(r.exitCode == 0, qPrintable(account + QLatin1String(": ") + r.output));
    }
}

void TestAccounts::missingRightsAreNamed_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("command"); // %DB%, %LOCK%, %DIR% and %TOOLS% are filled in
    QTest::addColumn<QString>("breakIt"); // run as root before, undone by repair
    QTest::addColumn<QString>("repair");
    QTest::addColumn<QString>("expected");

    // The placeholders stay unfilled here and are replaced in missingRightsAreNamed, after the
    // paths exist.
    const QString open = QStringLiteral("%TOOLS%/dbopen %DB%");
    QTest::newRow("not in the group")
        << kOutsider << open << QString() << QString()
        << QStringLiteral("Нет доступа к папке %DIR% с базой данных.\nПопросите администратора "
                          "компьютера включить вашу учётную запись в группу ") +
               kGroup;
    // Mode 0640 leaves the group read but not write. Mode 0600 on the next row takes away both.
    QTest::newRow("file not writable")
        << kMemberB << open << QStringLiteral("chmod 0640 %DB%")
        << QStringLiteral("chmod 0660 %DB%")
        << QStringLiteral("Нет прав на запись в файл базы данных %DB%.");
    QTest::newRow("file not readable")
        << kMemberB << open << QStringLiteral("chmod 0600 %DB%")
        << QStringLiteral("chmod 0660 %DB%")
        << QStringLiteral("Нет прав на чтение файла базы данных %DB%.");
    // Mode 2700 keeps the setgid bit but drops every group right on the lock folder. Mode 2770
    // restores them.
    QTest::newRow("lock folder closed") << kMemberB << open << QStringLiteral("chmod 2700 %LOCK%")
                                        << QStringLiteral("chmod 2770 %LOCK%")
                                        << QStringLiteral("Нет доступа к папке блокировок %LOCK%");
    // What an engine running as root leaves behind where the folder keeps no group rights.
    QTest::newRow("lock file of another account")
        << kMemberB << open
        << QStringLiteral("setfacl -b %LOCK%/fb_init; chmod 0600 %LOCK%/fb_init")
        << QStringLiteral("chmod 0660 %LOCK%/fb_init; setfacl -m g:") + kGroup +
               QStringLiteral(":rw %LOCK%/fb_init")
        << QStringLiteral("Нет доступа к папке блокировок %LOCK%");
    // A kGroup folder with mode 0750 lets the member enter and list it but not create a file
    // there. Repair removes the folder entirely.
    QTest::newRow("create where one may not write")
        << kMemberB << QStringLiteral("%TOOLS%/selvora-createdb %DIR%/closed/New.FDB")
        << QStringLiteral("mkdir -p %DIR%/closed; chgrp ") + kGroup +
               QStringLiteral(" %DIR%/closed; chmod 0750 %DIR%/closed")
        << QStringLiteral("rm -rf %DIR%/closed")
        << QStringLiteral("Нельзя создать файл базы данных %DIR%/closed/New.FDB: нет прав на "
                          "запись в папку %DIR%/closed.");
    // The same open with nothing broken must succeed, so the failing rows are known to fail from
    // their breakIt and not from the setup.
    QTest::newRow("a member with rights, for contrast")
        << kMemberB << open << QString() << QString() << QStringLiteral("open");
}

void TestAccounts::missingRightsAreNamed()
{
    QFETCH(QString, account);
    QFETCH(QString, command);
    QFETCH(QString, breakIt);
    QFETCH(QString, repair);
    QFETCH(QString, expected);
    // fill takes its text by value, so each call edits a copy, and the row's template can be
    // filled more than once.
    auto fill = [this](QString text) {
        return text.replace(QLatin1String("%DB%"), database())
            .replace(QLatin1String("%LOCK%"), lock())
            .replace(QLatin1String("%DIR%"), data())
            .replace(QLatin1String("%TOOLS%"), m_dir.path());
    };
    QString out;
    // An empty breakIt short-circuits, so no root command runs.
    QVERIFY2(breakIt.isEmpty() || SystemAccounts::asRoot(fill(breakIt), &out), qPrintable(out));
    const SystemAccounts::Result r = SystemAccounts::run(account, fill(command));
    // Repair runs before the output is checked, so a failed check on the next line still leaves
    // the file and lock folder usable for later rows and for fileChecksClean.
    QVERIFY2(repair.isEmpty() || SystemAccounts::asRoot(fill(repair), &out), qPrintable(out));
    QVERIFY2(r.output.contains(fill(expected)), qPrintable(r.output));
    // Only the contrast row, whose expected text is "open", should exit 0. Every other row must
    // exit 1.
    QCOMPARE(r.exitCode, expected == QLatin1String("open") ? 0 : 1);
}

void TestAccounts::fileChecksClean()
{
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (gfix.isEmpty())
        QSKIP("gfix is missing (package firebird3.0-utils)");
    // The engine's own tool in the same lock folder as everyone else.
    const SystemAccounts::Result r = SystemAccounts::run(
        kRoot, gfix + QStringLiteral(" -v -full -user SYSDBA ") + quoted(database()),
        {QStringLiteral("FIREBIRD_LOCK=") + lock()});
    // Both a zero exit and empty output are required; any text gfix prints fails the test and is
    // shown.
    QVERIFY2(r.exitCode == 0 && r.output.isEmpty(), qPrintable(r.output));
}

// QTest gets a QCoreApplication with no GUI, matching dbopen's own setup.
QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
