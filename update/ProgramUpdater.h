#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Replaces the running executable with the build the update server offers for it.
class ProgramUpdater
{
  public:
    // serverUrl: "http://host:port"; publicKey: the release key as hex or base64 text;
    // runningVersion: this build's version as the server's version list writes it;
    // maxSize: the most bytes a download, and each file unpacked from it, may hold.
    ProgramUpdater(const QString& serverUrl, const QString& publicKey,
                   const QString& executablePath, const QString& runningVersion, qint64 maxSize);

    // True when a new, correctly signed build now stands at the executable's path. Never throws.
    // The download and the build are held in files beside the executable, never whole in memory.
    bool UpdateProgram() const;
    // Starts the executable detached, from its own folder.
    bool startNewInstance() const;

    QString versionListUrl() const;
    QString archiveUrl(const QString& version) const;

  private:
    bool verified(QFileDevice& build, const QByteArray& signature) const;

    QString m_serverUrl;
    QString m_publicKey;
    QString m_executablePath;
    QString m_runningVersion;
    qint64 m_maxSize;
};
