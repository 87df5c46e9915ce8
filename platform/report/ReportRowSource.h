#pragma once

#include <QList>
#include <QStringList>

// The rows of a list report as their texts are printed, read a block at a time.
class ReportRowSource
{
  public:
    virtual ~ReportRowSource() = default;

    // Appends up to maxRows further rows to rows; false when the list has ended and nothing was
    // added. Errors are thrown with the reader's own text.
    virtual bool readBlock(QList<QStringList>& rows, int maxRows) = 0;
    // Rows the list holds, when known beforehand; -1 otherwise.
    virtual qint64 expectedRows() const { return -1; }
};
