#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Adds entries to the document information of a finished PDF file by an incremental update:
// the old bytes stay as they are, and a new information dictionary (the old entries plus the
// new ones) follows with its own cross-reference section and trailer.
class ReportPdfInfo
{
  public:
    // Keys without the slash, e.g. "Author". Throws ReportError when the file is not a PDF
    // with a classic cross-reference table.
    static QByteArray addEntries(const QByteArray& pdf,
                                 const QList<QPair<QByteArray, QString>>& entries);

    // The same as bytes to append to a file written elsewhere, given its start (where the
    // writer puts the old dictionary), its last kTailBytes and its size.
    static constexpr int kTailBytes = 4096;
    static QByteArray update(const QByteArray& head, const QByteArray& tail, qint64 fileSize,
                             const QList<QPair<QByteArray, QString>>& entries);

    // A PDF text string: literal when plain ASCII, UTF-16BE with a byte order mark otherwise.
    static QByteArray textString(const QString& text);
};
