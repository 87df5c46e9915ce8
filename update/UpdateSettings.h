#pragma once

#include "SelvoraVersion.h"

#include <QString>

// Built-in defaults of the update settings; the settings store may override each of them.
namespace UpdateSettings {

inline constexpr const char* DefaultHost = "update.selvora.ru";
inline constexpr int DefaultPort = 80;

// Ed25519 public key (base64) of the release key pair; the secret half never enters the repository.
inline constexpr const char* DefaultPublicKey = "mACl3xzkjf6ty5uHL/QMyz98sthHXxhV7K4+lg5l+h0=";

// The version of this build, as the server's version list writes it.
inline constexpr const char* RunningVersion = kSelvoraVersion;

inline QString serverUrl(const QString& host, int port)
{
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

} // namespace UpdateSettings
