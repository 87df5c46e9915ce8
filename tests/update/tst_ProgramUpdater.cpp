#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"

#include "update/BuildVerifier.h"
#include "update/ExecutableReplacer.h"
#include "update/ProgramUpdater.h"
#include "update/UpdateSettings.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace UpdateFixtures;

namespace {

const QByteArray ListTarget = "/client_scripts/version_selv/update_exe.php?operation=VersionList";

QByteArray archiveTarget(const QByteArray& encodedVersion)
{
    return "/client_scripts/version_selv/"
           "update_exe.php?operation=getUpdate&exeName=Selvora&newVer=" +
           encodedVersion + ".zip";
}

QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs the executable from its folder and returns what it wrote, then removes the marker.
QByteArray runAndReadMarker(const QString& executable)
{
    const QString folder = QFileInfo(executable).absolutePath();
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(executable, {});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return "did not run";
    const QByteArray marker = readAll(folder + "/started");
    QFile::remove(folder + "/started");
    return marker;
}

// The log messages sent while it lives, kept instead of printed.
class MessageCapture
{
  public:
    MessageCapture()
    {
        captured.clear();
        previous = qInstallMessageHandler(&MessageCapture::keep);
    }
    ~MessageCapture() { qInstallMessageHandler(previous); }
    static QStringList lines() { return captured; }

  private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg)
            captured.append(QString::fromLatin1(context.category) + ": " + text);
    }
    static inline QStringList captured;
    QtMessageHandler previous = nullptr;
};

enum ServerMode
{
    Serve,
    DropAll,
    NoServer
};

} // namespace

class TestProgramUpdater : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();

    void installsSignedBuild_data();
    void installsSignedBuild();
    void refusesAndKeepsExecutable_data();
    void refusesAndKeepsExecutable();
    void refusedWriteKeepsExecutable_data();
    void refusedWriteKeepsExecutable();
    void releaseToolArchiveInstalls();
    void backupName_data();
    void backupName();
    void builtInDefaults();

  private:
    KeyPair m_keys;
    KeyPair m_otherKeys;
    QByteArray m_oldBuild;
    QByteArray m_newBuild;
};

void TestProgramUpdater::initTestCase()
{
    m_keys = KeyPair::generate();
    m_otherKeys = KeyPair::generate();
    m_oldBuild = scriptBuild("old");
    m_newBuild = scriptBuild("new");
}

void TestProgramUpdater::installsSignedBuild_data()
{
    QTest::addColumn<QByteArray>("versionList");
    QTest::addColumn<QByteArray>("encodedVersion");
    QTest::addColumn<QString>("buildEntry");
    QTest::addColumn<int>("archiveStatus");
    QTest::addColumn<QString>("publicKey");
    QTest::addColumn<bool>("oldBackupPresent");

    const QString key = m_keys.publicText();
    QTest::newRow("newer build") << QByteArray("other=2.0.0.0\r\nselvora=1.0.0.3\r\n")
                                 << QByteArray("1.0.0.3") << "Selvora" << 200 << key << false;
    QTest::newRow("name in capitals, version lower-cased")
        << QByteArray("SELVORA=1.0.0.3-RC\n") << QByteArray("1.0.0.3-rc") << "Selvora" << 200 << key
        << false;
    QTest::newRow("older build, first line wins")
        << QByteArray("selvora=0.9.0.0\rselvora=1.0.0.2\r") << QByteArray("0.9.0.0") << "Selvora"
        << 200 << key << false;
    QTest::newRow("version text cannot reshape the request")
        << QByteArray("selvora=1.0.0.3 &exeName=x#/../?a\r\n")
        << QByteArray("1.0.0.3%20%26exename%3Dx%23%2F..%2F%3Fa") << "Selvora" << 200 << key
        << false;
    QTest::newRow("entries named in capitals, key as hex")
        << QByteArray("selvora=1.0.0.3") << QByteArray("1.0.0.3") << "SELVORA" << 200
        << QString::fromLatin1(m_keys.publicKey.toHex()) << false;
    QTest::newRow("error status with the archive, old backup replaced")
        << QByteArray("selvora=1.0.0.3") << QByteArray("1.0.0.3") << "Selvora" << 404 << key
        << true;
}

void TestProgramUpdater::installsSignedBuild()
{
    QFETCH(QByteArray, versionList);
    QFETCH(QByteArray, encodedVersion);
    QFETCH(QString, buildEntry);
    QFETCH(int, archiveStatus);
    QFETCH(QString, publicKey);
    QFETCH(bool, oldBackupPresent);

    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    if (oldBackupPresent)
        writeExecutable(folder.filePath("Selvora.exo"), "previous backup");
    const QFile::Permissions permissions = QFile::permissions(executable);

    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, versionList});
    server.setReply(
        archiveTarget(encodedVersion),
        HttpReply{archiveStatus, makeZip({{buildEntry, m_newBuild},
                                          {buildEntry + ".sig", m_keys.sign(m_newBuild)}})});

    // The backup goes beside the executable whatever the current directory is.
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const ProgramUpdater updater(server.baseUrl(), publicKey, executable, "1.0.0.2");
    const bool updated = updater.UpdateProgram();
    QDir::setCurrent(savedCurrent);

    QVERIFY(updated);
    QCOMPARE(server.targets(), (QList<QByteArray>{ListTarget, archiveTarget(encodedVersion)}));
    QCOMPARE(readAll(executable), m_newBuild);
    QCOMPARE(QFile::permissions(executable), permissions);
    QCOMPARE(readAll(folder.filePath("Selvora.exo")), m_oldBuild);
    QCOMPARE(folderEntries(folder.path()), (QStringList{"Selvora", "Selvora.exo"}));
    QVERIFY(folderEntries(elsewhere.path()).isEmpty());

    QVERIFY(updater.startNewInstance());
    QTRY_COMPARE(readAll(folder.filePath("started")), QByteArray("new\n"));
}

void TestProgramUpdater::refusesAndKeepsExecutable_data()
{
    QTest::addColumn<int>("serverMode");
    QTest::addColumn<HttpReply>("listReply");
    QTest::addColumn<HttpReply>("archiveReply");
    QTest::addColumn<QString>("publicKey");
    QTest::addColumn<QList<QByteArray>>("targets");

    const QString key = m_keys.publicText();
    const HttpReply list{200, "selvora=1.0.0.3\r\n"};
    const QByteArray signature = m_keys.sign(m_newBuild);
    const HttpReply good{200, makeZip({{"Selvora", m_newBuild}, {"Selvora.sig", signature}})};
    const QList<QByteArray> both{ListTarget, archiveTarget("1.0.0.3")};
    const HttpReply html{500, "<html><body>Internal Server Error</body></html>"};
    auto zipReply = [](const Entries& entries) { return HttpReply{200, makeZip(entries)}; };

    QTest::newRow("server drops every connection")
        << int(DropAll) << list << good << key << QList<QByteArray>{};
    QTest::newRow("nothing listening on the port")
        << int(NoServer) << list << good << key << QList<QByteArray>{};
    QTest::newRow("same version as running: one request only")
        << int(Serve) << HttpReply{200, "selvora=1.0.0.2\r\n"} << good << key
        << QList<QByteArray>{ListTarget};
    QTest::newRow("error page instead of the version list")
        << int(Serve) << html << good << key << QList<QByteArray>{ListTarget, archiveTarget("")};
    QTest::newRow("version list without our line")
        << int(Serve) << HttpReply{200, "other.exe=2.0.0.0\r\nselvora.old=1.0.0.3\r\nselvora\r\n"}
        << good << key << QList<QByteArray>{ListTarget, archiveTarget("")};
    QTest::newRow("error page instead of the archive") << int(Serve) << list << html << key << both;
    QTest::newRow("archive body is not a zip")
        << int(Serve) << list << HttpReply{200, "PK but not really"} << key << both;
    QTest::newRow("archive cut in half")
        << int(Serve) << list << HttpReply{200, good.body.left(good.body.size() / 2)} << key
        << both;
    HttpReply cutTransfer = good;
    cutTransfer.mode = HttpReply::CutShort;
    QTest::newRow("transfer cut short") << int(Serve) << list << cutTransfer << key << both;
    QTest::newRow("executable inside a folder")
        << int(Serve) << list
        << zipReply({{"bin/Selvora", m_newBuild}, {"bin/Selvora.sig", signature}}) << key << both;
    QTest::newRow("executable under another name")
        << int(Serve) << list
        << zipReply({{"Selvora-1.0.0.3", m_newBuild}, {"Selvora.sig", signature}}) << key << both;
    QTest::newRow("signature missing")
        << int(Serve) << list << zipReply({{"Selvora", m_newBuild}}) << key << both;
    QTest::newRow("signature inside a folder")
        << int(Serve) << list << zipReply({{"Selvora", m_newBuild}, {"sig/Selvora.sig", signature}})
        << key << both;
    QTest::newRow("signed with another key")
        << int(Serve) << list
        << zipReply({{"Selvora", m_newBuild}, {"Selvora.sig", m_otherKeys.sign(m_newBuild)}}) << key
        << both;
    QTest::newRow("build altered after signing")
        << int(Serve) << list
        << zipReply({{"Selvora", m_newBuild + "rm -rf ~\n"}, {"Selvora.sig", signature}}) << key
        << both;
    QTest::newRow("public key setting is no key")
        << int(Serve) << list << good << QString("not a key") << both;
}

void TestProgramUpdater::refusesAndKeepsExecutable()
{
    QFETCH(int, serverMode);
    QFETCH(HttpReply, listReply);
    QFETCH(HttpReply, archiveReply);
    QFETCH(QString, publicKey);
    QFETCH(QList<QByteArray>, targets);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    const QFile::Permissions permissions = QFile::permissions(executable);

    LoopbackHttpServer server;
    server.setReply(ListTarget, listReply);
    server.setReply(archiveTarget("1.0.0.3"), archiveReply);
    if (serverMode == DropAll)
        server.setFallback(HttpReply{200, {}, {}, HttpReply::Drop});
    const QString url =
        serverMode == NoServer ? LoopbackHttpServer::closedPortUrl() : server.baseUrl();

    QStringList warnings;
    {
        const MessageCapture capture;
        QVERIFY(!ProgramUpdater(url, publicKey, executable, "1.0.0.2").UpdateProgram());
        warnings = MessageCapture::lines();
    }
    QCOMPARE(server.targets(), targets);
    // A refused update leaves a line for the log naming the server, never the key.
    if (listReply.body == "selvora=1.0.0.2\r\n") {
        QCOMPARE(warnings, QStringList{});
    } else {
        const QString address = QUrl(url).authority();
        QVERIFY2(!warnings.filter("selvora.update: ").filter(address).isEmpty(),
                 qPrintable(warnings.join('\n')));
        QVERIFY2(warnings.filter(publicKey).isEmpty(), qPrintable(warnings.join('\n')));
    }
    QCOMPARE(folderEntries(folder.path()), QStringList{"Selvora"});
    QCOMPARE(readAll(executable), m_oldBuild);
    QCOMPARE(QFile::permissions(executable), permissions);
    QCOMPARE(runAndReadMarker(executable), QByteArray("old\n"));
}

void TestProgramUpdater::refusedWriteKeepsExecutable_data()
{
    QTest::addColumn<bool>("fileSizeLimit");
    QTest::addColumn<QStringList>("entriesAfter");
    // A file size limit makes the disk refuse the new build part-way through.
    QTest::newRow("disk refuses the write") << true << QStringList{"Selvora"};
    QTest::newRow("backup name taken by a folder")
        << false << QStringList{"Selvora", "Selvora.exo"};
}

void TestProgramUpdater::refusedWriteKeepsExecutable()
{
    QFETCH(bool, fileSizeLimit);
    QFETCH(QStringList, entriesAfter);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    if (!fileSizeLimit) {
        QVERIFY(QDir(folder.path()).mkpath("Selvora.exo/keep"));
    }

    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, "selvora=1.0.0.3"});
    server.setReply(archiveTarget("1.0.0.3"),
                    HttpReply{200, makeZip({{"Selvora", m_newBuild},
                                            {"Selvora.sig", m_keys.sign(m_newBuild)}})});
    const ProgramUpdater updater(server.baseUrl(), m_keys.publicText(), executable, "1.0.0.2");

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit)
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool updated = updater.UpdateProgram();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    QVERIFY(!updated);
    QCOMPARE(server.targets().size(), 2);
    QCOMPARE(folderEntries(folder.path()), entriesAfter);
    QCOMPARE(readAll(executable), m_oldBuild);
    QCOMPARE(runAndReadMarker(executable), QByteArray("old\n"));
}

void TestProgramUpdater::releaseToolArchiveInstalls()
{
    const QString tool = QStringLiteral(SELVORA_SIGN_TOOL);
    QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool + " is missing"));

    QTemporaryDir release;
    const QString build = release.filePath("Selvora");
    writeExecutable(build, m_newBuild);
    auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.start(tool, arguments);
        const bool finished =
            process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
        return finished ? process.exitCode() : -1;
    };
    QCOMPARE(run({"keygen", release.filePath("public.key"), release.filePath("secret.key")}), 0);
    QCOMPARE(QFile::permissions(release.filePath("secret.key")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(run({"sign", release.filePath("secret.key"), build}), 0);
    QCOMPARE(run({"verify", release.filePath("public.key"), build}), 0);
    QCOMPARE(run({"pack", release.filePath("secret.key"), build, release.filePath("update.zip")}),
             0);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, "selvora=1.0.0.3"});
    server.setReply(archiveTarget("1.0.0.3"),
                    HttpReply{200, readAll(release.filePath("update.zip"))});

    const QString publicKey = QString::fromLatin1(readAll(release.filePath("public.key")));
    QVERIFY(ProgramUpdater(server.baseUrl(), publicKey, executable, "1.0.0.2").UpdateProgram());
    QCOMPARE(readAll(executable), m_newBuild);
}

void TestProgramUpdater::backupName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backup");
    QTest::newRow("no extension") << "Selvora"
                                  << "Selvora.exo";
    QTest::newRow("lower-case .exe") << "Selvora.exe"
                                     << "Selvora.exo";
    QTest::newRow("every .exe") << "a.exe.exe"
                                << "a.exo.exo";
    QTest::newRow("capitals never equal the name") << "Selvora.EXE"
                                                   << "Selvora.EXE.exo";
}

void TestProgramUpdater::backupName()
{
    QFETCH(QString, name);
    QFETCH(QString, backup);
    QCOMPARE(ExecutableReplacer::backupName(name), backup);
}

void TestProgramUpdater::builtInDefaults()
{
    QVERIFY(BuildVerifier(UpdateSettings::DefaultPublicKey).hasValidKey());
    // The build's version reaches the program in the four-number form the version list uses.
    const QString version = QString::fromLatin1(UpdateSettings::RunningVersion);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch(),
        qPrintable(version));
}

QTEST_GUILESS_MAIN(TestProgramUpdater)
#include "tst_ProgramUpdater.moc"
