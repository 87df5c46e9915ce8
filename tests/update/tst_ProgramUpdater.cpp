/*
 * Tests ProgramUpdater end to end on Linux. A LoopbackHttpServer serves a version list and a zip
 * holding a build and its signature, and the updater, given a script executable in a temporary
 * folder, either installs the signed build or refuses and leaves the old one as it was.
 * initTestCase makes two key pairs and two script builds; the marker file read back after a run
 * reads "old\n" or "new\n" and tells which build stands at the path. Helper classes collect
 * warning log lines, report names leaving a folder through inotify, and mark files immutable to
 * force write failures. Checks cover the result, the targets asked for, server bytes, folder
 * contents, mode, inode and log lines.
 */
#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"

#include "update/BuildVerifier.h"
#include "update/ExecutableReplacer.h"
#include "update/ProgramUpdater.h"
#include "update/UpdateSettings.h"

#include <QtTest>

#include <optional>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace UpdateFixtures;

// Registered so UpdateResult can be a QTest data column.
Q_DECLARE_METATYPE(UpdateResult)

namespace {

// Small enough that a test can go past it; large enough for the script builds.
constexpr qint64 Cap = 1024 * 1024;

// The version-list target each run asks for first.
const QByteArray ListTarget = "/client_scripts/version_selv/update_exe.php?operation=VersionList";

// The archive target for a version as it must appear in the request, already lower-cased and
// percent-encoded; the rows with no usable version line pass an empty string.
QByteArray archiveTarget(const QByteArray& encodedVersion)
{
    return "/client_scripts/version_selv/"
           "update_exe.php?operation=getUpdate&exeName=Selvora&newVer=" +
           encodedVersion + ".zip";
}

// Every entry, hidden and system ones included, sorted by name, so any leftover temporary file
// shows up in the comparisons.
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
    // A timeout or a nonzero exit gives text that equals no marker, so the comparison fails with a
    // readable value.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return "did not run";
    const QByteArray marker = readAll(folder + "/started");
    // Removed so a later run in the same folder cannot find an earlier marker.
    QFile::remove(folder + "/started");
    return marker;
}

// The log messages sent while it lives, kept instead of printed.
class MessageCapture
{
  public:
    MessageCapture()
    {
        // The list is static because a message handler is a plain function with no object;
        // clearing it makes each capture start empty.
        captured.clear();
        // The handler in place before is kept and put back on destruction, so captures must not
        // overlap.
        previous = qInstallMessageHandler(&MessageCapture::keep);
    }
    ~MessageCapture() { qInstallMessageHandler(previous); }
    static QStringList lines() { return captured; }

  private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Only warnings are kept, each prefixed with its category and ": ", so tests can filter by
        // category and then by text.
        if (type == QtWarningMsg)
            captured.append(QString::fromLatin1(context.category) + ": " + text);
    }
    static inline QStringList captured;
    QtMessageHandler previous = nullptr;
};

// Names that left the folder (moved away or deleted) while it lives, as the kernel reports them.
class DepartureWatch
{
  public:
    // Non-blocking, so names() drains the events already queued and returns instead of waiting for
    // more.
    explicit DepartureWatch(const QString& folder)
        : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Only moves out of the folder and deletions are reported; creating and writing files adds
        // no events.
        if (m_descriptor < 0 ||
            inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(),
                              IN_MOVED_FROM | IN_DELETE) < 0)
            throw std::runtime_error("cannot watch the folder");
    }
    ~DepartureWatch() { ::close(m_descriptor); }
    DepartureWatch(const DepartureWatch&) = delete;
    DepartureWatch& operator=(const DepartureWatch&) = delete;

    // Reads until read returns nothing more, walking each buffer event by event; a step is the
    // fixed header plus len, which counts the name and its padding. Events with no name are
    // skipped.
    QStringList names() const
    {
        QStringList result;
        // Aligned so the first header can be read in place through the cast below.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_descriptor, buffer, sizeof buffer);
            if (length <= 0)
                return result;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    result.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int m_descriptor;
};

// Marks a file immutable while it lives: not even root may then link, rename or replace it.
class ImmutableFile
{
  public:
    // Read-only is enough for the flag calls, and the same code serves for a folder path.
    explicit ImmutableFile(const QString& path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // Set only when the file opened, its flags were read and the immutable flag was added;
        // where this is refused, the test skips.
        m_set = m_descriptor >= 0 && ::ioctl(m_descriptor, FS_IOC_GETFLAGS, &m_flags) == 0 &&
                setFlags(m_flags | FS_IMMUTABLE_FL);
    }
    ~ImmutableFile()
    {
        // Puts back only flags it changed, so the temporary folder can be removed afterwards.
        if (m_set)
            setFlags(m_flags);
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool isSet() const { return m_set; }

  private:
    bool setFlags(int flags) { return ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0; }

    int m_descriptor;
    int m_flags = 0;
    bool m_set = false;
};

// Serve answers the set targets, DropAll drops every connection through a dropping fallback, and
// NoServer points the updater at a closed port.
enum ServerMode
{
    Serve,
    DropAll,
    NoServer
};

// What stands in the way of installing the new build.
enum Obstacle
{
    FileSizeLimit,       // the disk refuses the new build part-way through
    FolderAtBackupName,  // the backup cannot be kept
    ImmutableExecutable, // no link to it, and the final rename over it is refused
    ImmutableFolder      // nothing may be created beside the executable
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
    void silentServerCancelledOrTimedOut_data();
    void silentServerCancelledOrTimedOut();
    void slowDownloadReportsProgress();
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

// Made once and shared by all tests, since key generation and script builds are needed in nearly
// every row.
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
    // The file mode given to the old executable, which the new one must keep.
    QTest::addColumn<int>("mode");

    const QString key = m_keys.publicText();
    QTest::newRow("newer build") << QByteArray("other=2.0.0.0\r\nselvora=1.0.0.3\r\n")
                                 << QByteArray("1.0.0.3") << "Selvora" << 200 << key << false
                                 << 0755;
    QTest::newRow("name in capitals, version lower-cased")
        << QByteArray("SELVORA=1.0.0.3-RC\n") << QByteArray("1.0.0.3-rc") << "Selvora" << 200 << key
        << false << 0755;
    QTest::newRow("older build, first line wins")
        << QByteArray("selvora=0.9.0.0\rselvora=1.0.0.2\r") << QByteArray("0.9.0.0") << "Selvora"
        << 200 << key << false << 0700;
    // Spaces, '&', '=', '#', '/' and '?' are percent-encoded after lower-casing, so "&exeName=x"
    // is sent as "%26exename%3Dx" and stays inside the version value.
    QTest::newRow("version text cannot reshape the request")
        << QByteArray("selvora=1.0.0.3 &exeName=x#/../?a\r\n")
        << QByteArray("1.0.0.3%20%26exename%3Dx%23%2F..%2F%3Fa") << "Selvora" << 200 << key << false
        << 0750;
    // Zip entry names match whatever their case, and the key may be given as hex of its raw bytes.
    QTest::newRow("entries named in capitals, key as hex")
        << QByteArray("selvora=1.0.0.3") << QByteArray("1.0.0.3") << "SELVORA" << 200
        << QString::fromLatin1(m_keys.publicKey.toHex()) << false << 0755;
    // A 404 status with an archive body is still used, and an existing backup file is replaced.
    QTest::newRow("error status with the archive, old backup replaced")
        << QByteArray("selvora=1.0.0.3") << QByteArray("1.0.0.3") << "Selvora" << 404 << key << true
        << 0755;
}

void TestProgramUpdater::installsSignedBuild()
{
    QFETCH(QByteArray, versionList);
    QFETCH(QByteArray, encodedVersion);
    QFETCH(QString, buildEntry);
    QFETCH(int, archiveStatus);
    QFETCH(QString, publicKey);
    QFETCH(bool, oldBackupPresent);
    QFETCH(int, mode);

    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild, mode_t(mode));
    if (oldBackupPresent)
        writeExecutable(folder.filePath("Selvora.exo"), "previous backup");
    // Kept to prove that the new build is a new file and that the backup is the old file itself.
    const ino_t oldInode = fileStatus(executable).st_ino;

    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, versionList});
    server.setReply(
        archiveTarget(encodedVersion),
        HttpReply{archiveStatus, makeZip({{buildEntry, m_newBuild},
                                          {buildEntry + ".sig", m_keys.sign(m_newBuild)}})});

    // The backup goes beside the executable whatever the current directory is.
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const ProgramUpdater updater(server.baseUrl(), publicKey, executable, "1.0.0.2", Cap);
    // Started before the run, so every move or deletion in the folder during it is recorded.
    const DepartureWatch departures(folder.path());
    const bool updated = updater.UpdateProgram();
    // Restored before the checks, which return on failure and would leave the current directory
    // changed.
    QDir::setCurrent(savedCurrent);

    QVERIFY(updated);
    // Never moved aside nor deleted: a program stood at its path throughout, whenever it was cut.
    const QStringList departed = departures.names();
    QVERIFY2(!departed.contains("Selvora"), qPrintable(departed.join(' ')));
    // Exactly two requests: the version list, then the archive for the version found.
    QCOMPARE(server.targets(), (QList<QByteArray>{ListTarget, archiveTarget(encodedVersion)}));
    QCOMPARE(readAll(executable), m_newBuild);
    // The mode of the old file is kept, 0700 and 0750 included.
    QCOMPARE(modeOf(executable), mode);
    QVERIFY(fileStatus(executable).st_ino != oldInode);
    // The backup is the previous file itself under a second name, not a copy.
    QCOMPARE(fileStatus(folder.filePath("Selvora.exo")).st_ino, oldInode);
    QCOMPARE(readAll(folder.filePath("Selvora.exo")), m_oldBuild);
    // Only the executable and its backup remain: no temporary file is left behind.
    QCOMPARE(folderEntries(folder.path()), (QStringList{"Selvora", "Selvora.exo"}));
    QVERIFY(folderEntries(elsewhere.path()).isEmpty());

    // Starts the installed build; QTRY waits for the marker because the new instance runs on its
    // own.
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
    QTest::addColumn<UpdateResult>("result");

    const QString key = m_keys.publicText();
    const HttpReply list{200, "selvora=1.0.0.3\r\n"};
    const QByteArray signature = m_keys.sign(m_newBuild);
    const HttpReply good{200, makeZip({{"Selvora", m_newBuild}, {"Selvora.sig", signature}})};
    const QList<QByteArray> both{ListTarget, archiveTarget("1.0.0.3")};
    const HttpReply html{500, "<html><body>Internal Server Error</body></html>"};
    // Wraps zip entries in a 200 reply.
    auto zipReply = [](const Entries& entries) { return HttpReply{200, makeZip(entries)}; };

    // No target is expected: nothing reaches the server as a request.
    QTest::newRow("server drops every connection")
        << int(DropAll) << list << good << key << QList<QByteArray>{}
        << UpdateResult::ConnectionLost;
    QTest::newRow("nothing listening on the port")
        << int(NoServer) << list << good << key << QList<QByteArray>{}
        << UpdateResult::NoConnection;
    QTest::newRow("same version as running: one request only")
        << int(Serve) << HttpReply{200, "selvora=1.0.0.2\r\n"} << good << key
        << QList<QByteArray>{ListTarget} << UpdateResult::UpToDate;
    // With no version line found the updater still asks for the archive with an empty version, a
    // target that has no reply set here.
    QTest::newRow("error page instead of the version list")
        << int(Serve) << html << good << key << QList<QByteArray>{ListTarget, archiveTarget("")}
        << UpdateResult::NoBuild;
    // A different name, a suffix on the name and a line without '=' all fail to match.
    QTest::newRow("version list without our line")
        << int(Serve) << HttpReply{200, "other.exe=2.0.0.0\r\nselvora.old=1.0.0.3\r\nselvora\r\n"}
        << good << key << QList<QByteArray>{ListTarget, archiveTarget("")} << UpdateResult::NoBuild;
    QTest::newRow("error page instead of the archive")
        << int(Serve) << list << html << key << both << UpdateResult::NoBuild;
    QTest::newRow("archive body is not a zip")
        << int(Serve) << list << HttpReply{200, "PK but not really"} << key << both
        << UpdateResult::NoBuild;
    QTest::newRow("archive cut in half")
        << int(Serve) << list << HttpReply{200, good.body.left(good.body.size() / 2)} << key << both
        << UpdateResult::NoBuild;
    HttpReply cutTransfer = good;
    cutTransfer.mode = HttpReply::CutShort;
    // A body cut off in transit is reported as ConnectionLost, while a complete but broken zip
    // gives NoBuild.
    QTest::newRow("transfer cut short")
        << int(Serve) << list << cutTransfer << key << both << UpdateResult::ConnectionLost;
    // Only a top-level entry with the executable's name counts as the build.
    QTest::newRow("executable inside a folder")
        << int(Serve) << list
        << zipReply({{"bin/Selvora", m_newBuild}, {"bin/Selvora.sig", signature}}) << key << both
        << UpdateResult::NoBuild;
    QTest::newRow("executable under another name")
        << int(Serve) << list
        << zipReply({{"Selvora-1.0.0.3", m_newBuild}, {"Selvora.sig", signature}}) << key << both
        << UpdateResult::NoBuild;
    // The signature entry, like the build, must be top-level under the executable's name plus
    // ".sig", or the build counts as unsigned.
    QTest::newRow("signature missing") << int(Serve) << list << zipReply({{"Selvora", m_newBuild}})
                                       << key << both << UpdateResult::BadSignature;
    QTest::newRow("signature inside a folder")
        << int(Serve) << list << zipReply({{"Selvora", m_newBuild}, {"sig/Selvora.sig", signature}})
        << key << both << UpdateResult::BadSignature;
    QTest::newRow("signed with another key")
        << int(Serve) << list
        << zipReply({{"Selvora", m_newBuild}, {"Selvora.sig", m_otherKeys.sign(m_newBuild)}}) << key
        << both << UpdateResult::BadSignature;
    QTest::newRow("build altered after signing")
        << int(Serve) << list
        << zipReply({{"Selvora", m_newBuild + "rm -rf ~\n"}, {"Selvora.sig", signature}}) << key
        << both << UpdateResult::BadSignature;
    // A key setting that cannot be read as a key refuses every build.
    QTest::newRow("public key setting is no key")
        << int(Serve) << list << good << QString("not a key") << both << UpdateResult::BadSignature;

    const qint64 huge = qint64(256) * 1024 * 1024;
    // Refused once over the cap, with or without an announced length; the byte check in the test
    // shows the body was not read whole.
    QTest::newRow("archive announced larger than the cap")
        << int(Serve) << list << HttpReply{200, {}, {}, HttpReply::Stream, huge} << key << both
        << UpdateResult::TooLarge;
    QTest::newRow("archive without a length, larger than the cap")
        << int(Serve) << list << HttpReply{200, {}, {}, HttpReply::StreamUnannounced, huge} << key
        << both << UpdateResult::TooLarge;
    // The list itself over the cap ends the run before the archive is asked for.
    QTest::newRow("version list larger than the cap")
        << int(Serve) << HttpReply{200, {}, {}, HttpReply::StreamUnannounced, huge} << good << key
        << QList<QByteArray>{ListTarget} << UpdateResult::TooLarge;
    // A few kilobytes of archive that unpack past the cap, correctly signed.
    const QByteArray large = m_newBuild + QByteArray(Cap, '#');
    // The build plus Cap bytes of '#', so it unpacks past the cap while the archive itself stays
    // small.
    QTest::newRow("signed build larger than the cap")
        << int(Serve) << list << zipReply({{"Selvora", large}, {"Selvora.sig", m_keys.sign(large)}})
        << key << both << UpdateResult::TooLarge;
    // The same zip, with the build's declared size set to that of the small build; inflating past
    // it gives NoBuild and not TooLarge.
    const QByteArray bomb = makeZip({{"Selvora", large}, {"Selvora.sig", m_keys.sign(large)}});
    QTest::newRow("build stored as small, inflating past it")
        << int(Serve) << list << HttpReply{200, withDeclaredSize(bomb, quint32(m_newBuild.size()))}
        << key << both << UpdateResult::NoBuild;
}

void TestProgramUpdater::refusesAndKeepsExecutable()
{
    QFETCH(int, serverMode);
    QFETCH(HttpReply, listReply);
    QFETCH(HttpReply, archiveReply);
    QFETCH(QString, publicKey);
    QFETCH(QList<QByteArray>, targets);
    QFETCH(UpdateResult, result);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    // Kept to prove the refused run did not change the permissions.
    const QFile::Permissions permissions = QFile::permissions(executable);

    LoopbackHttpServer server;
    server.setReply(ListTarget, listReply);
    server.setReply(archiveTarget("1.0.0.3"), archiveReply);
    if (serverMode == DropAll)
        server.setFallback(HttpReply{200, {}, {}, HttpReply::Drop});
    const QString url =
        serverMode == NoServer ? LoopbackHttpServer::closedPortUrl() : server.baseUrl();

    QStringList warnings;
    UpdateOutcome outcome;
    {
        const MessageCapture capture;
        outcome = ProgramUpdater(url, publicKey, executable, "1.0.0.2", Cap).run();
        warnings = MessageCapture::lines();
    }
    QCOMPARE(outcome.result, result);
    // The outcome names the server as host and port, taken from the URL.
    QCOMPARE(outcome.server, QUrl(url).authority());
    QCOMPARE(server.targets(), targets);
    // Refused once past the cap, not read whole: what the server sent is the cap plus buffers.
    QVERIFY2(server.bodyBytesSent() < 32 * Cap, QByteArray::number(server.bodyBytesSent()));
    // A refused update leaves a line for the log naming the server, never the key.
    if (listReply.body == "selvora=1.0.0.2\r\n") {
        QCOMPARE(warnings, QStringList{});
    } else {
        const QString address = QUrl(url).authority();
        QVERIFY2(!warnings.filter("selvora.update: ").filter(address).isEmpty(),
                 qPrintable(warnings.join('\n')));
        // The key text appears in no warning.
        QVERIFY2(warnings.filter(publicKey).isEmpty(), qPrintable(warnings.join('\n')));
    }
    // A refused run leaves nothing beside the executable.
    QCOMPARE(folderEntries(folder.path()), QStringList{"Selvora"});
    QCOMPARE(readAll(executable), m_oldBuild);
    QCOMPARE(QFile::permissions(executable), permissions);
    // The old build still runs and writes its marker.
    QCOMPARE(runAndReadMarker(executable), QByteArray("old\n"));
}

void TestProgramUpdater::refusedWriteKeepsExecutable_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::addColumn<QStringList>("entriesAfter");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<UpdateResult>("result");
    QTest::addColumn<int>("requests");
    // requests counts the server targets: 2 when the archive was fetched, 1 when the folder check
    // failed first.
    QTest::newRow("disk refuses the write")
        << int(FileSizeLimit) << QStringList{"Selvora"} << "cannot store the archive entry"
        << UpdateResult::Failed << 2;
    QTest::newRow("backup name taken by a folder")
        << int(FolderAtBackupName) << QStringList{"Selvora", "Selvora.exo"}
        << "cannot keep the previous build" << UpdateResult::Failed << 2;
    // The backup falls back to a copy; the build is written and synced, then refused the path.
    QTest::newRow("executable protected: the final rename is refused")
        << int(ImmutableExecutable) << QStringList{"Selvora", "Selvora.exo"}
        << "cannot put the new build in place" << UpdateResult::NoRights << 2;
    // Found out before the download is asked for.
    QTest::newRow("folder protected: nothing can be written beside it")
        << int(ImmutableFolder) << QStringList{"Selvora"}
        << "cannot create a file beside the executable" << UpdateResult::NoRights << 1;
}

void TestProgramUpdater::refusedWriteKeepsExecutable()
{
    QFETCH(int, obstacle);
    QFETCH(QStringList, entriesAfter);
    QFETCH(QString, logged);
    QFETCH(UpdateResult, result);
    QFETCH(int, requests);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    // Group-writable: a mode the usual file creation mask would not give a new file.
    writeExecutable(executable, m_oldBuild, 0775);
    // A folder with content sits where the backup would go, so it cannot be replaced.
    if (obstacle == FolderAtBackupName)
        QVERIFY(QDir(folder.path()).mkpath("Selvora.exo/keep"));
    std::optional<ImmutableFile> protection;
    if (obstacle == ImmutableExecutable || obstacle == ImmutableFolder) {
        // The folder case protects the folder itself, so no new name can be made in it.
        protection.emplace(obstacle == ImmutableFolder ? folder.path() : executable);
        if (!protection->isSet())
            QSKIP("this file system or user cannot mark a file immutable");
    }

    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, "selvora=1.0.0.3"});
    server.setReply(archiveTarget("1.0.0.3"),
                    HttpReply{200, makeZip({{"Selvora", m_newBuild},
                                            {"Selvora.sig", m_keys.sign(m_newBuild)}})});
    const ProgramUpdater updater(server.baseUrl(), m_keys.publicText(), executable, "1.0.0.2", Cap);

    // Only the FileSizeLimit row lowers the file size limit, to 4096 bytes for the soft value.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (obstacle == FileSizeLimit)
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Mask 022 would strip group-write from a newly created file, so finding 0775 afterwards
    // proves the mode was copied.
    const mode_t savedMask = ::umask(022);
    UpdateOutcome outcome;
    QStringList warnings;
    {
        const MessageCapture capture;
        outcome = updater.run();
        warnings = MessageCapture::lines();
    }
    // Limit, signal handler, immutable flag and mask are all put back before the checks, which
    // return on failure and could leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    protection.reset();
    ::umask(savedMask);

    QCOMPARE(outcome.result, result);
    QVERIFY2(!warnings.filter("selvora.update: ").filter(logged).isEmpty(),
             qPrintable(warnings.join('\n')));
    QCOMPARE(server.targets().size(), requests);
    QCOMPARE(folderEntries(folder.path()), entriesAfter);
    QCOMPARE(readAll(executable), m_oldBuild);
    // The 0775 mode survives the refused run.
    QCOMPARE(modeOf(executable), 0775);
    QCOMPARE(runAndReadMarker(executable), QByteArray("old\n"));
    if (obstacle == ImmutableExecutable) {
        // A copied backup keeps the mode: it can be started in place of the executable.
        QCOMPARE(readAll(folder.filePath("Selvora.exo")), m_oldBuild);
        QCOMPARE(modeOf(folder.filePath("Selvora.exo")), 0775);
    }
}

void TestProgramUpdater::silentServerCancelledOrTimedOut_data()
{
    QTest::addColumn<bool>("listSilent");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<UpdateResult>("result");
    QTest::newRow("silent version list, cancelled") << true << true << UpdateResult::Cancelled;
    QTest::newRow("archive stops mid-way, cancelled") << false << true << UpdateResult::Cancelled;
    QTest::newRow("silent version list, stall time-out") << true << false << UpdateResult::NoAnswer;
    QTest::newRow("archive stops mid-way, stall time-out")
        << false << false << UpdateResult::NoAnswer;
}

void TestProgramUpdater::silentServerCancelledOrTimedOut()
{
    QFETCH(bool, listSilent);
    QFETCH(bool, cancel);
    QFETCH(UpdateResult, result);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    const QByteArray archive =
        makeZip({{"Selvora", m_newBuild}, {"Selvora.sig", m_keys.sign(m_newBuild)}});

    LoopbackHttpServer server;
    // The silent list is the first request; otherwise the list is answered at once and the archive
    // stalls half-way.
    server.setReply(ListTarget, listSilent ? HttpReply{200, {}, {}, HttpReply::Stall}
                                           : HttpReply{200, "selvora=1.0.0.3"});
    // Half at once, the rest after far longer than the test waits.
    server.setReply(archiveTarget("1.0.0.3"),
                    HttpReply{200, archive, {}, HttpReply::Trickle, 0, archive.size() / 2, 600000});
    // The list's body size, 15 bytes when it is served, used to tell when archive bytes have
    // started to flow.
    const qint64 listSize = listSilent ? 0 : QByteArray("selvora=1.0.0.3").size();

    ProgramUpdater updater(server.baseUrl(), m_keys.publicText(), executable, "1.0.0.2", Cap);
    // Cancelled rows get 600 seconds, so only the stop flag can end them in time; the others get 1
    // second.
    updater.setTimeouts(5, cancel ? 600 : 1);
    std::atomic_bool stop = false;
    UpdateOutcome outcome;
    // Given the stop flag and no progress callback; outcome is written on the worker and read here
    // only after wait.
    std::unique_ptr<QThread> worker(QThread::create([&] { outcome = updater.run(&stop, {}); }));
    worker->start();
    if (cancel) {
        if (listSilent)
            QTRY_COMPARE(server.targets().size(), 1);
        else
            QTRY_VERIFY(server.bodyBytesSent() > listSize);
        QTest::qWait(200);
        stop = true;
    }
    // Either way well before the stall time-out the cancelled run was given.
    QVERIFY(worker->wait(10000));
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.server, QUrl(server.baseUrl()).authority());
    // A silent list ends the run after one target and 0 body bytes; otherwise both targets were
    // asked for and 15 list bytes plus half the archive were sent.
    QCOMPARE(server.targets().size(), listSilent ? 1 : 2);
    QCOMPARE(server.bodyBytesSent(), listSilent ? 0 : listSize + archive.size() / 2);
    // A stopped or timed-out download leaves no file behind.
    QCOMPARE(folderEntries(folder.path()), QStringList{"Selvora"});
    QCOMPARE(readAll(executable), m_oldBuild);
}

void TestProgramUpdater::slowDownloadReportsProgress()
{
    const QByteArray archive =
        makeZip({{"Selvora", m_newBuild}, {"Selvora.sig", m_keys.sign(m_newBuild)}});
    // Trickled in parts, so several download reports arrive before the archive is complete.
    const HttpReply archiveReply{200, archive, {}, HttpReply::Trickle, 0, archive.size() / 4 + 1,
                                 50};

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, "selvora=1.0.0.3"});
    server.setReply(archiveTarget("1.0.0.3"), archiveReply);

    struct Report
    {
        UpdateStage stage;
        qint64 received;
        qint64 total;
    };
    QList<Report> reports;
    const ProgramUpdater updater(server.baseUrl(), m_keys.publicText(), executable, "1.0.0.2", Cap);
    const UpdateOutcome outcome =
        updater.run(nullptr, [&reports](UpdateStage stage, qint64 received, qint64 total) {
            reports.append({stage, received, total});
        });

    QCOMPARE(outcome.result, UpdateResult::Installed);
    QCOMPARE(outcome.version, QString("1.0.0.3"));
    QCOMPARE(readAll(executable), m_newBuild);
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.first().stage, UpdateStage::CheckingVersion);
    QCOMPARE(reports.last().stage, UpdateStage::Installing);
    // Stages never go back; within the download the count only grows, up to the whole archive.
    QList<qint64> downloaded;
    for (qsizetype i = 1; i < reports.size(); ++i) {
        // Stages are compared by enum value and never decrease.
        QVERIFY(int(reports[i].stage) >= int(reports[i - 1].stage));
        // Only download reports with bytes received are tracked; their total is the announced
        // archive size.
        if (reports[i].stage == UpdateStage::Downloading && reports[i].received > 0) {
            QVERIFY(downloaded.isEmpty() || reports[i].received > downloaded.last());
            QCOMPARE(reports[i].total, qint64(archive.size()));
            downloaded.append(reports[i].received);
        }
    }
    QVERIFY(!downloaded.isEmpty());
    QCOMPARE(downloaded.last(), qint64(archive.size()));
    // At least three distinct counts show progress during the download and not only at its end.
    QVERIFY2(downloaded.size() >= 3, QByteArray::number(downloaded.size()));
}

void TestProgramUpdater::releaseToolArchiveInstalls()
{
    // The tool's path comes from a compile definition; the test fails if it is not an executable.
    const QString tool = QStringLiteral(SELVORA_SIGN_TOOL);
    QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool + " is missing"));

    QTemporaryDir release;
    const QString build = release.filePath("Selvora");
    writeExecutable(build, m_newBuild);
    // Returns the exit code, or -1 if the tool timed out or did not exit normally.
    auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.start(tool, arguments);
        const bool finished =
            process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
        return finished ? process.exitCode() : -1;
    };
    QCOMPARE(run({"keygen", release.filePath("public.key"), release.filePath("secret.key")}), 0);
    // The secret key is readable and writable by its owner alone.
    QCOMPARE(QFile::permissions(release.filePath("secret.key")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(run({"sign", release.filePath("secret.key"), build}), 0);
    QCOMPARE(run({"verify", release.filePath("public.key"), build}), 0);
    // keygen, sign, verify and pack each must exit with 0; pack writes the archive served below.
    QCOMPARE(run({"pack", release.filePath("secret.key"), build, release.filePath("update.zip")}),
             0);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, "selvora=1.0.0.3"});
    server.setReply(archiveTarget("1.0.0.3"),
                    HttpReply{200, readAll(release.filePath("update.zip"))});

    // The public key file's text is used as the key setting, as given.
    const QString publicKey = QString::fromLatin1(readAll(release.filePath("public.key")));
    QVERIFY(
        ProgramUpdater(server.baseUrl(), publicKey, executable, "1.0.0.2", Cap).UpdateProgram());
    QCOMPARE(readAll(executable), m_newBuild);
}

void TestProgramUpdater::backupName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backup");
    // Each lower-case ".exe" becomes ".exo"; a name with none gets ".exo" appended, so
    // "Selvora.EXE" keeps its capitals and becomes "Selvora.EXE.exo".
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
    // The built-in key must be usable for verification.
    QVERIFY(BuildVerifier(UpdateSettings::DefaultPublicKey).hasValidKey());
    // The build's version reaches the program in the four-number form the version list uses.
    const QString version = QString::fromLatin1(UpdateSettings::RunningVersion);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch(),
        qPrintable(version));
}

QTEST_GUILESS_MAIN(TestProgramUpdater)
#include "tst_ProgramUpdater.moc"
