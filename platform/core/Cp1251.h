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

} // namespace Cp1251
