#include "platform/xml/XmlTextWriter.h"

#include "platform/core/Cp1251.h"
#include "platform/xml/XmlElement.h"

#include <algorithm>
#include <vector>

namespace {

QString opening(const XmlElement& e)
{
    QString out = u'<' + e.name();
    for (const XmlAttribute& a : e.attributes()) {
        out += u' ';
        out += a.name;
        out += QStringLiteral("=\"");
        out += XmlTextWriter::escape(a.value);
        out += u'"';
    }
    return out;
}

struct Frame
{
    const XmlElement* element;
    qsizetype next;
    qsizetype indent;
};

// Writes the element's own lines; returns true when its children and end tag are still due.
bool writeStart(const XmlElement& e, qsizetype indent, QStringList& lines)
{
    const QString pad(indent, u' ');
    const bool blank = XmlElement::isBlank(e.text());
    if (e.childCount() == 0 && blank) {
        lines.append(pad + opening(e) + QStringLiteral("/>"));
        return false;
    }
    if (e.childCount() == 0 && e.attributes().isEmpty()) {
        lines.append(pad + opening(e) + u'>' + XmlTextWriter::escape(e.text()) +
                     QStringLiteral("</") + e.name() + u'>');
        return false;
    }
    lines.append(pad + opening(e) + u'>');
    if (!blank)
        lines.append(QString(indent + 2, u' ') + XmlTextWriter::escape(e.text()));
    return true;
}

} // namespace

QString XmlTextWriter::declaration()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>");
}

QString XmlTextWriter::escape(const QString& value)
{
    QString s = value;
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u' ', QStringLiteral("&#32;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    s.replace(u'\t', QStringLiteral("&#9;"));
    s.replace(u'(', QStringLiteral("&#40;"));
    s.replace(u')', QStringLiteral("&#41;"));
    // Line breaks in one pass from the left: replacing all CR LF before all LF CR would split
    // the LF CR LF CR that two line breaks read back as, and the value would change on each save.
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString out;
    out.reserve(s.size() + 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (i + 1 < s.size() &&
            ((c == u'\r' && s[i + 1] == u'\n') || (c == u'\n' && s[i + 1] == u'\r'))) {
            out += QStringLiteral("&#10;&#13;");
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList XmlTextWriter::toLines(const XmlElement& root)
{
    // Iterative, so nesting depth is limited by memory only; the indentation stops growing at
    // the deepest level the reader keeps, so the text stays linear in the size of the tree.
    QStringList lines{declaration()};
    std::vector<Frame> open;
    if (writeStart(root, 0, lines))
        open.push_back({&root, 0, 0});
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next < top.element->childCount()) {
            const XmlElement& c = *top.element->childAt(top.next++);
            const qsizetype indent = std::min(top.indent + 2, 2 * XmlElement::maxDepth);
            if (writeStart(c, indent, lines))
                open.push_back({&c, 0, indent});
        } else {
            lines.append(QString(top.indent, u' ') + QStringLiteral("</") + top.element->name() +
                         u'>');
            open.pop_back();
        }
    }
    return lines;
}

QByteArray XmlTextWriter::toBytes(const XmlElement& root)
{
    const QStringList lines = toLines(root);
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return Cp1251::encode(text);
}
