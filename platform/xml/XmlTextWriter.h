#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class XmlElement;

// Writes an element tree as the system's XML text: Windows-1251, CR LF after every line,
// 2 blanks of indentation per level up to XmlElement::maxDepth, values escaped.
class XmlTextWriter
{
  public:
    static QString declaration();
    static QString escape(const QString& value);
    // The lines of the text, without their CR LF.
    static QStringList toLines(const XmlElement& root);
    static QByteArray toBytes(const XmlElement& root);
};
