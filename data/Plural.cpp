/*
 * Picks one of three noun forms from the last two digits of |n|. For example, 112 has m100 12 and
 * takes many, and 22 ends in 2 and takes few.
 */
#include "data/Plural.h"

QString Plural::form(qint64 n, const QString& one, const QString& few, const QString& many)
{
    const qint64 m100 = (n < 0 ? -n : n) % 100;
    const qint64 m10 = m100 % 10;
    if (m100 >= 11 && m100 <= 14)
        return many;
    if (m10 == 1)
        return one;
    if (m10 >= 2 && m10 <= 4)
        return few;
    return many;
}

QString Plural::count(qint64 n, const QString& one, const QString& few, const QString& many)
{
    return QString::number(n) + QLatin1Char(' ') + form(n, one, few, many);
}
