// Feeds arbitrary bytes to the reader, writes what it kept and reads that again.
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlTextReader.h"
#include "platform/xml/XmlTextWriter.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Names the reader takes back exactly as written.
bool plainName(const QString& name)
{
    if (name.isEmpty() || name.front() == u'?' || name.front() == u'!')
        return false;
    for (QChar c : name) {
        if (c.unicode() <= 32 || c == u'<' || c == u'>' || c == u'/' || c == u'"' || c == u'=')
            return false;
    }
    return true;
}

// Values whose control characters are all escaped: TAB and CR LF / LF CR pairs.
bool plainValue(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\r' || c == u'\n') {
            const QChar other = c == u'\r' ? u'\n' : u'\r';
            if (i + 1 >= value.size() || value[i + 1] != other)
                return false;
            ++i;
        } else if (c.unicode() < 32 && c != u'\t') {
            return false;
        }
    }
    return true;
}

bool plainTree(const XmlElement& root)
{
    // A root written without content reads back as a child of an unnamed root.
    if (root.childCount() == 0 && XmlElement::isBlank(root.text()))
        return false;
    std::vector<const XmlElement*> pending{&root};
    while (!pending.empty()) {
        const XmlElement* e = pending.back();
        pending.pop_back();
        if (!plainName(e->name()) || !plainValue(e->text()))
            return false;
        for (const XmlAttribute& a : e->attributes()) {
            if (!plainName(a.name) || !plainValue(a.value))
                return false;
        }
        for (qsizetype i = 0; i < e->childCount(); ++i)
            pending.push_back(e->childAt(i));
    }
    return true;
}

// Levels below the root, without recursion.
qsizetype depth(const XmlElement& root)
{
    std::vector<std::pair<const XmlElement*, qsizetype>> pending{{&root, 0}};
    qsizetype deepest = 0;
    while (!pending.empty()) {
        const auto [e, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (qsizetype i = 0; i < e->childCount(); ++i)
            pending.push_back({e->childAt(i), level + 1});
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    XmlElement root;
    XmlTextReader reader;
    reader.read(input, root);
    // However deep the input, the tree kept is bounded.
    if (depth(root) > XmlElement::maxDepth)
        std::abort();

    const QStringList lines = XmlTextWriter::toLines(root);
    const QByteArray written = XmlTextWriter::toBytes(root);
    if (lines.isEmpty() || !written.endsWith("\r\n"))
        std::abort();

    XmlElement again;
    reader.read(written, again);
    // A tree of plain names and values is written, read and written to the same bytes,
    // and the reader finds nothing wrong in what the writer made.
    if (plainTree(root)) {
        if (!reader.problems().isEmpty())
            std::abort();
        if (XmlTextWriter::toBytes(again) != written)
            std::abort();
        XmlElement fromLines;
        reader.readLines(lines, fromLines);
        if (XmlTextWriter::toBytes(fromLines) != written)
            std::abort();
    }
    return 0;
}
