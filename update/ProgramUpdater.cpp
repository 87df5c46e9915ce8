/*
 * Runs one update as a chain of steps: read the server's version list, compare the entry for the
 * executable's file name with the running version, download the archive into a hidden file beside
 * the executable, unpack the build and its signature from it, check the signature, and rename the
 * build over the executable. install carries out the steps and ends either by returning a result
 * or by throwing. run catches every exception, turns it into an UpdateOutcome and logs it. The
 * cancel flag is handed to the transfers and also checked between steps, the last time just before
 * the replacement.
 */
#include "update/ProgramUpdater.h"

#include "update/BuildVerifier.h"
#include "update/ExecutableReplacer.h"
#include "update/UnzipEntry.h"
#include "update/UpdateLog.h"
#include "update/Utils.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <stdexcept>

namespace {

const QString UpdateScript = QStringLiteral("/client_scripts/version_selv/update_exe.php");

// Only A to Z: the list is single-byte text whose other letters stay as sent.
QString lowerLatinLetters(QString text)
{
    // The values are lowered as well as the names, so "App.EXE=V2" becomes "app.exe=v2", and the
    // version later compared with the running version is in lower case.
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    }
    return text;
}

// Value of the first "name=value" line whose name matches, case ignored; empty when none does.
QString valueOf(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        // Only the first '=' splits, so a value may itself hold '='; a line without '=' is
        // skipped.
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        if (separator >= 0 &&
            QStringView(line).left(separator).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(separator + 1);
    }
    return {};
}

// The server as a log line may show it: no user or password.
QString shownServer(const QString& serverUrl)
{
    return QUrl(serverUrl).toString(QUrl::RemoveUserInfo);
}

// The server as the user is told it: the host, with the port when it is not the usual one.
QString serverName(const QString& serverUrl)
{
    const QUrl url(serverUrl);
    const int port = url.port(80);
    return port == 80 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(port);
}

UpdateResult resultOf(TransferEnd end)
{
    // Answered falls through to Failed. install calls this only with the other ends, and a value
    // outside the enum also ends as Failed.
    switch (end) {
    case TransferEnd::Answered:
        break;
    case TransferEnd::NoConnection:
        return UpdateResult::NoConnection;
    case TransferEnd::NoAnswer:
        return UpdateResult::NoAnswer;
    case TransferEnd::ConnectionLost:
        return UpdateResult::ConnectionLost;
    case TransferEnd::Cancelled:
        return UpdateResult::Cancelled;
    }
    return UpdateResult::Failed;
}

// Far more than a detached signature takes; the check refuses anything but its exact size.
constexpr qint64 SignatureMaxSize = 4096;

} // namespace

bool ProgramUpdater::verified(QFileDevice& build, const QByteArray& signature) const
{
    // The flush puts any buffered bytes into the file before its size is read and mapped, so the
    // mapping covers the whole build. install has already refused an empty build, so size is never
    // zero here.
    if (!build.flush())
        throw std::runtime_error("cannot store the new build");
    // Mapped, not read: the build is checked where it lies on disk.
    const qint64 size = build.size();
    uchar* bytes = build.map(0, size);
    if (!bytes)
        throw std::runtime_error(
            QStringLiteral("cannot read the new build: %1").arg(build.errorString()).toStdString());
    // fromRawData wraps the mapped bytes without copying them, which is why the unmap must wait
    // until verify has returned.
    const bool valid =
        BuildVerifier(m_publicKey)
            .verify(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), size), signature);
    build.unmap(bytes);
    return valid;
}

ProgramUpdater::ProgramUpdater(const QString& serverUrl, const QString& publicKey,
                               const QString& executablePath, const QString& runningVersion,
                               qint64 maxSize)
    : m_serverUrl(serverUrl), m_publicKey(publicKey),
      m_executablePath(QFileInfo(executablePath).absoluteFilePath()),
      m_runningVersion(runningVersion), m_maxSize(maxSize)
{
    while (m_serverUrl.endsWith(QLatin1Char('/')))
        m_serverUrl.chop(1);
}

QString ProgramUpdater::versionListUrl() const
{
    return m_serverUrl + UpdateScript + QStringLiteral("?operation=VersionList");
}

QString ProgramUpdater::archiveUrl(const QString& version) const
{
    // The server's text goes in as data only: it cannot end the query or add a parameter.
    const QByteArray encoded = version.toLatin1().toPercentEncoding();
    // For example, version "1.2 b" goes in as "1.2%20b", followed by ".zip".
    return m_serverUrl + UpdateScript +
           QStringLiteral("?operation=getUpdate&exeName=Selvora&newVer=") +
           QString::fromLatin1(encoded) + QStringLiteral(".zip");
}

void ProgramUpdater::setTimeouts(int connectSeconds, int stallSeconds)
{
    m_connectSeconds = connectSeconds;
    m_stallSeconds = stallSeconds;
}

UpdateOutcome ProgramUpdater::run(const std::atomic_bool* cancel,
                                  const UpdateProgressHandler& progress) const
{
    UpdateOutcome outcome;
    // The server is filled in before install runs, so a failed outcome still names it. install
    // fills version through its reference, so the log line shows the version as far as it was
    // read.
    outcome.server = serverName(m_serverUrl);
    const QString server = shownServer(m_serverUrl);
    try {
        outcome.result = install(cancel, progress, outcome.version);
        return outcome;
    } catch (const UpdateError& e) {
        outcome.result = e.result();
        outcome.detail = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        outcome.detail = QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (outcome.detail.isEmpty())
        qCWarning(lcUpdate, "update from %s to version %s failed", qUtf8Printable(server),
                  qUtf8Printable(outcome.version));
    else
        qCWarning(lcUpdate, "update from %s to version %s failed: %s", qUtf8Printable(server),
                  qUtf8Printable(outcome.version), qUtf8Printable(outcome.detail));
    return outcome;
}

UpdateResult ProgramUpdater::install(const std::atomic_bool* cancel,
                                     const UpdateProgressHandler& progress, QString& version) const
{
    const QString server = shownServer(m_serverUrl);
    const QString fileName = QFileInfo(m_executablePath).fileName();
    // The guard lets callers pass an empty handler, which is run's default.
    auto report = [&progress](UpdateStage stage, qint64 received, qint64 total) {
        if (progress)
            progress(stage, received, total);
    };
    // Each check that finds the flag set writes its own log line.
    auto cancelled = [cancel, &server] {
        if (!cancel || !cancel->load())
            return false;
        qCInfo(lcUpdate, "update from %s: cancelled", qUtf8Printable(server));
        return true;
    };
    TransferOptions options;
    options.connectTimeoutSeconds = m_connectSeconds;
    options.stallSeconds = m_stallSeconds;
    options.cancel = cancel;

    report(UpdateStage::CheckingVersion, 0, -1);
    QStringList versionList;
    // The list is capped at m_maxSize like every download. Any end other than Answered maps
    // straight to a result.
    const TransferEnd listed = GetUrlText(versionListUrl(), versionList, m_maxSize, options);
    if (listed != TransferEnd::Answered)
        return resultOf(listed);
    for (QString& line : versionList)
        line = lowerLatinLetters(line);

    // fileName keeps its case; valueOf ignores case, so "App.exe" still finds the lowered
    // "app.exe" line.
    version = valueOf(versionList, fileName);
    // An exact, case-sensitive comparison with no ordering: any other value, an older one
    // included, counts as a build to install.
    if (version == m_runningVersion)
        return UpdateResult::UpToDate;
    // This is only a warning; install goes on with the empty version, and archiveUrl then asks for
    // just ".zip".
    if (version.isEmpty() && !versionList.isEmpty())
        qCWarning(lcUpdate, "update from %s: the version list names no build of %s",
                  qUtf8Printable(server), qUtf8Printable(fileName));
    if (cancelled())
        return UpdateResult::Cancelled;

    // temporaryFile throws NoRights when the folder refuses new files. Both temporary files are
    // removed on every return or throw below.
    const ExecutableReplacer replacer(m_executablePath);
    const auto archive = replacer.temporaryFile(QStringLiteral("zip"));
    report(UpdateStage::Downloading, 0, -1);
    options.progress = [&report](qint64 received, qint64 total) {
        report(UpdateStage::Downloading, received, total);
    };
    const TransferEnd downloaded = GetUrlFile(archiveUrl(version), *archive, m_maxSize, options);
    // The flush makes size() count every byte written before it is tested against zero.
    if (!archive->flush())
        throw std::runtime_error("cannot store the archive");
    if (downloaded != TransferEnd::Answered || archive->size() == 0) {
        qCWarning(lcUpdate, "update from %s: no archive of version %s", qUtf8Printable(server),
                  qUtf8Printable(version));
        // An Answered transfer with an empty body is NoBuild; any other end maps through resultOf.
        return downloaded == TransferEnd::Answered ? UpdateResult::NoBuild : resultOf(downloaded);
    }
    if (cancelled())
        return UpdateResult::Cancelled;

    report(UpdateStage::Installing, archive->size(), archive->size());
    // The build is unpacked beside the executable, so replaceWith's final rename stays within one
    // file system.
    const auto build = replacer.temporaryFile(QStringLiteral("new"));
    if (!UnzipEntry(archive->fileName(), *build, fileName, m_maxSize) || build->size() == 0) {
        qCWarning(lcUpdate, "update from %s: the archive of version %s holds no %s",
                  qUtf8Printable(server), qUtf8Printable(version), qUtf8Printable(fileName));
        return UpdateResult::NoBuild;
    }

    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    // The result is ignored. A missing ".sig" entry leaves the buffer empty, verify refuses any
    // size but crypto_sign_BYTES, and the update ends as BadSignature. An entry over
    // SignatureMaxSize throws TooLarge.
    UnzipEntry(archive->fileName(), signature, fileName + QStringLiteral(".sig"), SignatureMaxSize);
    if (!verified(*build, signature.data())) {
        qCWarning(lcUpdate, "update from %s: the build of version %s fails the signature check",
                  qUtf8Printable(server), qUtf8Printable(version));
        return UpdateResult::BadSignature;
    }
    // The last moment a cancel is heard: past it the build is put in place in one step.
    if (cancelled())
        return UpdateResult::Cancelled;

    // A throw here reaches run as NoRights or Failed, and the executable stands as before.
    replacer.replaceWith(*build);
    qCInfo(lcUpdate, "update from %s: version %s installed as %s", qUtf8Printable(server),
           qUtf8Printable(version), qUtf8Printable(m_executablePath));
    return UpdateResult::Installed;
}

bool ProgramUpdater::startNewInstance() const
{
    const QFileInfo executable(m_executablePath);
    // No arguments are passed; the working folder is the executable's own.
    if (QProcess::startDetached(m_executablePath, {}, executable.absolutePath()))
        return true;
    qCWarning(lcUpdate, "cannot start the updated program %s", qUtf8Printable(m_executablePath));
    return false;
}
