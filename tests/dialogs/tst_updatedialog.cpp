/*
 * Runs the modal update window against a loopback HTTP server whose reply each test sets per
 * request target: the version list and the archive. Each test writes the old build into a
 * temporary folder and builds a ProgramUpdater that points at that server. It queues its clicks or
 * observers through whenShown before the blocking TfrmUpdate::run call. It then checks the
 * outcome, the message box text and icon, the targets the server was asked for, and that the
 * folder holds only the executable. cleanup drops queued box answers, so one test's leftovers
 * cannot answer the next test's box.
 */
#include "../update/LoopbackHttpServer.h"
#include "../update/UpdateFixtures.h"

#include "dialogs/TfrmUpdate.h"
#include "platform/widgets/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace UpdateFixtures;

namespace {

// Version-list request target; setReply keys each reply on this exact path and query, and
// server.targets() is compared against it.
const QByteArray ListTarget = "/client_scripts/version_selv/update_exe.php?operation=VersionList";
const QByteArray ArchiveTarget =
    "/client_scripts/version_selv/"
    "update_exe.php?operation=getUpdate&exeName=Selvora&newVer=1.0.0.3.zip";

// Hidden and system entries are listed too, sorted by name, so any temporary or backup file left
// beside the executable makes a comparison with {"Selvora"} fail.
QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Calls act with the update window once it is up.
void whenShown(const std::function<void(TfrmUpdate*)>& act)
{
    // A zero-delay timer fires only once an event loop runs, which here is inside the modal
    // TfrmUpdate::run called right after; if the active modal widget is then not a TfrmUpdate, the
    // cast gives null and act is skipped.
    QTimer::singleShot(0, [act] {
        if (auto* w = qobject_cast<TfrmUpdate*>(QApplication::activeModalWidget()))
            act(w);
    });
}

// A folder no one, root included, may create files in while it lives; false when the file
// system or user cannot have it so.
class ProtectedFolder
{
  public:
    // A read-only descriptor of the folder is enough for the flag ioctls, and it is kept open so
    // the destructor can restore the flags.
    explicit ProtectedFolder(const QString& path)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // flags gets the folder's current inode flags; m_set stays false when the open or this
        // read fails.
        int flags = 0;
        m_set = m_descriptor >= 0 && ::ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        // The original flags are saved before the immutable bit is added, so the destructor puts
        // back exactly what was there.
        m_flags = flags;
        flags |= FS_IMMUTABLE_FL;
        // Setting the immutable bit needs the privilege to change it and a file system that has
        // it; either lack leaves m_set false.
        m_set = m_set && ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ProtectedFolder()
    {
        // Flags are restored only if they were changed, so a failed setup never writes flags back.
        if (m_set)
            ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &m_flags);
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    // Copying is deleted because two copies would both restore the flags and close the same
    // descriptor.
    ProtectedFolder(const ProtectedFolder&) = delete;
    ProtectedFolder& operator=(const ProtectedFolder&) = delete;
    bool isSet() const { return m_set; }

  private:
    int m_descriptor;
    int m_flags = 0;
    bool m_set = false;
};

// How outcomeInWords makes the server act: Serve answers, Silent stalls the version list, Closed
// sends the updater to a port nothing listens on; rows store it as int.
enum Server
{
    Serve,
    Silent,
    Closed
};

} // namespace

// The "Обновление программы" window: it says what the update is doing, Отмена stops it at
// once, and the end is told in words.
class TstUpdateDialog : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void cancelOnSilentServerLeavesProgram();
    void slowDownloadShowsBytesThenInstalls();
    void outcomeInWords_data();
    void outcomeInWords();

  private:
    // Every updater gets this pair's public text, so only archives signed with m_keys pass the
    // signature check.
    KeyPair m_keys;
    QByteArray m_oldBuild;
};

void TstUpdateDialog::initTestCase()
{
    // Generated once and shared by all tests; each test writes m_oldBuild into its own fresh
    // folder.
    m_keys = KeyPair::generate();
    m_oldBuild = scriptBuild("old");
}

void TstUpdateDialog::cleanup()
{
    // Answers queued by a test that stopped early would otherwise answer a box in the next test.
    MessageBoxes::clearAnswers();
}

// The version list never answers; Отмена is clicked 300 ms after the window shows, and run must
// return Cancelled within 5 s of the click, with no box, no archive request and the old executable
// untouched.
void TstUpdateDialog::cancelOnSilentServerLeavesProgram()
{
    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    LoopbackHttpServer server;
    // Stall: this reply never completes, so the updater stays in its first state.
    server.setReply(ListTarget, HttpReply{200, {}, {}, HttpReply::Stall});
    // Only Отмена can end it within the test.
    ProgramUpdater updater(server.baseUrl(), m_keys.publicText(), executable, "1.0.0.2",
                           1024 * 1024);
    updater.setTimeouts(600, 600);

    QString shown;
    QElapsedTimer sinceCancel;
    whenShown([&](TfrmUpdate* w) {
        // Read when the window first shows, so it records the first state text before any
        // progress.
        shown = w->objectName() + '|' + w->windowTitle() + '|' + w->lblUpdateState->text();
        // The window answers while the request hangs: the click goes through the event loop.
        QTimer::singleShot(300, w, [&, w] {
            // Started just before the click, so elapsed() below measures from the click to run
            // returning.
            sinceCancel.start();
            QTest::mouseClick(w->btnUpdateCancel, Qt::LeftButton);
        });
    });
    // Count taken before the run, so a box raised during the run would show as a difference.
    const int boxes = MessageBoxes::requestCount();
    const UpdateOutcome outcome = TfrmUpdate::run(nullptr, updater);
    // Valid only if the click happened, which needs whenShown to have found the window.
    QVERIFY(sinceCancel.isValid());
    QVERIFY2(sinceCancel.elapsed() < 5000, QByteArray::number(sinceCancel.elapsed()));
    QCOMPARE(shown, QStringLiteral("frmUpdate|Обновление программы|Проверка версии…"));
    QCOMPARE(outcome.result, UpdateResult::Cancelled);
    // A cancel is the user's own doing: nothing more is said.
    QCOMPARE(MessageBoxes::requestCount(), boxes);
    // Only the list was asked for: the cancel came before any archive request.
    QCOMPARE(server.targets(), QList<QByteArray>{ListTarget});
    QCOMPARE(folderEntries(folder.path()), QStringList{"Selvora"});
    QCOMPARE(readAll(executable), m_oldBuild);
}

void TstUpdateDialog::slowDownloadShowsBytesThenInstalls()
{
    // Random bytes do not compress: the archive is as large as the build, about 3.4 MB.
    QByteArray build = scriptBuild("new");
    // 3500 * 1024 = 3,584,000 bytes, about 3.42 × 1,048,576, which the window is expected to show
    // as 3,4 МБ.
    QByteArray noise(3500 * 1024, '\0');
    // fillRange counts quint32 values, so size() / 4 = 896,000 of them fill every byte; seed 7
    // gives the same bytes on every run.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    build += "exit 0\n" + noise;
    // The signature is made with m_keys over the full build, so the archive passes the check and
    // installs.
    const QByteArray archive = makeZip({{"Selvora", build}, {"Selvora.sig", m_keys.sign(build)}});

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    LoopbackHttpServer server;
    server.setReply(ListTarget, HttpReply{200, "selvora=1.0.0.3\r\n"});
    // The archive is sent trickled; the checks below need at least three byte counts from this one
    // download.
    server.setReply(ArchiveTarget,
                    HttpReply{200, archive, {}, HttpReply::Trickle, 0, 256 * 1024, 80});
    // A 64 MiB limit is far above this archive's size, so the size check does not refuse it.
    const ProgramUpdater updater(server.baseUrl(), m_keys.publicText(), executable, "1.0.0.2",
                                 64 * 1024 * 1024);

    QStringList states;
    QStringList amounts;
    QList<int> bar;
    // When set, the window is saved to this path while four byte counts have been recorded.
    const QString screenshot = qEnvironmentVariable("SELVORA_UPDATE_SCREENSHOT");
    whenShown([&](TfrmUpdate* w) {
        // Runs on each progressed signal. A state is kept only when it differs from the last one
        // kept, and a byte count is stored together with the bar value, so amounts and bar stay
        // index-aligned.
        connect(w, &TfrmUpdate::progressed, w, [&, w] {
            if (states.isEmpty() || states.last() != w->lblUpdateState->text())
                states << w->lblUpdateState->text();
            if (!w->lblUpdateBytes->text().isEmpty()) {
                amounts << w->lblUpdateBytes->text();
                bar << w->pbUpdate->value();
            }
            if (amounts.size() == 4 && !screenshot.isEmpty())
                w->grab().save(screenshot);
        });
    });
    // Answers the box that announces the install, so run does not wait on it.
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    const UpdateOutcome outcome = TfrmUpdate::run(nullptr, updater);

    QCOMPARE(outcome.result, UpdateResult::Installed);
    QCOMPARE(readAll(executable), build);
    // Consecutive repeats were dropped, so this is the order of distinct states.
    QCOMPARE(states, (QStringList{"Проверка версии…", "Загрузка обновления…", "Установка…"}));
    // "1,2 МБ из 3,4 МБ": a growing count of a known total.
    const QRegularExpression pattern(QStringLiteral("^(\\d+,\\d) МБ из 3,4 МБ$"));
    QVERIFY2(amounts.size() >= 3, qPrintable(amounts.join(" / ")));
    double previous = -1;
    for (const QString& amount : amounts) {
        const QRegularExpressionMatch match = pattern.match(amount);
        QVERIFY2(match.hasMatch(), qPrintable(amount));
        // The decimal comma is turned into a point before converting: "1,2" gives 1.2.
        const double received = match.captured(1).replace(',', '.').toDouble();
        // Counts may repeat but never go down.
        QVERIFY2(received >= previous, qPrintable(amounts.join(" / ")));
        previous = received;
    }
    // The bar moved forward between the first and the last recorded count.
    QVERIFY(bar.first() < bar.last());
    const MessageBoxRequest box = MessageBoxes::lastRequest();
    QCOMPARE(box.caption, QStringLiteral("Обновление программы"));
    QCOMPARE(box.text, QStringLiteral("Установлена версия 1.0.0.3, программа будет перезапущена."));
}

// Each row ends without an install; says is a fragment of the box text, and %1 in it becomes the
// server's host and port.
void TstUpdateDialog::outcomeInWords_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<HttpReply>("archiveReply");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("protectFolder");
    QTest::addColumn<QString>("says");

    const QByteArray build = scriptBuild("new");
    // Signed with a freshly generated key, not m_keys, so the updater's public key rejects it.
    const HttpReply other{
        200, makeZip({{"Selvora", build}, {"Selvora.sig", KeyPair::generate().sign(build)}})};
    const HttpReply good{200, makeZip({{"Selvora", build}, {"Selvora.sig", m_keys.sign(build)}})};
    const QByteArray newer = "selvora=1.0.0.3\r\n";
    QTest::newRow("nothing listens")
        << int(Closed) << good << newer << false << "Нет связи с сервером обновлений %1.";
    QTest::newRow("server silent")
        << int(Silent) << good << newer << false << "Сервер обновлений %1 не отвечает.";
    QTest::newRow("signed with another key")
        << int(Serve) << other << newer << false << "не прошла проверку подписи";
    // The streamed reply is built with 64 * 1024 * 1024, far above the 1024 * 1024 limit
    // outcomeInWords gives the updater.
    QTest::newRow("larger than allowed")
        << int(Serve) << HttpReply{200, {}, {}, HttpReply::Stream, 64 * 1024 * 1024} << newer
        << false << "больше допустимого размера";
    QTest::newRow("same version") << int(Serve) << good << QByteArray("selvora=1.0.0.2\r\n")
                                  << false << "У вас последняя версия.";
    // Only this row makes the folder immutable, so the updater cannot create files beside the
    // executable.
    QTest::newRow("folder not writable")
        << int(Serve) << good << newer << true << "Нет прав на запись в папку программы";
}

void TstUpdateDialog::outcomeInWords()
{
    QFETCH(int, server);
    QFETCH(HttpReply, archiveReply);
    QFETCH(QByteArray, list);
    QFETCH(bool, protectFolder);
    QFETCH(QString, says);

    QTemporaryDir folder;
    const QString executable = folder.filePath("Selvora");
    writeExecutable(executable, m_oldBuild);
    LoopbackHttpServer http;
    // Silent stalls the list whatever the row's list holds; other rows serve the row's list.
    http.setReply(ListTarget, server == Silent ? HttpReply{200, {}, {}, HttpReply::Stall}
                                               : HttpReply{200, list});
    http.setReply(ArchiveTarget, archiveReply);
    // Closed rows send the updater to a port with no listener, and the expected text is built from
    // that URL.
    const QString url = server == Closed ? LoopbackHttpServer::closedPortUrl() : http.baseUrl();
    ProgramUpdater updater(url, m_keys.publicText(), executable, "1.0.0.2", 1024 * 1024);
    // Short timeouts let the Silent row end by timing out instead of hanging.
    updater.setTimeouts(5, 1);
    // Held in an optional so the folder is protected only for the row that asks, and the flags can
    // be restored right after run.
    std::optional<ProtectedFolder> protection;
    if (protectFolder) {
        protection.emplace(folder.path());
        // Without the privilege or file system support the row cannot be run, so it is skipped
        // rather than failed.
        if (!protection->isSet())
            QSKIP("this file system or user cannot protect a folder");
    }

    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    const UpdateOutcome outcome = TfrmUpdate::run(nullptr, updater);
    protection.reset();

    QVERIFY(!outcome.installed());
    const MessageBoxRequest box = MessageBoxes::lastRequest();
    QCOMPARE(box.caption, QStringLiteral("Обновление программы"));
    const QString expected = says.contains("%1") ? says.arg(QUrl(url).authority()) : says;
    QVERIFY2(box.text.contains(expected), qPrintable(box.text));
    // Only the up-to-date case is told with an information icon; every failure gets a warning.
    QCOMPARE(box.icon, outcome.result == UpdateResult::UpToDate ? QMessageBox::Information
                                                                : QMessageBox::Warning);
    // Whatever failed, nothing is left in the folder and the executable keeps its old bytes.
    QCOMPARE(folderEntries(folder.path()), QStringList{"Selvora"});
    QCOMPARE(readAll(executable), m_oldBuild);
}

QTEST_MAIN(TstUpdateDialog)
#include "tst_updatedialog.moc"
