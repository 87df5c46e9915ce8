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

// Far more than a detached signature takes; the check refuses anything but its exact size.
constexpr qint64 SignatureMaxSize = 4096;

} // namespace

bool ProgramUpdater::verified(QFileDevice& build, const QByteArray& signature) const
{
    if (!build.flush())
        throw std::runtime_error("cannot store the new build");
    // Mapped, not read: the build is checked where it lies on disk.
    const qint64 size = build.size();
    uchar* bytes = build.map(0, size);
    if (!bytes)
        throw std::runtime_error(
            QStringLiteral("cannot read the new build: %1").arg(build.errorString()).toStdString());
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
    return m_serverUrl + UpdateScript +
           QStringLiteral("?operation=getUpdate&exeName=Selvora&newVer=") +
           QString::fromLatin1(encoded) + QStringLiteral(".zip");
}

bool ProgramUpdater::UpdateProgram() const
{
    const QString server = shownServer(m_serverUrl);
    QString version;
    try {
        const QString fileName = QFileInfo(m_executablePath).fileName();

        QStringList versionList;
        GetUrlText(versionListUrl(), versionList, m_maxSize);
        for (QString& line : versionList)
            line = lowerLatinLetters(line);

        version = valueOf(versionList, fileName);
        if (version == m_runningVersion)
            return false;
        if (version.isEmpty() && !versionList.isEmpty())
            qCWarning(lcUpdate, "update from %s: the version list names no build of %s",
                      qUtf8Printable(server), qUtf8Printable(fileName));

        const ExecutableReplacer replacer(m_executablePath);
        const auto archive = replacer.temporaryFile(QStringLiteral("zip"));
        const bool answered = GetUrlFile(archiveUrl(version), *archive, m_maxSize);
        if (!archive->flush())
            throw std::runtime_error("cannot store the archive");
        if (!answered || archive->size() == 0) {
            qCWarning(lcUpdate, "update from %s: no archive of version %s", qUtf8Printable(server),
                      qUtf8Printable(version));
            return false;
        }

        const auto build = replacer.temporaryFile(QStringLiteral("new"));
        if (!UnzipEntry(archive->fileName(), *build, fileName, m_maxSize) || build->size() == 0) {
            qCWarning(lcUpdate, "update from %s: the archive of version %s holds no %s",
                      qUtf8Printable(server), qUtf8Printable(version), qUtf8Printable(fileName));
            return false;
        }

        QBuffer signature;
        signature.open(QIODevice::WriteOnly);
        UnzipEntry(archive->fileName(), signature, fileName + QStringLiteral(".sig"),
                   SignatureMaxSize);
        if (!verified(*build, signature.data())) {
            qCWarning(lcUpdate, "update from %s: the build of version %s fails the signature check",
                      qUtf8Printable(server), qUtf8Printable(version));
            return false;
        }

        replacer.replaceWith(*build);
        qCInfo(lcUpdate, "update from %s: version %s installed as %s", qUtf8Printable(server),
               qUtf8Printable(version), qUtf8Printable(m_executablePath));
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcUpdate, "update from %s to version %s failed: %s", qUtf8Printable(server),
                  qUtf8Printable(version), e.what());
        return false;
    } catch (...) {
        qCWarning(lcUpdate, "update from %s to version %s failed", qUtf8Printable(server),
                  qUtf8Printable(version));
        return false;
    }
}

bool ProgramUpdater::startNewInstance() const
{
    const QFileInfo executable(m_executablePath);
    if (QProcess::startDetached(m_executablePath, {}, executable.absolutePath()))
        return true;
    qCWarning(lcUpdate, "cannot start the updated program %s", qUtf8Printable(m_executablePath));
    return false;
}
