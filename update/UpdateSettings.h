#pragma once

#include "SelvoraVersion.h"

#include <QString>

// Built-in defaults of the update settings; the settings store may override each of them.
namespace UpdateSettings {

inline constexpr const char* DefaultHost = "update.selvora.ru";
inline constexpr int DefaultPort = 80;

// The most a download, and each file unpacked from it, may hold, in megabytes.
inline constexpr int DefaultMaxSizeMb = 200;

// Ed25519 public key (base64) of the release key pair; the secret half never enters the repository.
inline constexpr const char* DefaultPublicKey = "mACl3xzkjf6ty5uHL/QMyz98sthHXxhV7K4+lg5l+h0=";

// The version of this build, as the server's version list writes it.
inline constexpr const char* RunningVersion = kSelvoraVersion;

inline QString serverUrl(const QString& host, int port)
{
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

// Megabytes of the size setting in bytes; a size that is no positive number is the default.
inline qint64 maxSizeBytes(int megabytes)
{
    return qint64(megabytes > 0 ? megabytes : DefaultMaxSizeMb) * 1024 * 1024;
}

} // namespace UpdateSettings
