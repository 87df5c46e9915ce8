#pragma once

#include <QString>

// The line under a printed list's title that says which students it holds, built from what
// the filter boxes show, e.g. "Факультет: Медицинский; курс: 3; страна: Казахстан".
class FilterCaption
{
  public:
    // A box showing nothing or one of its "<Все ...>" rows filters nothing and is left out;
    // with no filter at all the line is "Все студенты".
    static QString text(const QString& faculty, const QString& course, const QString& country);

    static bool filtersNothing(const QString& shown);
};
