#pragma once

#include "update/UpdateResult.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class QFileDevice;

// Replaces the running executable with the build the update server offers for it. Holds only
// values, so a copy may run on a worker thread.
class ProgramUpdater
{
  public:
    // serverUrl: "http://host:port"; publicKey: the release key as hex or base64 text;
    // runningVersion: this build's version as the server's version list writes it;
    // maxSize: the most bytes a download, and each file unpacked from it, may hold.
    ProgramUpdater(const QString& serverUrl, const QString& publicKey,
                   const QString& executablePath, const QString& runningVersion, qint64 maxSize);

    // How long a connect may take, and how long the server may send nothing, before it counts
    // as not answering.
    void setTimeouts(int connectSeconds, int stallSeconds);

    // Checks, downloads and installs; never throws. cancel, set from another thread, stops it
    // before the executable is touched; progress is called on the calling thread.
    // The download and the build are held in files beside the executable, never whole in memory.
    UpdateOutcome run(const std::atomic_bool* cancel = nullptr,
                      const UpdateProgressHandler& progress = {}) const;
    // True when a new, correctly signed build now stands at the executable's path. Never throws.
    bool UpdateProgram() const { return run().installed(); }
    // Starts the executable detached, from its own folder.
    bool startNewInstance() const;

    QString versionListUrl() const;
    QString archiveUrl(const QString& version) const;

  private:
    UpdateResult install(const std::atomic_bool* cancel, const UpdateProgressHandler& progress,
                         QString& version) const;
    bool verified(QFileDevice& build, const QByteArray& signature) const;

    QString m_serverUrl;
    QString m_publicKey;
    QString m_executablePath;
    QString m_runningVersion;
    qint64 m_maxSize;
    int m_connectSeconds = 15;
    int m_stallSeconds = 30;
};
