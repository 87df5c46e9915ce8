#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Plain HTTP/1.0 GET of a URL. A response with any status code counts as an answer and
// replaces the target; a transport failure (no answer, cut transfer, time-out) leaves the
// target as it was. Failures of the client itself are thrown as std::runtime_error.

// The body's lines (split at CR, LF or CR LF), one character per byte of the body.
void GetUrlText(const QString& url, QStringList& lines);

// The whole body.
void GetUrlData(const QString& url, QByteArray& data);
