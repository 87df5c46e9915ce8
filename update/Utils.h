#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

// Plain HTTP/1.0 GET of a URL. A response with any status code counts as an answer; a transport
// failure (no answer, cut transfer, time-out) does not. A body longer than maxSize bytes, whether
// announced or counted as it arrives, is refused with std::runtime_error as soon as it is known,
// without receiving the rest; so are failures of the client itself.

// The body's lines (split at CR, LF or CR LF), one character per byte of the body. An answer
// replaces the target; a transport failure leaves it as it was.
void GetUrlText(const QString& url, QStringList& lines, qint64 maxSize);

// Writes the body to target as it arrives. False on a transport failure, when target may hold
// part of the body.
bool GetUrlFile(const QString& url, QIODevice& target, qint64 maxSize);
