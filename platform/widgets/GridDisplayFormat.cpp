/*
 * Turns numbers and date-times into text by picture strings. format dispatches on the variant's
 * type; formatNumber picks a ';' section by the value's sign and has applySection split it into
 * literal prefix, digit picture and suffix; formatDateTime reads the pattern in runs of one letter
 * and tells minutes from months by an earlier hour.
 */
#include "platform/widgets/GridDisplayFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// Splits at ';' outside quotes and keeps the quote characters, so applySection can still tell
// literals apart: "0.00;'a;b'" gives "0.00" and "'a;b'".
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    sections.append(current);
    return sections;
}

// Only the first unquoted run of 0 # . , forms the picture; anything after it, picture characters
// included, goes to the suffix.
QString applySection(double value, const QString& section)
{
    // Literal text before and after the digit picture; the picture itself.
    QString prefix, suffix, picture;
    bool inPicture = false, afterPicture = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString* out = afterPicture ? &suffix : &prefix;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out->append(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            if (inPicture) {
                inPicture = false;
                afterPicture = true;
            }
            quote = c;
            continue;
        }
        const bool pictureChar = c == u'0' || c == u'#' || c == u'.' || c == u',';
        if (pictureChar && !afterPicture) {
            inPicture = true;
            picture.append(c);
        } else {
            if (inPicture) {
                inPicture = false;
                afterPicture = true;
            }
            (afterPicture ? suffix : prefix).append(c);
        }
    }
    if (picture.isEmpty())
        return prefix + suffix;

    const int point = picture.indexOf(u'.');
    const QString intPart = point < 0 ? picture : picture.left(point);
    const QString fracPart = point < 0 ? QString() : picture.mid(point + 1).remove(u',');
    const bool grouping = intPart.contains(u',');
    // Zeros before the point set the fewest whole digits, each place after it a possible fraction
    // digit, and the last 0 there how many always show: "#,##0.0#" gives minInt 1, maxFrac 2,
    // minFrac 1, so 1234.567 shows as 1,234.57 and 3.5 as 3.5.
    const int minInt = int(intPart.count(u'0'));
    const int maxFrac = int(fracPart.size());
    const int minFrac = int(fracPart.lastIndexOf(u'0')) + 1;

    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString whole = digits, frac;
    const int dot = digits.indexOf(u'.');
    if (dot >= 0) {
        whole = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    while (frac.size() > minFrac && frac.endsWith(u'0'))
        frac.chop(1);
    // With no 0 before the point a lone leading 0 goes, so "#.##" shows 0.5 as .5.
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    const QLocale locale;
    if (grouping) {
        // Separators go every three digits from the right: 1234567 becomes 1,234,567.
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, locale.groupSeparator());
    }
    QString text = whole;
    if (!frac.isEmpty())
        text += locale.decimalPoint() + frac;
    return prefix + text + suffix;
}

} // namespace

QString GridDisplayFormat::formatNumber(double value, const QString& format)
{
    const QStringList sections = splitSections(format);
    // A non-empty third section serves exactly zero and a non-empty second one negatives, which
    // get no '-' so that section's own literals show the sign; otherwise the first section is
    // used.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return applySection(0, sections[2]);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return applySection(value, sections[1]);
    const QString text = applySection(value, sections[0]);
    // The first section gets a '-' only when a nonzero digit shows, so -0.001 under "0.00" reads
    // 0.00.
    const bool zeroShown = text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return value < 0 && zeroShown ? u'-' + text : text;
}

QString GridDisplayFormat::formatDateTime(const QDateTime& value, const QString& format)
{
    const QLocale locale;
    QString out;
    // Set by an h run and cleared only by the next m run, so the first m or mm after any h means
    // minutes: "hh:mm" shows minutes, "dd/mm" the month.
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            // A quote starts literal text up to its match; with no match the rest of the format is
            // literal.
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        int run = 1;
        while (i + run < format.size() && format[i + run].toLower() == lower)
            ++run;
        const QDate d = value.date();
        const QTime t = value.time();
        switch (lower.unicode()) {
        case 'y':
            // One or two y give the year's last two digits, zero padded; three or more give the
            // full year.
            out += run <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QChar(u'0'))
                            : QString::number(d.year());
            break;
        case 'm':
            if (afterHour && run <= 2)
                out += QStringLiteral("%1").arg(t.minute(), run, 10, QChar(u'0'));
            else if (run >= 4)
                out += locale.standaloneMonthName(d.month(), QLocale::LongFormat);
            else if (run == 3)
                out += locale.monthName(d.month(), QLocale::ShortFormat);
            else
                out += QStringLiteral("%1").arg(d.month(), run, 10, QChar(u'0'));
            afterHour = false;
            break;
        case 'd':
            if (run >= 4)
                out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += QStringLiteral("%1").arg(d.day(), run, 10, QChar(u'0'));
            break;
        case 'h':
            // Hour, minute and second runs pad to at most two digits, so hhh acts as hh.
            out += QStringLiteral("%1").arg(t.hour(), qMin(run, 2), 10, QChar(u'0'));
            afterHour = true;
            i += run;
            continue;
        case 'n':
            out += QStringLiteral("%1").arg(t.minute(), qMin(run, 2), 10, QChar(u'0'));
            break;
        case 's':
            out += QStringLiteral("%1").arg(t.second(), qMin(run, 2), 10, QChar(u'0'));
            break;
        default:
            out += QString(run, c);
            i += run;
            continue;
        }
        i += run;
    }
    return out;
}

QString GridDisplayFormat::format(const QVariant& value, const QString& format)
{
    if (format.isEmpty() || value.isNull())
        return QString();
    // Integers and doubles are all formatted as doubles; a bare date gets midnight and a bare time
    // a fixed date, so both go through formatDateTime.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return formatNumber(value.toDouble(), format);
    case QMetaType::QDate:
        return formatDateTime(QDateTime(value.toDate(), QTime(0, 0)), format);
    case QMetaType::QDateTime:
        return formatDateTime(value.toDateTime(), format);
    case QMetaType::QTime:
        return formatDateTime(QDateTime(QDate(1899, 12, 30), value.toTime()), format);
    default:
        return QString();
    }
}
