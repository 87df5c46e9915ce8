#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class XmlElement;

// Reads the system's XML text into an element tree. It never rejects a text: whatever could be
// read is kept, and what could not is listed in problems() for the caller to show. Elements
// deeper than XmlElement::maxDepth levels below the root are dropped with their content.
class XmlTextReader
{
  public:
    // The root's previous content is discarded.
    void read(QStringView text, XmlElement& root);
    // Windows-1251 bytes; the declaration's encoding is not looked at.
    void read(const QByteArray& bytes, XmlElement& root);
    // Lines as a document travels in memory; they are joined with CR LF.
    void readLines(const QStringList& lines, XmlElement& root);

    const QStringList& problems() const { return m_problems; }

    // Entity decoding of values and attribute values.
    static QString unescape(QString text);

  private:
    void report(const QString& message, QStringView token, QStringView other = {});

    QStringList m_problems;
};
