/*
 * Converts text between Qt's UTF-16 strings and the single-byte Windows-1251 code page, one byte
 * per UTF-16 unit each way. Bytes below 0x80 and 0xC0–0xFF map by arithmetic, and 0x80–0xBF go
 * through the kHigh80 table in both directions. unencodable() finds what encode() would turn into
 * '?', and refusalMessage() turns that result into the user-facing refusal text.
 */
#include "platform/core/Cp1251.h"

#include <QStringList>

#include <array>

namespace {

// Upper half of the code page; 0x98 is unassigned and maps to itself.
constexpr std::array<char16_t, 64> kHigh80 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Three ranges: ASCII stays as is, 0xC0–0xFF is a linear run (0xC5 gives 0x0415), and 0x80–0xBF is
// looked up at b - 0x80 (0x81 reads kHigh80[1]).
char16_t toUnicode(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    return kHigh80[b - 0x80];
}

// The byte for c, or -1 when the code page lacks it.
int byteFor(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    // The reverse of toUnicode's table case is a linear scan of the 64 entries; a miss returns -1.
    for (size_t i = 0; i < kHigh80.size(); ++i) {
        if (kHigh80[i] == c)
            return int(0x80 + i);
    }
    return -1;
}

char fromUnicode(char16_t c)
{
    const int b = byteFor(c);
    // This substitution makes encode() lossy, and unencodable() reports exactly what it would
    // replace.
    return b < 0 ? '?' : char(b);
}

} // namespace

namespace Cp1251 {

QString decode(const char* data, qsizetype size)
{
    // There is one QChar per byte, so the string is exactly size characters long; decoding cannot
    // fail.
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i)
        dst[i] = QChar(toUnicode(static_cast<unsigned char>(data[i])));
    return out;
}

QByteArray encode(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = fromUnicode(src[i].unicode());
    return out;
}

QString unencodable(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (byteFor(text.at(i).unicode()) >= 0)
            continue;
        qsizetype n = 1;
        // A whole pair is taken as one entry and the low half is skipped by the i += n - 1 below,
        // so an emoji is listed once, not as two broken halves.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            n = 2;
        const QString c = text.mid(i, n);
        // Duplicates are dropped, which keeps the order of first appearance.
        if (!out.contains(c))
            out += c;
        i += n - 1;
    }
    return out;
}

QString refusalMessage(const QString& characters)
{
    QStringList names;
    // toUcs4 joins surrogate pairs back into single code points. Printable ones are quoted and
    // others are named in hex, padded to four digits and upper-cased, so 0x200D gives "U+200D".
    for (const char32_t c : characters.toUcs4()) {
        if (QChar::isPrint(c))
            names << QStringLiteral("«%1»").arg(QString::fromUcs4(&c, 1));
        else
            names << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    const QString list = names.join(QStringLiteral(", "));
    // The singular wording is used for one character and the plural for several.
    if (names.size() == 1)
        return QStringLiteral("Символ %1 нельзя сохранить в базе данных (кодировка Windows-1251), "
                              "поэтому ввод не принят.")
            .arg(list);
    return QStringLiteral("Символы %1 нельзя сохранить в базе данных (кодировка Windows-1251), "
                          "поэтому ввод не принят.")
        .arg(list);
}

} // namespace Cp1251
