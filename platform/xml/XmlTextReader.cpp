/*
 * Turns the system's XML text into an XmlElement tree, carrying on past damage and collecting
 * messages through report(); it stops early only at markup with no closing '>' or at content after
 * the root's end tag. read(QStringView) keeps a stack of OpenElement entries with the root at the
 * bottom. Start tags append a child and push it, end tags pop, and the text gathered for an entry
 * reaches its element only when the entry is popped. Subtrees that are too deep are skipped by
 * counting their nesting.
 */
#include "platform/xml/XmlTextReader.h"

#include "platform/core/Cp1251.h"
#include "platform/xml/XmlElement.h"

#include <vector>

namespace {

// A damaged text can hold any number of faults; the first ones tell the story.
constexpr qsizetype kMaxProblems = 50;
constexpr qsizetype kMaxTokenShown = 80;

// Every code unit up to 32 counts as blank, including tab, CR, LF and the other control
// characters.
bool isSpace(QChar c)
{
    return c.unicode() <= 32;
}

QStringView tagBody(QStringView markup)
{
    // Between "<" and the closing ">".
    return markup.sliced(1, markup.size() - 2);
}

// The name ends at the first space, else at the first '/': "<row id=1>" and "<row/>" both give
// "row".
QString tagName(QStringView markup)
{
    const QStringView body = tagBody(markup);
    qsizetype end = body.indexOf(u' ');
    if (end < 0)
        end = body.indexOf(u'/');
    return (end < 0 ? body : body.left(end)).toString();
}

QString trimmedValue(QStringView value)
{
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && isSpace(value[from]))
        ++from;
    while (to > from && isSpace(value[to - 1]))
        --to;
    return value.sliced(from, to - from).toString();
}

// Only the space character is collapsed, e.g. "a   b" becomes "a b"; tabs stay as they are.
QString collapseBlanks(const QString& text)
{
    if (!text.contains(QStringLiteral("  ")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u' ' && i > 0 && text[i - 1] == u' ')
            continue;
        out += text[i];
    }
    return out;
}

struct OpenElement
{
    XmlElement* element;
    QString text;
    bool hasText = false; // the text is not blank
};

} // namespace

// Decodes only this fixed set of entities. &amp; comes last, so "&amp;lt;" ends as "&lt;", not
// "<". The pair &#10;&#13; becomes LF CR, the form XmlTextWriter::escape writes for either line
// break order.
QString XmlTextReader::unescape(QString text)
{
    if (!text.contains(u'&'))
        return text;
    text.replace(QStringLiteral("&#10;&#13;"), QStringLiteral("\n\r"));
    text.replace(QStringLiteral("&#40;"), QStringLiteral("("));
    text.replace(QStringLiteral("&#41;"), QStringLiteral(")"));
    text.replace(QStringLiteral("&#9;"), QStringLiteral("\t"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#32;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// Keeps at most kMaxProblems messages plus one closing notice, and later calls do nothing. %2 is
// filled only when other is not null; the default {} is null.
void XmlTextReader::report(const QString& message, QStringView token, QStringView other)
{
    if (m_problems.size() > kMaxProblems)
        return;
    if (m_problems.size() == kMaxProblems) {
        m_problems.append(QStringLiteral("Прочие ошибки разбора не показаны"));
        return;
    }
    auto shown = [](QStringView t) {
        return t.size() > kMaxTokenShown ? t.left(kMaxTokenShown).toString() + QStringLiteral("...")
                                         : t.toString();
    };
    m_problems.append(other.isNull() ? message.arg(shown(token))
                                     : message.arg(shown(token), shown(other)));
}

void XmlTextReader::read(const QByteArray& bytes, XmlElement& root)
{
    // The temporary string lives until the end of this statement, so the view stays valid
    // throughout the inner call.
    read(QStringView(Cp1251::decode(bytes)), root);
}

void XmlTextReader::readLines(const QStringList& lines, XmlElement& root)
{
    read(QStringView(lines.join(QStringLiteral("\r\n"))), root);
}

void XmlTextReader::read(QStringView text, XmlElement& root)
{
    m_problems.clear();
    root.clear();

    // The first start tag names the root; until then the root is the open element.
    std::vector<OpenElement> open;
    open.push_back({&root, QString()});
    bool rootStarted = false;
    bool rootClosed = false;
    bool reportedTooDeep = false;

    // Stores the gathered text, even when it is empty, then pops. open empties only after the
    // root's end tag sets rootClosed or in the final loop, and nothing reads open.back() after
    // either.
    auto closeTop = [&open] {
        OpenElement& top = open.back();
        top.element->setText(top.text);
        open.pop_back();
    };

    // The part after the tag name loses a self-closing '/' and any blank right after '=', then
    // splits at spaces outside double quotes. Each item splits at its first '='; the value is
    // trimmed, freed of enclosing quotes and unescaped. For <row a="1 2" b= 3> the pairs are (a, 1
    // 2) and (b, 3).
    auto readAttributes = [this](QStringView markup, bool withoutContent, XmlElement& element) {
        QStringView body = tagBody(markup);
        const qsizetype blank = body.indexOf(u' ');
        if (blank < 0)
            return;
        body = body.sliced(blank + 1);
        if (withoutContent && body.endsWith(u'/'))
            body.chop(1);
        QString list = body.toString();
        list.replace(QStringLiteral("= "), QStringLiteral("="));

        QList<XmlAttribute> attributes;
        auto take = [&](QStringView item) {
            if (item.isEmpty())
                return;
            const qsizetype eq = item.indexOf(u'=');
            // eq is -1 when there is no '=' and 0 when the name is empty, so "a =1" gives two
            // reports.
            if (eq <= 0) {
                report(QStringLiteral("Атрибут без имени или значения: %1"), item);
                return;
            }
            QString value = trimmedValue(item.sliced(eq + 1));
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.sliced(1, value.size() - 2);
            attributes.append({item.left(eq).toString(), unescape(value)});
        };
        const QStringView all(list);
        bool quoted = false;
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i] == u'"') {
                quoted = !quoted;
            } else if (all[i] == u' ' && !quoted) {
                take(all.sliced(start, i - start));
                start = i + 1;
            }
        }
        take(all.sliced(start));
        element.setAttributes(attributes);
    };

    // Open elements below the deepest level kept: their markup and text are skipped.
    qsizetype dropped = 0;
    // open.size() counts the root entry, so a new child would lie open.size() levels below the
    // root. Up to XmlElement::maxDepth levels are kept, and only the first refusal is reported.
    auto tooDeep = [&](QStringView markup) {
        if (open.size() <= XmlElement::maxDepth)
            return false;
        if (!reportedTooDeep) {
            reportedTooDeep = true;
            report(QStringLiteral("Элементы глубже %1 уровней не прочитаны: %2"),
                   QString::number(XmlElement::maxDepth), markup);
        }
        return true;
    };

    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (true) {
        while (pos < n && isSpace(text[pos]))
            ++pos;
        if (pos >= n)
            break;

        if (text[pos] != u'<') {
            qsizetype end = text.indexOf(u'<', pos);
            if (end < 0)
                end = n;
            qsizetype last = end;
            while (last > pos && isSpace(text[last - 1]))
                --last;
            const QStringView raw = text.sliced(pos, last - pos);
            pos = end;
            if (rootClosed) {
                report(QStringLiteral("Текст после конца документа не прочитан: %1"), raw);
                break;
            }
            if (dropped > 0)
                continue;
            QString value = raw.toString();
            // Line breaks inside a run are removed outright, so wrapped text joins without a
            // blank.
            value.replace(QStringLiteral("\r\n"), QStringLiteral(""));
            value.replace(QStringLiteral("\n\r"), QStringLiteral(""));
            // Collapsing before unescaping keeps every space written as &#32;.
            value = unescape(collapseBlanks(value));
            OpenElement& top = open.back();
            // Once the element holds non-blank text, a later run after markup goes on a new CR LF
            // line: <a>x<b/>y</a> gives a the text x, CR LF, y. Text that is still blank is
            // replaced instead.
            if (top.hasText) {
                top.text += QStringLiteral("\r\n");
                top.text += value;
            } else {
                top.hasText = !XmlElement::isBlank(value);
                top.text = std::move(value);
            }
            continue;
        }

        // The tag ends at the first '>', whether it is quoted or not.
        const qsizetype end = text.indexOf(u'>', pos);
        if (end < 0) {
            report(QStringLiteral("Разметка без закрывающего знака \">\": %1"), text.sliced(pos));
            break;
        }
        const QStringView markup = text.sliced(pos, end - pos + 1);
        pos = end + 1;

        // Declarations (in any case) and comments are skipped anywhere, even after the root's end
        // tag.
        if (markup.startsWith(QStringLiteral("<?xml"), Qt::CaseInsensitive) ||
            markup.startsWith(QStringLiteral("<!--")))
            continue;
        if (rootClosed) {
            report(QStringLiteral("Разметка после конца документа не прочитана: %1"), markup);
            break;
        }
        // Inside a skipped subtree only nesting is tracked and names go unchecked; the count
        // reaches 0 on the subtree's own end tag.
        if (dropped > 0) {
            if (markup.startsWith(QStringLiteral("</")))
                --dropped;
            else if (!markup.endsWith(QStringLiteral("/>")))
                ++dropped;
            continue;
        }
        // A self-closing tag is not pushed. Before any start tag it becomes a child of the unnamed
        // root and does not start it.
        if (markup.endsWith(QStringLiteral("/>"))) {
            if (tooDeep(markup))
                continue;
            XmlElement* child = open.back().element->appendChild(tagName(markup));
            readAttributes(markup, true, *child);
        } else if (markup.startsWith(QStringLiteral("</"))) {
            if (!rootStarted) {
                report(QStringLiteral("Закрывающий тег без открывающего: %1"), markup);
                continue;
            }
            QStringView name = tagBody(markup).sliced(1);
            if (const qsizetype blank = name.indexOf(u' '); blank >= 0)
                name = name.left(blank);
            const QString& openName = open.back().element->name();
            // A mismatch is only reported: the top element closes anyway, so end tags close by
            // position.
            if (!XmlElement::sameName(name, openName)) {
                report(QStringLiteral("Закрывающий тег %1 не соответствует элементу \"%2\""),
                       markup, openName.isNull() ? QStringView(u"") : QStringView(openName));
            }
            if (open.size() == 1)
                rootClosed = true;
            closeTop();
        } else if (!rootStarted) {
            rootStarted = true;
            root.setName(tagName(markup));
            readAttributes(markup, false, root);
        } else if (tooDeep(markup)) {
            dropped = 1;
        } else {
            XmlElement* child = open.back().element->appendChild(tagName(markup));
            readAttributes(markup, false, *child);
            open.push_back({child, QString()});
        }
    }

    // Reports unclosed elements innermost first, with the root last.
    if (rootStarted && !rootClosed) {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            report(QStringLiteral("Элемент не закрыт: %1"), it->element->name());
    }
    // Unclosed elements still receive their gathered text.
    while (!open.empty())
        closeTop();
}
