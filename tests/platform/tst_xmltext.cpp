/*
 * Tests the XML text writer and reader, which work in the Windows-1251 code page. write checks the
 * exact bytes for trees built by Build callbacks and, where a row asks, that reading them back and
 * writing again gives the same bytes. read checks the tree that text turns into, summarised by
 * dump, and whether problems are reported. Further tests cover attribute and child lookup that
 * ignores letter case, nesting cut at XmlElement::maxDepth, and writing and destroying a very deep
 * tree without recursion limits.
 */
#include "platform/core/Cp1251.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlTextReader.h"
#include "platform/xml/XmlTextWriter.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

using Build = std::function<void(XmlElement&)>;
// Registered so QTest data columns can carry a tree-building callback.
Q_DECLARE_METATYPE(Build)

namespace {

// The declaration every written document begins with; lines end in CR LF.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n";

// Makes control characters visible in dumps so comparisons show where a CR, LF or tab sits.
QString shown(const QString& s)
{
    QString out = s;
    out.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    out.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    out.replace(QStringLiteral("\t"), QStringLiteral("\\t"));
    return out;
}

// name[attr=value,...]{text}(child child ...)
QString dump(const XmlElement& e)
{
    // Empty parts are left out. An unnamed root holding one child dumps as (child), and an empty
    // tree dumps as an empty string.
    QString out = e.name();
    if (!e.attributes().isEmpty()) {
        QStringList attrs;
        for (const XmlAttribute& a : e.attributes())
            attrs.append(a.name + u'=' + shown(a.value));
        out += u'[' + attrs.join(u',') + u']';
    }
    if (!e.text().isEmpty())
        out += u'{' + shown(e.text()) + u'}';
    if (e.childCount() > 0) {
        QStringList children;
        for (qsizetype i = 0; i < e.childCount(); ++i)
            children.append(dump(*e.childAt(i)));
        out += u'(' + children.join(u' ') + u')';
    }
    return out;
}

// Levels below e, without recursion: dump() would exhaust the stack on a deep tree.
qsizetype levelsBelow(const XmlElement& e)
{
    // An explicit stack of element and depth pairs stands in for recursion, so the walk works at
    // 100000 levels.
    std::vector<std::pair<const XmlElement*, qsizetype>> pending{{&e, 0}};
    qsizetype deepest = 0;
    while (!pending.empty()) {
        const auto [at, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (qsizetype i = 0; i < at->childCount(); ++i)
            pending.push_back({at->childAt(i), level + 1});
    }
    return deepest;
}

// A two-level tree whose written form is the first write row, reused by linesMatchBytes.
void filterMain(XmlElement& root)
{
    root.setName(QStringLiteral("Selvora"));
    XmlElement* s = root.appendChild(QStringLiteral("FilterMain"));
    s->appendChild(QStringLiteral("DogDateFrom"))->setText(QStringLiteral("01.09.2010"));
    s->appendChild(QStringLiteral("FilterFaculties"))->setText(QStringLiteral("0"));
}

// The value is captured by copy, so the callback stays valid after the argument is gone.
Build valueOf(const QString& value)
{
    return [value](XmlElement& root) {
        root.setName(QStringLiteral("v"));
        root.setText(value);
    };
}

} // namespace

class TstXmlText : public QObject
{
    Q_OBJECT

  private slots:
    void write_data();
    void write();
    void linesMatchBytes();
    void read_data();
    void read();
    void readBytesAsWindows1251();
    void lineBreakValueReadsBackAsLfCr();
    void attributes();
    void childLookup();
    void deepNestingIsCut_data();
    void deepNestingIsCut();
    void deepTreeWrittenInLinearSize();
};

void TstXmlText::write_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("roundTrip");

    QTest::newRow("filter main file") << Build(filterMain)
                                      << kDecl + "<Selvora>\r\n"
                                                 "  <FilterMain>\r\n"
                                                 "    <DogDateFrom>01.09.2010</DogDateFrom>\r\n"
                                                 "    <FilterFaculties>0</FilterFaculties>\r\n"
                                                 "  </FilterMain>\r\n"
                                                 "</Selvora>\r\n"
                                      << true;
    // Reads back as an unnamed root holding Selvora, so it does not round-trip by itself.
    QTest::newRow("first start file") << Build([](XmlElement& r) {
        r.setName(QStringLiteral("Selvora"));
    }) << kDecl + "<Selvora/>\r\n" << false;
    // Blanks and parentheses in text are written as numeric references. The reader collapses runs
    // of literal blanks, so spaces written as references survive a read.
    QTest::newRow("parentheses and blank")
        << valueOf(QStringLiteral("1 (2)")) << kDecl + "<v>1&#32;&#40;2&#41;</v>\r\n"
        << true;
    QTest::newRow("several blanks")
        << valueOf(QStringLiteral("a   b")) << kDecl + "<v>a&#32;&#32;&#32;b</v>\r\n"
        << true;
    // LF is written before CR. The reader gives back LF CR, and the row below shows that this
    // writes the same bytes.
    QTest::newRow("CR LF") << valueOf(QStringLiteral("a\r\nb")) << kDecl + "<v>a&#10;&#13;b</v>\r\n"
                           << true;
    QTest::newRow("two line breaks")
        << valueOf(QStringLiteral("a\r\n\r\nb")) << kDecl + "<v>a&#10;&#13;&#10;&#13;b</v>\r\n"
        << true;
    // Two line breaks as they read back: must be written the same, not split in the middle.
    QTest::newRow("two line breaks read back")
        << valueOf(QStringLiteral("a\n\r\n\rb")) << kDecl + "<v>a&#10;&#13;&#10;&#13;b</v>\r\n"
        << true;
    // Elements without content at the top read back under an unnamed root (as the first start
    // file does), so these do not round-trip on their own either.
    QTest::newRow("only blanks") << valueOf(QStringLiteral("   ")) << kDecl + "<v/>\r\n" << false;
    QTest::newRow("only control characters")
        << valueOf(QStringLiteral(" \t\r\n")) << kDecl + "<v/>\r\n"
        << false;
    // Of these, & < > " tab and the parentheses become references, while | ' = / ; stay as they
    // are. Each letter becomes one byte.
    QTest::newRow("every escaped character")
        << valueOf(QStringLiteral("&<>\"\t()|'=/;Жж"))
        << kDecl + "<v>&amp;&lt;&gt;&quot;&#9;&#40;&#41;|'=/;\xC6\xE6</v>\r\n"
        << true;
    // A written & is always escaped, so text that looks like an entity reads back as text.
    QTest::newRow("ampersand before entity text")
        << valueOf(QStringLiteral("&#32;&lt;")) << kDecl + "<v>&amp;#32;&amp;lt;</v>\r\n"
        << true;
    // A character in the code page becomes its byte; one outside it becomes ?, which writes back
    // as ? on the round trip.
    QTest::newRow("not encodable") << valueOf(QStringLiteral("a\u20ACb\u4E2D"))
                                   << kDecl + "<v>a\x88"
                                              "b?</v>\r\n"
                                   << true;
    // Values keep spaces as &#32;. With no text or children the element is written self-closing,
    // so, like an empty top element, it is not round-tripped.
    QTest::newRow("attributes without children")
        << Build([](XmlElement& r) {
               r.setName(QStringLiteral("DBGridStudents"));
               r.setAttribute(QStringLiteral("ДвойнаяВысотаСтроки"), QStringLiteral("0"));
               r.setAttribute(QStringLiteral("Шрифт"), QStringLiteral("Times New Roman"));
               r.setAttribute(QStringLiteral("Цвет_шрифта"), QStringLiteral("-16777208"));
           })
        << kDecl + "<DBGridStudents \xC4\xE2\xEE\xE9\xED\xE0\xFF\xC2\xFB\xF1\xEE\xF2\xE0\xD1"
                   "\xF2\xF0\xEE\xEA\xE8=\"0\" \xD8\xF0\xE8\xF4\xF2=\"Times&#32;New&#32;Roman\" "
                   "\xD6\xE2\xE5\xF2_\xF8\xF0\xE8\xF4\xF2\xE0=\"-16777208\"/>\r\n"
        << false;
    // With attributes, text is written on its own indented line between the tags.
    QTest::newRow("attributes and value") << Build([](XmlElement& r) {
        r.setName(QStringLiteral("v"));
        r.setAttribute(QStringLiteral("a"), QStringLiteral("x \"y\""));
        r.setText(QStringLiteral("text"));
    })
                                          << kDecl + "<v a=\"x&#32;&quot;y&quot;\">\r\n"
                                                     "  text\r\n"
                                                     "</v>\r\n"
                                          << true;
    // Formats has no content and is written self-closing, while Доп_Кнопки, which holds an
    // element, keeps open and close tags.
    QTest::newRow("attributes and children")
        << Build([](XmlElement& r) {
               r.setName(QStringLiteral("DBGridStudents"));
               r.setAttribute(QStringLiteral("РазмерШрифта"), QStringLiteral("10"));
               XmlElement* c = r.appendChild(QStringLiteral("Column_0"));
               c->appendChild(QStringLiteral("Заголовок"))->setText(QStringLiteral("Фамилия"));
               c->appendChild(QStringLiteral("Формат"));
               c->appendChild(QStringLiteral("Доп_Кнопки"))
                   ->appendChild(QStringLiteral("ActAddPay"));
           })
        << kDecl + "<DBGridStudents \xD0\xE0\xE7\xEC\xE5\xF0\xD8\xF0\xE8\xF4\xF2\xE0=\"10\">\r\n"
                   "  <Column_0>\r\n"
                   "    <\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA>\xD4\xE0\xEC\xE8\xEB\xE8\xFF"
                   "</\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA>\r\n"
                   "    <\xD4\xEE\xF0\xEC\xE0\xF2/>\r\n"
                   "    <\xC4\xEE\xEF_\xCA\xED\xEE\xEF\xEA\xE8>\r\n"
                   "      <ActAddPay/>\r\n"
                   "    </\xC4\xEE\xEF_\xCA\xED\xEE\xEF\xEA\xE8>\r\n"
                   "  </Column_0>\r\n"
                   "</DBGridStudents>\r\n"
        << true;
    // A child whose text is a single blank is written self-closing, since blank-only text writes
    // as nothing.
    QTest::newRow("value and children") << Build([](XmlElement& r) {
        r.setName(QStringLiteral("a"));
        r.setText(QStringLiteral("t u"));
        r.appendChild(QStringLiteral("b"))->setText(QStringLiteral(" "));
    })
                                        << kDecl + "<a>\r\n"
                                                   "  t&#32;u\r\n"
                                                   "  <b/>\r\n"
                                                   "</a>\r\n"
                                        << true;
}

void TstXmlText::write()
{
    QFETCH(Build, build);
    QFETCH(QByteArray, expected);
    QFETCH(bool, roundTrip);

    XmlElement root;
    build(root);
    const QByteArray written = XmlTextWriter::toBytes(root);
    QCOMPARE(written, expected);

    // A fresh tree is read from the written bytes and written again. The bytes must match, and
    // reading must report no problems.
    if (roundTrip) {
        XmlElement again;
        XmlTextReader reader;
        reader.read(written, again);
        QVERIFY2(reader.problems().isEmpty(), qPrintable(reader.problems().join(u'\n')));
        QCOMPARE(XmlTextWriter::toBytes(again), expected);
    }
}

// toLines gives the same lines as toBytes without line ends. The bytes must equal the encoded
// lines joined by CR LF plus a final CR LF, and reading the lines must rebuild the same tree.
void TstXmlText::linesMatchBytes()
{
    XmlElement root;
    filterMain(root);
    root.childAt(0)->appendChild(QStringLiteral("Имя"))->setText(QStringLiteral("Иван"));
    const QStringList expected{QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>"),
                               QStringLiteral("<Selvora>"),
                               QStringLiteral("  <FilterMain>"),
                               QStringLiteral("    <DogDateFrom>01.09.2010</DogDateFrom>"),
                               QStringLiteral("    <FilterFaculties>0</FilterFaculties>"),
                               QStringLiteral("    <Имя>Иван</Имя>"),
                               QStringLiteral("  </FilterMain>"),
                               QStringLiteral("</Selvora>")};
    QCOMPARE(XmlTextWriter::toLines(root), expected);
    QCOMPARE(XmlTextWriter::toBytes(root),
             Cp1251::encode(expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    XmlElement fromLines;
    XmlTextReader reader;
    reader.readLines(expected, fromLines);
    QCOMPARE(dump(fromLines), dump(root));
}

// read() starts each row from a root that already has a name and a child. An empty expected dump
// therefore shows that reading clears what the root held before.
void TstXmlText::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("problems");

    QTest::newRow("empty") << QString() << QString() << false;
    QTest::newRow("only blanks") << QStringLiteral(" \r\n\t ") << QString() << false;
    // A declaration and a comment with no start tag leave the tree empty and report nothing.
    QTest::newRow("no start tag") << QStringLiteral("<?xml version=\"1.0\" ?>\r\n<!-- nothing -->")
                                  << QString() << false;
    // A single empty top element reads as an unnamed root holding it, which is why the first-start
    // write row is not round-tripped.
    QTest::newRow("first start file")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<Selvora/>\r\n")
        << QStringLiteral("(Selvora)") << false;
    QTest::newRow("filter main file")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<Selvora>\r\n"
                          "  <FilterMain>\r\n    <DogDateFrom>01.09.2010</DogDateFrom>\r\n"
                          "    <FilterFaculties>0</FilterFaculties>\r\n  </FilterMain>\r\n"
                          "</Selvora>\r\n")
        << QStringLiteral("Selvora(FilterMain(DogDateFrom{01.09.2010} FilterFaculties{0}))")
        << false;
    QTest::newRow("layout without line breaks")
        << QStringLiteral("<G a=\"1\"><Column_0><Ширина>80</Ширина><Доп_Кнопки><ActAddPay/>"
                          "</Доп_Кнопки></Column_0></G>")
        << QStringLiteral("G[a=1](Column_0(Ширина{80} Доп_Кнопки(ActAddPay)))") << false;
    // A comment ends at its first >, not at -->, so what follows up to the real end becomes text
    // of a.
    QTest::newRow("comments") << QStringLiteral("<a><!-- one --><b>1</b><!-- two > rest --></a>")
                              << QStringLiteral("a{rest -->}(b{1})") << false;
    // The declaration is recognised in any letter case, and </ROOT> closes Root.
    QTest::newRow("classification ignores letter case")
        << QStringLiteral("<?XmL version=\"1.0\"?><Root><Child/></ROOT>")
        << QStringLiteral("Root(Child)") << false;
    // Only the xml instruction is a declaration; <?foo> opens an element named ?foo that </?foo>
    // closes.
    QTest::newRow("instruction other than xml is a start tag")
        << QStringLiteral("<r><?foo>x</?foo></r>") << QStringLiteral("r(?foo{x})") << false;
    // </c> closes b although the names differ, which is reported as a problem; t then belongs to
    // a.
    QTest::newRow("end tag closes whatever its name")
        << QStringLiteral("<a><b></c>t</a>") << QStringLiteral("a{t}(b)") << true;
    // The name stops at the first slash, so <b/c/> gives an empty element b.
    QTest::newRow("tag name rules")
        << QStringLiteral("<r><b/c/><d e=\"1\"/></r>") << QStringLiteral("r(b d[e=1])") << false;
    // A blank after = is allowed, and an unquoted value ends at the next blank. Entities in values
    // are decoded. An empty value leaves no attribute, so d is missing.
    QTest::newRow("attributes with '= ' and quotes")
        << QStringLiteral("<r a= \"x&#32;y\" b=2  c=\"&lt;&quot;\" d=\"\"></r>")
        << QStringLiteral("r[a=x y,b=2,c=<\"]") << false;
    QTest::newRow("quoted blanks stay in one attribute")
        << QStringLiteral("<r a=\"x  y\" b=\"z\"></r>") << QStringLiteral("r[a=x  y,b=z]") << false;
    // The later value replaces the earlier, but the name keeps its first spelling.
    QTest::newRow("attribute names ignore letter case")
        << QStringLiteral("<r Font=\"1\" FONT=\"2\"></r>") << QStringLiteral("r[Font=2]") << false;
    // Texts split by a child or a comment are joined with CR LF between them.
    QTest::newRow("texts are joined") << QStringLiteral("<a>one<b/>two<!-- c -->three</a>")
                                      << QStringLiteral("a{one\\r\\ntwo\\r\\nthree}(b)") << false;
    // Text that is blank after decoding is replaced by the next text rather than joined to it.
    QTest::newRow("blank text is replaced")
        << QStringLiteral("<a>&#32;<b/>two</a>") << QStringLiteral("a{two}(b)") << false;
    // Literal blanks collapse to one and are trimmed at the ends, while &#32; references stay as
    // written, giving two spaces before z.
    QTest::newRow("runs of blanks collapse")
        << QStringLiteral("<a>  x   y&#32;&#32;z  </a>") << QStringLiteral("a{x y  z}") << false;
    // CR and LF written literally inside text are dropped; only references bring them back.
    QTest::newRow("line breaks in text are dropped")
        << QStringLiteral("<a>x\r\ny\n\rz\r\n</a>") << QStringLiteral("a{xyz}") << false;
    // Each reference is replaced once, so &amp;lt; gives &lt; and not <; an unknown entity stays
    // as written.
    QTest::newRow("entities in order")
        << QStringLiteral("<a>&#10;&#13;&#40;&#41;&#9;&lt;&gt;&quot;&#32;&amp;&amp;lt;&unknown;"
                          "&#13;</a>")
        << QStringLiteral("a{\\n\\r()\\t<>\" &&lt;&unknown;&#13;}") << false;
    // Text before the root sits on an unnamed root that holds the element.
    QTest::newRow("text before the root")
        << QStringLiteral("lead<a/>") << QStringLiteral("{lead}(a)") << false;

    // A malformed document still gives the tree read up to the fault, along with a problem.
    QTest::newRow("bad: truncated")
        << QStringLiteral("<a><b>1</b><c>2</c") << QStringLiteral("a(b{1} c{2})") << true;
    QTest::newRow("bad: unclosed")
        << QStringLiteral("<a><b>1</b><c>") << QStringLiteral("a(b{1} c)") << true;
    // Everything after the first top element is dropped and reported, except comments and blanks.
    QTest::newRow("bad: second root")
        << QStringLiteral("<a>1</a><b>2</b>") << QStringLiteral("a{1}") << true;
    QTest::newRow("bad: text after root")
        << QStringLiteral("<a>1</a>tail") << QStringLiteral("a{1}") << true;
    QTest::newRow("bad: comment after root is fine")
        << QStringLiteral("<a>1</a><!-- end -->\r\n") << QStringLiteral("a{1}") << false;
    QTest::newRow("bad: stray end tag")
        << QStringLiteral("</x><a>1</a>") << QStringLiteral("a{1}") << true;
    // An attribute without = and a value is dropped with a problem; the attributes after it are
    // still read.
    QTest::newRow("bad: attribute without value")
        << QStringLiteral("<a b c=\"1\"></a>") << QStringLiteral("a[c=1]") << true;
    // Length 10 keeps the embedded zero character, which fromLatin1 would otherwise stop at. The
    // junk yields some tree and at least one problem instead of failing.
    QTest::newRow("bad: binary junk") << QString::fromLatin1("\x01\xFF<\x00>>\x7F<</", 10)
                                      << QStringLiteral("\u0000{\u00FF\\r\\n>\u007F}") << true;
}

void TstXmlText::read()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, problems);

    // The root starts named and with a child, so each row also checks that read replaces them.
    XmlElement root(QStringLiteral("previous"));
    root.appendChild(QStringLiteral("old"));
    XmlTextReader reader;
    reader.read(text, root);
    QCOMPARE(dump(root), expected);
    QCOMPARE(!reader.problems().isEmpty(), problems);
}

void TstXmlText::readBytesAsWindows1251()
{
    XmlElement root;
    XmlTextReader reader;
    // The bytes are decoded as Windows-1251 even though the declaration names UTF-8.
    reader.read(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                           "<\xD4 \xC0=\"\xE1\">\xC6\xB8</\xD4>\r\n"),
                root);
    QCOMPARE(root.name(), QStringLiteral("Ф"));
    QCOMPARE(root.attribute(QStringLiteral("а")), QStringLiteral("б"));
    QCOMPARE(root.text(), QStringLiteral("Жё"));
}

void TstXmlText::lineBreakValueReadsBackAsLfCr()
{
    XmlElement root(QStringLiteral("v"));
    root.setText(QStringLiteral("one\r\ntwo"));
    XmlElement back;
    XmlTextReader reader;
    reader.read(XmlTextWriter::toBytes(root), back);
    // The writer puts LF before CR, so a CR LF value comes back as LF CR.
    QCOMPARE(back.text(), QStringLiteral("one\n\rtwo"));
}

// Attribute names compare without letter case, Cyrillic included, and keep the first spelling.
// Setting an empty value removes the attribute. setAttributes replaces the whole list, applying
// the same rules in order.
void TstXmlText::attributes()
{
    XmlElement e(QStringLiteral("e"));
    e.setAttribute(QStringLiteral("Шрифт"), QStringLiteral("Arial"));
    e.setAttribute(QStringLiteral("b"), QStringLiteral("1"));
    e.setAttribute(QStringLiteral("шРИФТ"), QStringLiteral("Tahoma"));
    QCOMPARE(e.attributes().size(), 2);
    QCOMPARE(e.attributes().first().name, QStringLiteral("Шрифт"));
    QCOMPARE(e.attribute(QStringLiteral("ШРИФТ")), QStringLiteral("Tahoma"));
    QVERIFY(e.hasAttribute(QStringLiteral("B")));
    e.setAttribute(QStringLiteral("B"), QString());
    QVERIFY(!e.hasAttribute(QStringLiteral("b")));
    QCOMPARE(e.attribute(QStringLiteral("missing")), QString());

    e.setAttributes({{QStringLiteral("x"), QStringLiteral("1")},
                     {QStringLiteral("шрифт"), QString()},
                     {QStringLiteral("X"), QStringLiteral("2")},
                     {QStringLiteral("y"), QString()}});
    QCOMPARE(e.attributes().size(), 1);
    QCOMPARE(e.attributes().first().name, QStringLiteral("x"));
    QCOMPARE(e.attributes().first().value, QStringLiteral("2"));
}

void TstXmlText::childLookup()
{
    XmlElement root(QStringLiteral("r"));
    XmlElement* first = root.appendChild(QStringLiteral("filtermain"));
    XmlElement* second = root.appendChild(QStringLiteral("FilterMain"));
    root.appendChild(QStringLiteral("Фильтр"));
    // child() returns the first child whose name matches without letter case, and nullptr when
    // none does.
    QCOMPARE(root.child(QStringLiteral("FILTERMAIN")), first);
    QCOMPARE(root.child(QStringLiteral("фИЛЬТР")), root.childAt(2));
    QCOMPARE(root.child(QStringLiteral("none")), nullptr);
    // Removing child 0 shifts the rest down, so the second lookup finds the other spelling.
    root.removeChild(0);
    QCOMPARE(root.child(QStringLiteral("filtermain")), second);
    QCOMPARE(root.childCount(), 2);
}

void TstXmlText::deepNestingIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("unclosed");

    // 100000 levels lie far beyond maxDepth, and reading them by recursion would exhaust the
    // stack.
    constexpr int depth = 100000;
    const qsizetype kept = XmlElement::maxDepth;
    // The root, then kept levels of "a" below it.
    auto keptChain = [kept](const QString& innermost) {
        return QStringLiteral("r") + QStringLiteral("(a").repeated(kept) + innermost +
               QStringLiteral(")").repeated(kept);
    };
    const QString open = QStringLiteral("<a>").repeated(depth);
    const QString close = QStringLiteral("</a>").repeated(depth);

    QTest::newRow("bad: closed") << QStringLiteral("<r>") + open + QStringLiteral("x") + close +
                                        QStringLiteral("</r>")
                                 << keptChain(QString()) << 0;
    // Unclosed elements each add a problem: the root plus the kept levels of a, so kept + 1
    // besides the cut.
    QTest::newRow("bad: never closed") << QStringLiteral("<r>") + open + QStringLiteral("x")
                                       << keptChain(QString()) << int(kept + 1);
    // The text v at the deepest kept level stays. b and the c elements below that level are
    // dropped.
    QTest::newRow("bad: deepest kept level has its value, deeper empty tags go")
        << QStringLiteral("<r>") + QStringLiteral("<a>").repeated(kept) + QStringLiteral("v<b/>") +
               QStringLiteral("<c/>").repeated(depth) + QStringLiteral("</a>").repeated(kept) +
               QStringLiteral("</r>")
        << keptChain(QStringLiteral("{v}")) << 0;
    // Reading goes on at the right level once the deep part is closed.
    QTest::newRow("bad: sibling after the deep part")
        << QStringLiteral("<r><s>") + open + close + QStringLiteral("<t>1</t></s><u>2</u></r>")
        << QStringLiteral("r(s(") + QStringLiteral("a(").repeated(kept - 2) + QStringLiteral("a") +
               QStringLiteral(")").repeated(kept - 2) + QStringLiteral(" t{1}) u{2})")
        << 0;
}

void TstXmlText::deepNestingIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, unclosed);

    XmlElement root;
    XmlTextReader reader;
    reader.read(text, root);
    // The kept tree reaches exactly maxDepth levels below the root in every row.
    QCOMPARE(levelsBelow(root), XmlElement::maxDepth);
    QCOMPARE(dump(root), expected);
    // The cut is one problem, whatever the depth; unclosed elements are listed as before.
    const QStringList cut =
        reader.problems().filter(QStringLiteral("глубже %1 уровней").arg(XmlElement::maxDepth));
    QCOMPARE(cut.size(), 1);
    QCOMPARE(reader.problems().size(), 1 + unclosed);

    // What was kept is written at its full indentation and reads back without a fault.
    const QByteArray written = XmlTextWriter::toBytes(root);
    // The deepest a is written at maxDepth levels of two-space indent.
    QVERIFY(written.contains("\r\n" + QByteArray(2 * XmlElement::maxDepth, ' ') + "<a"));
    XmlElement again;
    // The same reader is reused; its problem list must start empty for this read.
    reader.read(written, again);
    QVERIFY2(reader.problems().isEmpty(), qPrintable(reader.problems().join(u'\n')));
    QCOMPARE(dump(again), expected);
}

void TstXmlText::deepTreeWrittenInLinearSize()
{
    // A tree built in memory is not bound by the reader: writing it must not grow with the
    // square of its depth, nor writing or destroying it exhaust the stack.
    constexpr int depth = 100000;
    auto root = std::make_unique<XmlElement>(QStringLiteral("r"));
    XmlElement* e = root.get();
    for (int i = 0; i < depth; ++i)
        e = e->appendChild(QStringLiteral("a"));
    e->setText(QStringLiteral("x"));

    const QStringList lines = XmlTextWriter::toLines(*root);
    // Each of the depth + 1 elements takes an opening and a closing line, except the innermost,
    // which takes one. With the declaration that gives 2 * (depth + 1) - 1 + 1 = 2 * depth + 2.
    QCOMPARE(lines.size(), 2 * depth + 2);
    // Indentation stops growing at maxDepth levels, so the innermost element, at line depth + 1,
    // has the capped indent.
    const QString deepest = QString(2 * XmlElement::maxDepth, u' ') + QStringLiteral("<a>x</a>");
    QCOMPARE(lines.at(depth + 1), deepest);
    QCOMPARE(lines.at(3), QStringLiteral("    <a>"));
    QCOMPARE(lines.last(), QStringLiteral("</r>"));
    const QByteArray written = XmlTextWriter::toBytes(*root);
    // Each of about 2 * depth lines holds at most the capped indent plus ten bytes, so the size
    // stays linear in depth.
    QVERIFY2(written.size() < qsizetype(depth) * 2 * (2 * XmlElement::maxDepth + 10),
             qPrintable(QString::number(written.size())));

    XmlElement back;
    XmlTextReader reader;
    reader.read(written, back);
    // Reading the written tree back reports only the single cut problem.
    QCOMPARE(reader.problems().size(), 1);
    // The deep tree is destroyed inside the test, so tearing down 100000 levels must also run
    // without exhausting the stack.
    root.reset();
}

QTEST_GUILESS_MAIN(TstXmlText)
#include "tst_xmltext.moc"
