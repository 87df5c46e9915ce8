#pragma once

#include <QString>
#include <QVariant>

// Display formats of grid columns: numbers by a picture of "0", "#", ",", "." with quoted
// literals and up to three ";"-separated sections (positive, negative, zero); dates and
// times by d, dd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss. Text is shown as it is.
class GridDisplayFormat
{
  public:
    // Empty when the format does not apply to the value (the caller then shows its own text).
    static QString format(const QVariant& value, const QString& format);
    static QString formatNumber(double value, const QString& format);
    static QString formatDateTime(const QDateTime& value, const QString& format);
};
