/*
 * Builds the caption from the three filter texts, leaving out those that filter nothing, and
 * decides which texts those are.
 */
#include "print/FilterCaption.h"

#include <QStringList>

QString FilterCaption::text(const QString& faculty, const QString& course, const QString& country)
{
    QStringList parts;
    const auto add = [&parts](const char* name, const QString& shown) {
        if (!filtersNothing(shown))
            parts.append(QString::fromUtf8(name) + QStringLiteral(": ") + shown.simplified());
    };
    add("факультет", faculty);
    add("курс", course);
    add("страна", country);
    if (parts.isEmpty())
        return QStringLiteral("Все студенты");
    QString line = parts.join(QStringLiteral("; "));
    // Only the first label is capitalised; parts is not empty here, so line[0] exists.
    line[0] = line[0].toUpper();
    return line;
}

bool FilterCaption::filtersNothing(const QString& shown)
{
    const QString s = shown.trimmed();
    return s.isEmpty() || s.startsWith(QStringLiteral("<Все"));
}
