/*
 * Checks the report layer end to end. ReportTableBuilder lays a titled student table out on pages,
 * and the tests then search it with ReportTextFinder, save and reload it through ReportFile, and
 * export it to PDF, XLSX and RTF. Helpers in the anonymous namespace build the same heading and
 * table for every test, so layout facts such as three pages for 120 rows hold across tests.
 * Exported files are read back through the ReportTestTools helpers and the pdfinfo and unzip
 * tools. Every file goes into one temporary directory that lives as long as the test object.
 */
#include "ReportTestTools.h"

#include "platform/report/ReportCellGrid.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportTableBuilder.h"
#include "platform/report/ReportTextFinder.h"
#include "platform/report/ReportTextMeasure.h"
#include "platform/report/ReportXlsxExport.h"

#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ReportTestTools;

namespace {

// Builds the heading that every built document starts with: 9 mm from the left, 8 mm down, 108 × 5
// mm. Tests compare against its text to find it on the first page and in each export.
ReportTextObject title()
{
    ReportTextObject t;
    t.name = QStringLiteral("Memo1");
    t.rectMm = QRectF(9, 8, 108, 5);
    t.text = QStringLiteral("Список отфильтрованных студентов");
    t.alignment = Qt::AlignLeft | Qt::AlignTop;
    return t;
}

// Builds a three-column table that starts 9 mm in, level with the heading. The course cell cycles
// through 1 to 6 as i % 6 + 1, so row 119 holds 6. The footer states the row count, and the export
// tests look for both texts.
ReportTable studentTable(int rows)
{
    ReportTable table;
    table.leftMm = 9;
    table.columns = {{QStringLiteral("Фамилия"), 25},
                     {QStringLiteral("Имя"), 25},
                     {QStringLiteral("Курс"), 12, Qt::AlignRight}};
    for (int i = 0; i < rows; ++i)
        table.rows.append({QStringLiteral("Фамилия%1").arg(i), QStringLiteral("Имя%1").arg(i),
                           QString::number(i % 6 + 1)});
    table.footer = QStringLiteral("Всего студентов: %1").arg(rows);
    return table;
}

// Lays the table out under the heading with the default page setup. The heading text is copied
// into doc.title, which pdfCarriesProperties expects back as the PDF Title. With 120 rows this
// gives three pages: 51 rows, then 54, then the last 15.
ReportDocument studentDocument(int rows)
{
    ReportDocument doc =
        ReportTableBuilder::build(ReportPageSetup(), {title()}, studentTable(rows));
    doc.title = title().text;
    return doc;
}

// Collects the texts in the order the page stores its objects. tableFillsPages relies on that
// order to find captions right before the first row.
QStringList pageTexts(const ReportPage& page)
{
    QStringList texts;
    for (const ReportTextObject& o : page.objects)
        texts.append(o.text);
    return texts;
}

// Words repeated, space-separated, to exactly the length given.
QString longText(const QStringList& words, int length, int shift = 0)
{
    // The shift picks the starting word, so each row reads differently. With the three names
    // below, length 50 and shift 0, the text grows to 13, then 33, then 46, then 60 characters,
    // and left(50) cuts the last name short. words must not be empty, because the index wraps
    // modulo its size.
    QString text;
    for (int i = shift; text.size() < length; ++i)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + words[i % words.size()];
    return text.left(length);
}

// Three columns whose texts want more width than a portrait page has.
ReportTable wideTable(int rows)
{
    // Cells of 50 and 100 characters against 20 mm columns need many lines, which is what the
    // fitting tests exercise. Row i starts its two long cells at shifts i and i + 1, so they begin
    // with different names. Tests that care about landscapeWhenWide set it themselves.
    const QStringList names{QStringLiteral("Абдурахмонова"), QStringLiteral("Константинопольская"),
                            QStringLiteral("Мухаммадиева")};
    ReportTable table;
    table.leftMm = 9;
    table.fitToContent = true;
    table.columns = {{QStringLiteral("Фамилия"), 20},
                     {QStringLiteral("Факультет"), 20},
                     {QStringLiteral("Курс"), 10, Qt::AlignRight}};
    for (int i = 0; i < rows; ++i)
        table.rows.append(
            {longText(names, 50, i), longText(names, 100, i + 1), QString::number(i % 6 + 1)});
    table.footer = QStringLiteral("Всего студентов: %1").arg(rows);
    return table;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

  private slots:
    void arialHasCyrillic();
    void tableFillsPages_data();
    void tableFillsPages();
    void tableRejectsBadInput_data();
    void tableRejectsBadInput();
    void finderWalksPages();
    void fileRoundTrip();
    void fileRejectsGarbage_data();
    void fileRejectsGarbage();
    void pdfExportKeepsText();
    void xlsxExportIsOneTable();
    void rtfExportReadsBack();
    void exportsFail_data();
    void exportsFail();
    void fittedTableKeepsTextsWhole_data();
    void fittedTableKeepsTextsWhole();
    void pagesAreNumbered_data();
    void pagesAreNumbered();
    void pdfCarriesProperties_data();
    void pdfCarriesProperties();
    void xlsxKeepsWrappedRows();
    void xlsxWritesSumsAsNumbers();

  private:
    // One temporary directory serves the whole run. Tests reuse fixed file names inside it, so
    // each one writes its file before reading it.
    QTemporaryDir m_dir;
};

// Loads the font that Arial actually resolves to and checks that it covers two Cyrillic character
// codes. The failure message prints the resolved family, which shows when a substitute font was
// used.
void TestReport::arialHasCyrillic()
{
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    const QRawFont raw = QRawFont::fromFont(arial);
    QVERIFY2(raw.supportsCharacter(QChar(0x0416)) && raw.supportsCharacter(QChar(0x044F)),
             qPrintable(QFontInfo(arial).family()));
}

void TestReport::tableFillsPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // First page: rows from 20 mm (title, gap, captions) to 277 mm: 51 rows; later pages 54.
    QTest::newRow("no students") << 0 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("footer still fits") << 50 << 1;
    // At 51 rows the first page is full with rows alone, so the footer starts page 2.
    QTest::newRow("footer moves on") << 51 << 2;
    QTest::newRow("second page") << 52 << 2;
    // 1000 rows plus the footer make 1001 lines. 51 + 17 × 54 = 969 falls short and 51 + 18 × 54 =
    // 1023 covers them, so 19 pages.
    QTest::newRow("many") << 1000 << 19;
}

void TestReport::tableFillsPages()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    const ReportDocument doc = studentDocument(rows);
    QCOMPARE(doc.pages.size(), pages);
    QCOMPARE(doc.pages.first().objects.first().text, title().text);

    // Object rectangles are compared with a rectangle of the printable size at (0, 0). This checks
    // that every object stays inside the printable area.
    const QRectF area(QPointF(0, 0), doc.setup.printableRectMm().size());
    // next counts rows across all pages. Ending at rows proves each row appears once, in order,
    // with none lost at a page break.
    int next = 0;
    for (int p = 0; p < doc.pages.size(); ++p) {
        const ReportPage& page = doc.pages[p];
        const QStringList texts = pageTexts(page);
        for (const ReportTextObject& o : page.objects)
            QVERIFY2(area.contains(o.rectMm), qPrintable(o.text));
        // Captions head every page that carries rows.
        const int row = int(texts.indexOf(QStringLiteral("Фамилия%1").arg(next)));
        // A page holding only the footer has no row, gets -1 here, and skips both checks.
        if (row >= 0)
            QCOMPARE(texts.mid(row - 3, 3),
                     (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Имя"),
                                  QStringLiteral("Курс")}));
        // Each row adds three texts (surname, name, course), so stepping by 3 lands on the next
        // surname. The loop stops at the first text that is not the expected surname, which is the
        // footer or the page's end.
        for (int i = row; i >= 0 && i < texts.size(); i += 3) {
            if (texts[i] != QStringLiteral("Фамилия%1").arg(next))
                break;
            QCOMPARE(texts[i + 1], QStringLiteral("Имя%1").arg(next));
            ++next;
        }
    }
    // With zero rows no page holds a row, so next stays 0 and still matches.
    QCOMPARE(next, rows);
    QCOMPARE(doc.pages.last().objects.last().text, QStringLiteral("Всего студентов: %1").arg(rows));
}

void TestReport::tableRejectsBadInput_data()
{
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("rowHeight");
    QTest::addColumn<double>("columnWidth");
    QTest::addColumn<bool>("ok");
    // Columns of 500 mm are not an error: the builder must narrow them, and the right-edge check
    // below confirms it.
    QTest::newRow("too wide columns are narrowed") << 10.0 << 5.0 << 500.0 << true;
    // Margins of 150 mm on every side are expected to leave no room for the table, so the build
    // must throw.
    QTest::newRow("margins eat the paper") << 150.0 << 5.0 << 20.0 << false;
    QTest::newRow("zero row height") << 10.0 << 0.0 << 20.0 << false;
    // A 200 mm row is expected not to fit the printable height with 10 mm margins, so no page
    // could hold it.
    QTest::newRow("row taller than a page") << 10.0 << 200.0 << 20.0 << false;
}

void TestReport::tableRejectsBadInput()
{
    QFETCH(double, margin);
    QFETCH(double, rowHeight);
    QFETCH(double, columnWidth);
    QFETCH(bool, ok);
    ReportPageSetup setup;
    setup.marginsMm = QMarginsF(margin, margin, margin, margin);
    ReportTable table = studentTable(3);
    table.rowHeightMm = rowHeight;
    for (ReportTableColumn& c : table.columns)
        c.widthMm = columnWidth;
    // Both outcomes are checked. A build meant to fail must not return, and every failure must
    // carry a non-empty message.
    try {
        const ReportDocument doc = ReportTableBuilder::build(setup, {title()}, table);
        QVERIFY(ok);
        // The last object placed on the first page must not reach past the printable width; 1e-6
        // mm absorbs rounding.
        const double right = doc.pages[0].objects.last().rectMm.right();
        QVERIFY(right <= setup.printableRectMm().width() + 1e-6);
    } catch (const ReportError& e) {
        QVERIFY2(!ok, qPrintable(e.message()));
        QVERIFY(!e.message().isEmpty());
    }
}

void TestReport::finderWalksPages()
{
    // With 120 rows, row 10 sits on the first page, rows 100 to 104 on the second (it holds rows
    // 51 to 104), and rows 105 to 109 on the third. The walk therefore crosses two page breaks.
    const ReportDocument doc = studentDocument(120);
    // "фамилия10" matches rows 10 and 100..109, in reading order, across pages.
    ReportMatch m = ReportTextFinder::find(doc, QStringLiteral("ФАМИЛИЯ10"), 0);
    // The upper-case query finds the mixed-case "Фамилия10", so matching ignores case.
    QVERIFY(m.isValid());
    QCOMPARE(doc.pages[m.page].objects[m.object].text, QStringLiteral("Фамилия10"));
    QStringList found{doc.pages[m.page].objects[m.object].text};
    // findNext resumes after the previous match, and an invalid match ends the walk. The first
    // match plus ten more gives 11.
    while ((m = ReportTextFinder::findNext(doc, QStringLiteral("фамилия10"), m)).isValid())
        found.append(doc.pages[m.page].objects[m.object].text);
    QCOMPARE(found.size(), 11);
    QCOMPARE(found.last(), QStringLiteral("Фамилия109"));
    // Neither an absent text nor an empty query yields a match.
    QVERIFY(!ReportTextFinder::find(doc, QStringLiteral("нет такого"), 0).isValid());
    QVERIFY(!ReportTextFinder::find(doc, QString(), 0).isValid());
}

void TestReport::fileRoundTrip()
{
    // 120 rows give three pages, so pages[1] exists. Its fifth object gets every style field
    // changed and a text with a line break, braces and a backslash. The saved file must carry all
    // of these exactly.
    ReportDocument doc = studentDocument(120);
    doc.setup.orientation = QPageLayout::Landscape;
    doc.setup.marginsMm = QMarginsF(5, 6, 7, 8);
    ReportTextObject& o = doc.pages[1].objects[4];
    o.italic = o.underline = true;
    o.color = QColor(10, 20, 30);
    o.fontFamily = QStringLiteral("DejaVu Sans");
    o.text = QStringLiteral("Строка\nвторая {}\\");
    // A page with no objects must also survive the round trip, so the page counts must match.
    doc.pages.append(ReportPage()); // an empty page stays

    const QString path = m_dir.filePath(QStringLiteral("roundtrip.fp3"));
    ReportFile::save(doc, path);
    const ReportDocument loaded = ReportFile::load(path);
    // The field-by-field comparisons come first, to point at the part that differs before the
    // whole-document check.
    QCOMPARE(loaded.pages.size(), doc.pages.size());
    QCOMPARE(loaded.setup, doc.setup);
    QCOMPARE(loaded.title, doc.title);
    QVERIFY(loaded == doc);
}

void TestReport::fileRejectsGarbage_data()
{
    // A valid stream is written into memory. The inner scope closes the buffer before the bytes
    // are copied and damaged below.
    QByteArray good;
    {
        QBuffer buffer(&good);
        buffer.open(QIODevice::WriteOnly);
        ReportFile::write(studentDocument(10), buffer);
    }
    // Each damaged copy starts from good, so exactly one flaw is present in it.
    QByteArray futureVersion = good;
    futureVersion[9] = char(99);
    QByteArray hugeCount = good.left(8 + 2 + 8 * 2 + 1 + 8 * 4);
    hugeCount += QByteArray("\xff\xff\xff\xff\x00\x00\x00\x01", 8);
    QByteArray badSize = good;
    // The first object's font size turned into NaN.
    const qsizetype sizeAt =
        good.indexOf(QByteArray("\x00\x41\x00\x72\x00\x69\x00\x61\x00\x6c", 10));
    badSize.replace(sizeAt + 10, 8, QByteArray("\x7f\xf8\x00\x00\x00\x00\x00\x00", 8));

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("text file") << QByteArray("begin\n\nend.\n");
    // The rows cover no input, input that is not a report, a stream that ends early or runs on,
    // and three streams that are well formed but carry values the loader must refuse.
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("trailing bytes") << good + "x";
    QTest::newRow("future version") << futureVersion;
    QTest::newRow("page count absurd") << hugeCount;
    QTest::newRow("font size NaN") << badSize;
}

void TestReport::fileRejectsGarbage()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("garbage.fp3"));
    QFile file(path);
    // Every row writes the same file name, so Truncate drops the previous row's bytes.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    try {
        ReportFile::load(path);
        QFAIL("garbage loaded");
    } catch (const ReportError& e) {
        // The error message must name the file it failed on.
        QVERIFY(e.message().contains(path));
    }
}

void TestReport::pdfExportKeepsText()
{
    const ReportDocument doc = studentDocument(120);
    const QString path = m_dir.filePath(QStringLiteral("list.pdf"));
    ReportPdfExport().exportDocument(doc, path);
    // The PDF must keep one page per report page, three here.
    QCOMPARE(pdfPageCount(path), doc.pages.size());
    const QString text = pdfText(path);
    QVERIFY(text.contains(title().text));
    // \s+ lets the extracted text separate cells by spaces or line breaks. Row 119's course is 119
    // % 6 + 1 = 6.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Фамилия\\s+Имя\\s+Курс"))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Фамилия119\\s+Имя119\\s+6"))));
    QVERIFY(text.contains(QStringLiteral("Всего студентов: 120")));
}

void TestReport::xlsxExportIsOneTable()
{
    const ReportDocument doc = studentDocument(120);
    // More than two pages ensure the rows cross page breaks, which the sheet must join into one
    // run.
    QVERIFY(doc.pages.size() > 2);
    const QString path = m_dir.filePath(QStringLiteral("list.xlsx"));
    ReportXlsxExport().exportDocument(doc, path);
    const QMap<QString, QString> cells = xlsxCells(path);
    // The title goes in A1, merged over the three table columns. Captions fill row 2 and row i
    // goes to sheet row i + 3, so after 120 rows the footer lands in A123.
    QCOMPARE(cells.value(QStringLiteral("A1")), title().text);
    QVERIFY(xlsxMerges(path).contains(QStringLiteral("A1:C1")));
    QCOMPARE(cells.value(QStringLiteral("A2")), QStringLiteral("Фамилия"));
    // Captions once, then every row in order with no gaps from page breaks.
    QCOMPARE(cells.values().count(QStringLiteral("Фамилия")), 1);
    for (int i = 0; i < 120; ++i) {
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(i + 3)), QStringLiteral("Фамилия%1").arg(i));
        QCOMPARE(cells.value(QStringLiteral("C%1").arg(i + 3)), QString::number(i % 6 + 1));
    }
    QCOMPARE(cells.value(QStringLiteral("A123")), QStringLiteral("Всего студентов: 120"));
}

void TestReport::rtfExportReadsBack()
{
    const ReportDocument doc = studentDocument(120);
    const QString path = m_dir.filePath(QStringLiteral("list.rtf"));
    ReportRtfExport().exportDocument(doc, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // The header must declare ANSI code page 1251, the Windows Cyrillic page.
    QVERIFY(raw.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    // There is one \pagebb marker per page after the first, so three pages give two.
    QCOMPARE(raw.count("\\pagebb"), doc.pages.size() - 1);
    // Every byte must be ASCII, so all Cyrillic text has to be written as escapes. rtfText decodes
    // them back for the checks below.
    for (char c : raw)
        QVERIFY(uchar(c) < 0x80);
    const QString text = rtfText(path);
    QVERIFY(text.contains(title().text));
    QVERIFY(text.contains(QStringLiteral("Фамилия0")));
    QVERIFY(text.contains(QStringLiteral("Имя119")));
    QVERIFY(text.contains(QStringLiteral("Всего студентов: 120")));
}

void TestReport::exportsFail_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("emptyDocument");
    // Each export filter gets two failure rows: writing into a directory that does not exist, and
    // exporting a document with no pages.
    for (const char* f : {"pdf", "xlsx", "rtf"}) {
        QTest::addRow("%s into a missing folder", f) << QString::fromLatin1(f) << false;
        QTest::addRow("%s of no pages", f) << QString::fromLatin1(f) << true;
    }
}

void TestReport::exportsFail()
{
    QFETCH(QString, filter);
    QFETCH(bool, emptyDocument);
    std::unique_ptr<ReportExportFilter> exporter;
    if (filter == QLatin1String("pdf"))
        exporter = std::make_unique<ReportPdfExport>();
    else if (filter == QLatin1String("xlsx"))
        exporter = std::make_unique<ReportXlsxExport>();
    else
        exporter = std::make_unique<ReportRtfExport>();
    // The empty document's target lies in the existing temporary directory. The no-file check
    // after it therefore shows that a refused export leaves nothing behind.
    const QString path = emptyDocument ? m_dir.filePath(QStringLiteral("empty.") + filter)
                                       : m_dir.filePath(QStringLiteral("no/such/dir/x.") + filter);
    QVERIFY_THROWS_EXCEPTION(
        ReportError,
        exporter->exportDocument(emptyDocument ? ReportDocument() : studentDocument(3), path));
    QVERIFY(!QFile::exists(path));
}

void TestReport::fittedTableKeepsTextsWhole_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("landscapeWhenWide");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    // With landscapeWhenWide off, the wide table must stay portrait.
    QTest::newRow("portrait kept") << 40 << false << QPageLayout::Portrait;
    QTest::newRow("turned landscape") << 40 << true << QPageLayout::Landscape;
    // 300 rows spread the fitted rows over many pages, so whole texts are also checked across page
    // breaks.
    QTest::newRow("many pages") << 300 << true << QPageLayout::Landscape;
}

void TestReport::fittedTableKeepsTextsWhole()
{
    QFETCH(int, rows);
    QFETCH(bool, landscapeWhenWide);
    QFETCH(QPageLayout::Orientation, orientation);
    ReportTable table = wideTable(rows);
    table.landscapeWhenWide = landscapeWhenWide;
    const ReportDocument doc = ReportTableBuilder::build(ReportPageSetup(), {title()}, table);
    // Orientation is read back from doc.setup, because the builder itself turns the page when
    // allowed.
    QCOMPARE(doc.setup.orientation, orientation);

    const QRectF area(QPointF(0, 0), doc.setup.printableRectMm().size());
    QStringList printed;
    for (const ReportPage& page : doc.pages) {
        // rowTop starts below any real top, so the first framed cell opens a row. rowBottom of 0
        // lets that row start anywhere.
        double rowTop = -1;
        double rowBottom = 0;
        for (const ReportTextObject& o : page.objects) {
            QVERIFY2(area.contains(o.rectMm), qPrintable(o.text));
            // Unframed objects get only the bounds check above.
            if (!o.frame)
                continue;
            // Every line of the text fits its box: nothing is cut at the cell's edges.
            const ReportTextMeasure measure(o);
            // The room is the box width less ReportPainter's padding on both sides, which is the
            // width the text gets when drawn.
            const double room = o.rectMm.width() - 2 * ReportPainter::kPaddingMm;
            // A word wider than the room would be broken or cut off, so the widest word must fit
            // before the line count means anything.
            QVERIFY2(measure.widestWordMm(o.text) <= room, qPrintable(o.text));
            const int lines = measure.lineCount(o.text, room);
            QVERIFY2(lines * measure.lineHeightMm() <= o.rectMm.height() + 1e-6,
                     qPrintable(o.text));
            // Cells of one row share its top and height; rows follow without overlapping.
            if (o.rectMm.top() > rowTop + 1e-6) {
                // A new row may start only at or below the previous row's bottom.
                QVERIFY(o.rectMm.top() >= rowBottom - 1e-6);
                rowTop = o.rectMm.top();
                rowBottom = o.rectMm.bottom();
            } else {
                QCOMPARE(o.rectMm.top(), rowTop);
                QCOMPARE(o.rectMm.bottom(), rowBottom);
            }
            // Only body cells are collected. Captions and other bands are left out of the
            // comparison with the table rows.
            if (o.band == ReportTextObject::Band::Body)
                printed.append(o.text);
        }
    }
    QStringList expected;
    for (const QStringList& row : table.rows)
        expected += row;
    // Body texts from all pages, in order, must equal the table rows flattened row by row. So no
    // text is split, dropped or repeated across pages.
    QCOMPARE(printed, expected);
}

void TestReport::pagesAreNumbered_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // The page number's line (5 mm and a 2 mm gap) leaves the first page 50 rows, and the
    // footer after them 48; later pages take 53 rows.
    QTest::newRow("one page") << 48 << 1;
    QTest::newRow("footer moves on") << 49 << 2;
    // For 1000 rows, 50 fit on the first page and 17 full pages of 53 bring the count to 951. The
    // remaining 49, with the footer, fill page 19.
    QTest::newRow("many") << 1000 << 19;
}

void TestReport::pagesAreNumbered()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    ReportTable table = studentTable(rows);
    // %1 takes the page's number from 1 and %2 the page count.
    table.pageNumberFormat = QStringLiteral("Стр. %1 из %2");
    const ReportDocument doc = ReportTableBuilder::build(ReportPageSetup(), {title()}, table);
    QCOMPARE(doc.pages.size(), pages);
    const double bottom = doc.setup.printableRectMm().height();
    for (int p = 0; p < pages; ++p) {
        // The page number is the last object on every page. Its bottom sits exactly on the
        // printable bottom.
        const ReportTextObject& number = doc.pages[p].objects.last();
        QCOMPARE(number.text, QStringLiteral("Стр. %1 из %2").arg(p + 1).arg(pages));
        QCOMPARE(number.rectMm.bottom(), bottom);
        // Nothing else reaches into the page number's line.
        for (const ReportTextObject& o :
             doc.pages[p].objects.mid(0, doc.pages[p].objects.size() - 1))
            QVERIFY2(o.rectMm.bottom() <= number.rectMm.top() + 1e-6, qPrintable(o.text));
    }
    // The footer must be on the last page, even when it moved to a page of its own, as in the
    // 49-row case.
    QVERIFY(pageTexts(doc.pages.last()).contains(QStringLiteral("Всего студентов: %1").arg(rows)));
}

void TestReport::pdfCarriesProperties_data()
{
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("subject");
    QTest::newRow("plain") << QStringLiteral("Office") << QStringLiteral("List export");
    QTest::newRow("cyrillic") << QStringLiteral("Деканат") << QStringLiteral("Список студентов");
    // Parentheses and backslash are special in PDF literal strings, so these values check that
    // they come back unchanged.
    QTest::newRow("brackets and backslash")
        << QStringLiteral("A (B) \\ C") << QStringLiteral("x) (y");
    // An empty author must leave no creator entry in the metadata, as checked below.
    QTest::newRow("subject only") << QString() << QStringLiteral("Список");
}

void TestReport::pdfCarriesProperties()
{
    QFETCH(QString, author);
    QFETCH(QString, subject);
    ReportPdfExport pdf;
    pdf.setCreator(QStringLiteral("Прием оплат"));
    pdf.setAuthor(author);
    pdf.setSubject(subject);
    const QString path = m_dir.filePath(QStringLiteral("props.pdf"));
    pdf.exportDocument(studentDocument(120), path);

    QProcess info;
    // -enc UTF-8 makes pdfinfo print Cyrillic values in the encoding that fromUtf8 decodes.
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    QVERIFY(info.waitForFinished(30000));
    QCOMPARE(info.exitCode(), 0);
    // A damaged cross-reference makes the reader rebuild it and complain.
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString());
    QMap<QString, QString> fields;
    // Each line reads "Key: value". Splitting at the first colon keeps any later colons in the
    // value, and lines without a key are skipped.
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        const int colon = int(line.indexOf(QLatin1Char(':')));
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    QCOMPARE(fields.value(QStringLiteral("Author")), author);
    QCOMPARE(fields.value(QStringLiteral("Subject")), subject);
    QCOMPARE(fields.value(QStringLiteral("Title")), title().text);
    QCOMPARE(fields.value(QStringLiteral("Creator")), QStringLiteral("Прием оплат"));
    // 120 rows lay out on three pages.
    QCOMPARE(fields.value(QStringLiteral("Pages")), QStringLiteral("3"));
    QVERIFY(pdfText(path).contains(QStringLiteral("Фамилия119")));

    // The metadata stream says the same.
    const QString xmp = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), path});
    // DotMatchesEverythingOption lets the greedy pattern span line breaks from the opening to the
    // closing creator tag. It must match exactly when an author was set.
    const QRegularExpression creator(QStringLiteral("<dc:creator>.*</dc:creator>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch named = creator.match(xmp);
    QCOMPARE(named.hasMatch(), !author.isEmpty());
    // XML escapes markup characters, so the escaped author is looked for. With no author,
    // captured() is empty and contains() of an empty string holds.
    QVERIFY(named.captured().contains(author.toHtmlEscaped()));
    // The subject must appear as a list item's text.
    QVERIFY(xmp.contains(QStringLiteral(">%1</rdf:li>").arg(subject.toHtmlEscaped())));
}

void TestReport::xlsxKeepsWrappedRows()
{
    ReportTable table = wideTable(3);
    const ReportDocument doc = ReportTableBuilder::build(ReportPageSetup(), {title()}, table);
    const QString path = m_dir.filePath(QStringLiteral("wide.xlsx"));
    ReportXlsxExport().exportDocument(doc, path);
    const QMap<QString, QString> cells = xlsxCells(path);
    // Row 3 is the first data row, after the title and the captions.
    QCOMPARE(cells.value(QStringLiteral("A3")), table.rows[0][0]);
    QCOMPARE(cells.value(QStringLiteral("B3")), table.rows[0][1]);
    // The row is as tall as on the page and its cells wrap, so the sheet shows every word.
    const QString sheet =
        runTool(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    const auto row =
        QRegularExpression(QStringLiteral("<row r=\"3\"[^>]*\\sht=\"([\\d.]+)\"")).match(sheet);
    QVERIFY2(row.hasMatch(), qPrintable(sheet.left(400)));
    QVERIFY2(row.captured(1).toDouble() > 2 * table.rowHeightMm * 72 / 25.4,
             qPrintable(row.captured(0)));
    // The styles part must carry text wrapping, so the wrapped cells show in full.
    QVERIFY(runTool(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), path, QStringLiteral("xl/styles.xml")})
                .contains(QStringLiteral("wrapText=\"1\"")));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"

void TestReport::xlsxWritesSumsAsNumbers()
{
    // Text as it reads in the cell, and what the sheet holds: a number's value, or the text.
    const QList<QPair<QString, QString>> cases{
        {"1500.00", "1500"}, {"50.25", "50.25"},       {"-0.10", "-0.1"}, {"12", "12"},
        {"007", "007"},      {"1 500,00", "1 500,00"}, {"1.5e3", "1.5e3"}};
    // The document is built by hand, without the builder. Seven framed 30 × 6 mm boxes are stacked
    // 6 mm apart, so the export reads them as one column, A1 to A7.
    ReportDocument doc;
    ReportPage page;
    for (int i = 0; i < cases.size(); ++i) {
        ReportTextObject o;
        o.text = cases[i].first;
        o.rectMm = QRectF(0, i * 6, 30, 6);
        o.frame = true;
        page.objects << o;
    }
    doc.pages << page;
    const QString path = m_dir.filePath(QStringLiteral("sums.xlsx"));
    ReportXlsxExport().exportDocument(doc, path);
    const QMap<QString, QString> cells = xlsxCells(path);
    // "1500.00", "50.25", "-0.10" and "12" come back as their values 1500, 50.25, -0.1 and 12.
    // "007", "1 500,00" and "1.5e3" stay exactly as written.
    for (int i = 0; i < cases.size(); ++i)
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(i + 1)), cases[i].second);
}
