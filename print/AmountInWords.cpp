/*
 * Spells numbers and money sums in Russian words. number() splits a value into three-digit groups,
 * spells each group with triad() in the gender its scale word needs, and adds the scale word in
 * the form plural() picks. money() splits a signed count of hundredths into whole units in words
 * and a two-digit remainder in figures. dollars() and roubles() only supply the noun forms, and
 * figures() shows the same split in digits.
 */
#include "print/AmountInWords.h"

#include <QStringList>

namespace AmountInWords {

namespace {

// Indexed by digit. The empty entries are never appended, since triad looks up only non-zero
// digits and returns early for 10..19.
const char* const kOnes[] = {"",     "один",  "два",  "три",    "четыре",
                             "пять", "шесть", "семь", "восемь", "девять"};
const char* const kTeens[] = {"десять",       "одиннадцать", "двенадцать",  "тринадцать",
                              "четырнадцать", "пятнадцать",  "шестнадцать", "семнадцать",
                              "восемнадцать", "девятнадцать"};
const char* const kTens[] = {"",          "",           "двадцать",  "тридцать",    "сорок",
                             "пятьдесят", "шестьдесят", "семьдесят", "восемьдесят", "девяносто"};
const char* const kHundreds[] = {"",        "сто",      "двести",  "триста",    "четыреста",
                                 "пятьсот", "шестьсот", "семьсот", "восемьсот", "девятьсот"};

// Holds a scale word's three forms and the gender of the group before it: 2 000 is "две тысячи",
// while 2 000 000 is "два миллиона".
struct Scale
{
    const char* one;
    const char* few;
    const char* many;
    Gender gender;
};
// Thousands, millions, ... up to the largest of a 64-bit number.
const Scale kScales[] = {
    {"тысяча", "тысячи", "тысяч", Gender::Feminine},
    {"миллион", "миллиона", "миллионов", Gender::Masculine},
    {"миллиард", "миллиарда", "миллиардов", Gender::Masculine},
    {"триллион", "триллиона", "триллионов", Gender::Masculine},
    {"квадриллион", "квадриллиона", "квадриллионов", Gender::Masculine},
    {"квинтиллион", "квинтиллиона", "квинтиллионов", Gender::Masculine},
};

// Words of 1..999.
void triad(unsigned n, Gender gender, QStringList& words)
{
    if (n / 100)
        words << QString::fromUtf8(kHundreds[n / 100]);
    const unsigned rest = n % 100;
    if (rest >= 10 && rest < 20) {
        words << QString::fromUtf8(kTeens[rest - 10]);
        return;
    }
    if (rest / 10)
        words << QString::fromUtf8(kTens[rest / 10]);
    const unsigned unit = rest % 10;
    if (unit == 1 && gender == Gender::Feminine)
        words << QStringLiteral("одна");
    else if (unit == 2 && gender == Gender::Feminine)
        words << QStringLiteral("две");
    else if (unit)
        words << QString::fromUtf8(kOnes[unit]);
}

QString money(qint64 cents, const QString& whole, const QString& fraction)
{
    const bool negative = cents < 0;
    // Negating cents + 1 and adding 1 back in unsigned arithmetic gives the magnitude even for the
    // smallest qint64, whose plain negation overflows.
    const quint64 abs = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    const QStringList forms = whole.split(QLatin1Char('|'));
    const QStringList parts = fraction.split(QLatin1Char('|'));
    const quint64 units = abs / 100;
    const quint64 rest = abs % 100;
    // whole and fraction must each hold three forms separated by '|'. For -150: abs is 150, units
    // 1, rest 50, giving "минус один доллар США 50 центов". Units are spelled masculine, and the
    // remainder is padded to two digits.
    return QStringLiteral("%1%2 %3 %4 %5")
        .arg(negative ? QStringLiteral("минус ") : QString(), number(units),
             plural(units, forms[0], forms[1], forms[2]))
        .arg(rest, 2, 10, QLatin1Char('0'))
        .arg(plural(rest, parts[0], parts[1], parts[2]));
}

} // namespace

QString plural(quint64 n, const QString& one, const QString& few, const QString& many)
{
    // 11..14 take the many form whatever the last digit is: 21 gives one, 22 few, 11, 25 and 0
    // many.
    const quint64 lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    switch (n % 10) {
    case 1:
        return one;
    case 2:
    case 3:
    case 4:
        return few;
    default:
        return many;
    }
}

QString number(quint64 n, Gender gender)
{
    if (n == 0)
        return QStringLiteral("ноль");
    // Groups of three digits, lowest first.
    QList<unsigned> groups;
    // A quint64 has at most 20 digits, so there are at most 7 groups and scale indices go up to 5,
    // the last entry of kScales.
    for (quint64 rest = n; rest; rest /= 1000)
        groups.append(unsigned(rest % 1000));
    QStringList words;
    for (qsizetype i = groups.size() - 1; i >= 0; --i) {
        const unsigned g = groups[i];
        // Empty groups drop out together with their scale word: 1 000 005 gives "один миллион
        // пять".
        if (!g)
            continue;
        if (i == 0) {
            triad(g, gender, words);
            continue;
        }
        // Group i counts units of 1000^i, hence scale i - 1; 21 000 gives "двадцать одна тысяча".
        const Scale& scale = kScales[i - 1];
        triad(g, scale.gender, words);
        words << plural(g, QString::fromUtf8(scale.one), QString::fromUtf8(scale.few),
                        QString::fromUtf8(scale.many));
    }
    return words.join(QLatin1Char(' '));
}

QString dollars(qint64 cents)
{
    return money(cents, QStringLiteral("доллар США|доллара США|долларов США"),
                 QStringLiteral("цент|цента|центов"));
}

QString roubles(qint64 kopecks)
{
    return money(kopecks, QStringLiteral("рубль|рубля|рублей"),
                 QStringLiteral("копейка|копейки|копеек"));
}

QString figures(qint64 cents)
{
    const bool negative = cents < 0;
    const quint64 abs = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    QString whole = QString::number(abs / 100);
    // Blanks go in from the right every three digits, so 13500000 cents gives "135 000,00"; three
    // digits or fewer get none.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return QStringLiteral("%1%2,%3")
        .arg(negative ? QStringLiteral("-") : QString(), whole)
        .arg(int(abs % 100), 2, 10, QLatin1Char('0'));
}

} // namespace AmountInWords
