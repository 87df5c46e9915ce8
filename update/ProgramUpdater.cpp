#include "update/ProgramUpdater.h"

#include "update/BuildVerifier.h"
#include "update/ExecutableReplacer.h"
#include "update/UnzipEntry.h"
#include "update/Utils.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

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

} // namespace

ProgramUpdater::ProgramUpdater(const QString& serverUrl, const QString& publicKey,
                               const QString& executablePath, const QString& runningVersion)
    : m_serverUrl(serverUrl), m_publicKey(publicKey),
      m_executablePath(QFileInfo(executablePath).absoluteFilePath()),
      m_runningVersion(runningVersion)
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
    try {
        const QString fileName = QFileInfo(m_executablePath).fileName();

        QStringList versionList;
        GetUrlText(versionListUrl(), versionList);
        for (QString& line : versionList)
            line = lowerLatinLetters(line);

        const QString version = valueOf(versionList, fileName);
        if (version == m_runningVersion)
            return false;

        QByteArray archive;
        GetUrlData(archiveUrl(version), archive);
        if (archive.isEmpty())
            return false;

        QByteArray build;
        UnzipEntry(archive, build, fileName);
        if (build.isEmpty())
            return false;

        QByteArray signature;
        UnzipEntry(archive, signature, fileName + QStringLiteral(".sig"));
        if (!BuildVerifier(m_publicKey).verify(build, signature))
            return false;

        ExecutableReplacer(m_executablePath).replaceWith(build);
        return true;
    } catch (...) {
        return false;
    }
}

bool ProgramUpdater::startNewInstance() const
{
    const QFileInfo executable(m_executablePath);
    return QProcess::startDetached(m_executablePath, {}, executable.absolutePath());
}
