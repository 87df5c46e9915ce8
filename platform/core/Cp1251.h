#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 1251: every byte of text the system stores or exchanges.
namespace Cp1251 {

QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}
// Characters the code page lacks become '?'.
QByteArray encode(const QString& text);
// The characters of text the code page lacks, each once, in the order they first appear; a
// character outside the Basic Multilingual Plane (an emoji) stays one character. Empty when
// encode() would keep the text as it is.
QString unencodable(const QString& text);
// Why text holding these characters (as unencodable() gives them) is not taken, in Russian; a
// character that is not printable is named by its code (U+200D).
QString refusalMessage(const QString& characters);

} // namespace Cp1251
