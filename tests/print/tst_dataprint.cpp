/*
 * Tests TDataPrint, which turns what a QTableView shows into a paged report inside a ReportPreview
 * and exports it. Before each test init builds a fresh preview, a TDataPrint wired to it, a
 * 130-row student model behind StudentFilter, and a grid over the filter; cleanup deletes them, so
 * no report carries over between tests. Each test calls prepareList, then reads the prepared
 * ReportDocument's text objects directly or exports it to PDF in a temporary directory and
 * inspects the file with the pdftotext and pdfinfo tools through runTool. The anonymous-namespace
 * helpers build models of known size and content and parse the tools' output.
 */
#include "ReportTestTools.h"

#include "platform/report/Report.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/ReportPreview.h"
#include "print/TDataPrint.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace ReportTestTools;

namespace {

// Header captions shared by both model builders; the tests look for printed headers by these exact
// strings.
const QStringList kCaptions{QStringLiteral("Фамилия"),  QStringLiteral("Имя"),
                            QStringLiteral("Отчество"), QStringLiteral("Факультет"),
                            QStringLiteral("Курс"),     QStringLiteral("Страна")};

// 130 students: every third on the economics faculty, names "Иванов0".. and "Петров1"..
QStandardItemModel* students(QObject* parent)
{
    // Surnames alternate by parity (even Иванов, odd Петров), faculty is Экономический when i % 3
    // == 0, giving 44 rows, and course is i % 5 + 1, from 1 to 5. Every row has the same country,
    // which listFollowsGrid relies on.
    auto* model = new QStandardItemModel(0, 6, parent);
    model->setHorizontalHeaderLabels(kCaptions);
    for (int i = 0; i < 130; ++i) {
        const QString family =
            (i % 2 ? QStringLiteral("Петров%1") : QStringLiteral("Иванов%1")).arg(i);
        model->appendRow({new QStandardItem(family),
                          new QStandardItem(QStringLiteral("Имя%1").arg(i)),
                          new QStandardItem(QStringLiteral("Отчество%1").arg(i)),
                          new QStandardItem(i % 3 ? QStringLiteral("Физический")
                                                  : QStringLiteral("Экономический")),
                          new QStandardItem(QString::number(i % 5 + 1)),
                          new QStandardItem(QStringLiteral("Казахстан"))});
    }
    return model;
}

// The student list narrowed by faculty and by part of the surname, as the main window does.
class StudentFilter : public QSortFilterProxyModel
{
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Empty means no faculty filter; otherwise column 3 must equal it exactly.
    QString faculty;
    // Empty means no name filter; otherwise column 0 must contain it ignoring case, so "иванов"
    // matches "Иванов12". Setting either field does not refilter by itself, so the test calls
    // invalidate afterwards.
    QString name;

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // Display text of column c in the source row being tested.
        const auto text = [&](int c) {
            return sourceModel()->index(row, c, parent).data().toString();
        };
        return (faculty.isEmpty() || text(3) == faculty) &&
               (name.isEmpty() || text(0).contains(name, Qt::CaseInsensitive));
    }
};

// A list that hands its rows out in batches, as a database cursor does.
class BatchedModel : public QAbstractTableModel
{
  public:
    explicit BatchedModel(int total) : m_total(total) {}
    // Only rows already loaded are counted, starting from none, so a reader that stops at rowCount
    // sees an empty list until it calls fetchMore while canFetchMore is true.
    int rowCount(const QModelIndex& = {}) const override { return m_loaded; }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("Студент%1").arg(index.row());
    }
    bool canFetchMore(const QModelIndex&) const override { return m_loaded < m_total; }
    void fetchMore(const QModelIndex&) override
    {
        // Each fetch adds up to 100 rows: with 250 in all, fetches add 100, 100 and 50, after
        // which canFetchMore is false. beginInsertRows takes the inclusive last row, hence the
        // minus one.
        const int more = std::min(100, m_total - m_loaded);
        beginInsertRows({}, m_loaded, m_loaded + more - 1);
        m_loaded += more;
        endInsertRows();
    }

  private:
    int m_total;
    int m_loaded = 0;
};

// Words repeated, space-separated, to exactly the length given.
QString longText(const QStringList& words, int length, int shift)
{
    QString text;
    // Starting at index shift makes different rows begin with different words; words must not be
    // empty. Words join with single spaces until the text reaches length, and left() then cuts it,
    // possibly mid-word: surnames at shift 2 reach 55 characters and are cut to 50.
    for (int i = shift; text.size() < length; ++i)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + words[i % words.size()];
    return text.left(length);
}

// Students with values as long as the database columns hold (surname, name and patronymic 50,
// faculty 100, country 60), or with everyday values.
QStandardItemModel* studentsWith(bool longest, int count, QObject* parent)
{
    const QStringList surnames{QStringLiteral("Абдурахмонова"),
                               QStringLiteral("Константинопольская"), QStringLiteral("Ким")};
    const QStringList names{QStringLiteral("Гульчехра"), QStringLiteral("Александра"),
                            QStringLiteral("Ли")};
    const QStringList patronymics{QStringLiteral("Николаевич"), QStringLiteral("Бахтиёровна"),
                                  QStringLiteral("Ибн")};
    const QStringList faculties{QStringLiteral("Международный"), QStringLiteral("медицинский"),
                                QStringLiteral("факультет"), QStringLiteral("иностранных"),
                                QStringLiteral("граждан")};
    const QStringList countries{QStringLiteral("Демократическая"), QStringLiteral("Народная"),
                                QStringLiteral("Республика"), QStringLiteral("Конго")};
    // Three fixed rows cycled by i % 3; the third has an empty patronymic, so one cell in three is
    // blank.
    const QStringList everyday[] = {
        {QStringLiteral("Иванов"), QStringLiteral("Пётр"), QStringLiteral("Сергеевич"),
         QStringLiteral("Медицинский"), QStringLiteral("3"), QStringLiteral("Россия")},
        {QStringLiteral("Каримова"), QStringLiteral("Дилноза"), QStringLiteral("Рустамовна"),
         QStringLiteral("Стоматологический"), QStringLiteral("1"), QStringLiteral("Узбекистан")},
        {QStringLiteral("Нгуен"), QStringLiteral("Ван Минь"), QString(),
         QStringLiteral("Фармацевтический"), QStringLiteral("5"), QStringLiteral("Вьетнам")}};
    auto* model = new QStandardItemModel(0, 6, parent);
    model->setHorizontalHeaderLabels(kCaptions);
    for (int i = 0; i < count; ++i) {
        QStringList values = everyday[i % 3];
        // Every text column is filled to its full column length, the word start shifted by row;
        // course runs from 1 to 6.
        if (longest)
            values = {longText(surnames, 50, i),    longText(names, 50, i),
                      longText(patronymics, 50, i), longText(faculties, 100, i),
                      QString::number(i % 6 + 1),   longText(countries, 60, i)};
        QList<QStandardItem*> row;
        for (const QString& v : values)
            row.append(new QStandardItem(v));
        model->appendRow(row);
    }
    return model;
}

QString collapsed(const QString& text)
{
    // Folds every whitespace run, including line breaks from wrapping, into one space, so a value
    // broken across lines in the PDF still matches as one string.
    return text.simplified();
}

// The words of one page of a PDF with their boxes, in points.
struct PdfWord
{
    QString text;
    QRectF box;
};

struct PdfPage
{
    QSizeF size;
    QList<PdfWord> words;
};

QList<PdfPage> pdfWords(const QString& path)
{
    // With -bbox and "-" as output file, pdftotext writes an HTML-like listing to stdout: a page
    // element with width and height, and a word element with xMin, yMin, xMax, yMax around each
    // word's text.
    const QString html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression page(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"));
    QList<PdfPage> pages;
    // Splitting on the closing page tag leaves one chunk per page plus a trailing remainder;
    // chunks without an opening page tag are skipped, so the remainder adds no page.
    for (const QString& chunk : html.split(QStringLiteral("</page>"))) {
        const auto p = page.match(chunk);
        if (!p.hasMatch())
            continue;
        PdfPage out;
        out.size = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
        for (auto it = word.globalMatch(chunk); it.hasNext();) {
            const auto w = it.next();
            const QPointF tl(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF br(w.captured(3).toDouble(), w.captured(4).toDouble());
            const int end = int(chunk.indexOf(QStringLiteral("</word>"), w.capturedEnd()));
            // The word's text is whatever lies between the end of its opening tag and the next
            // closing word tag.
            out.words.append({chunk.mid(w.capturedEnd(), end - w.capturedEnd()), QRectF(tl, br)});
        }
        pages.append(out);
    }
    return pages;
}

QString pdfPageText(const QString& path, int page)
{
    // -f and -l with the same number limit extraction to that single 1-based page; -layout keeps
    // lines as they sit on the paper, so the footer comes out last.
    const QString n = QString::number(page);
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-layout"),
                    QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
}

QStringList allTexts(const ReportDocument& doc)
{
    QStringList texts;
    // Texts come page by page and, within a page, in object order; listFollowsGrid relies on this
    // order to find the title first, headers next and footer last.
    for (const ReportPage& page : doc.pages)
        for (const ReportTextObject& o : page.objects)
            texts.append(o.text);
    return texts;
}

} // namespace

// Each test slot runs between init and cleanup, which recreate every object below except the
// temporary directory.
class TestDataPrint : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void reportIsSetUp();
    void listFollowsGrid_data();
    void listFollowsGrid();
    void printingTwiceKeepsOneReport();
    void readsRowsNotFetchedYet();
    void failureLeavesPreviewEmpty_data();
    void failureLeavesPreviewEmpty();
    void valuesPrintWhole_data();
    void valuesPrintWhole();
    void filterLineFollowsTitle_data();
    void filterLineFollowsTitle();
    void pagesAreNumbered_data();
    void pagesAreNumbered();
    void pdfNamesItsMaker();

  private:
    QString exportPdf();

    // Lives for the whole test object, so each export overwrites the same list.pdf.
    QTemporaryDir m_dir;
    TDataPrint* m_print = nullptr;
    ReportPreview* m_preview = nullptr;
    QStandardItemModel* m_model = nullptr;
    StudentFilter* m_filter = nullptr;
    QTableView* m_grid = nullptr;
};

void TestDataPrint::init()
{
    m_preview = new ReportPreview;
    m_preview->setObjectName(QStringLiteral("frxPreview1"));
    m_print = new TDataPrint;
    m_print->setPreview(m_preview);
    // Model and filter are children of m_print and go with it in cleanup; grid and preview have no
    // parent and are deleted on their own.
    m_model = students(m_print);
    m_filter = new StudentFilter(m_print);
    m_filter->setSourceModel(m_model);
    m_grid = new QTableView;
    m_grid->setModel(m_filter);
    // On-screen widths narrower than the full names; valuesPrintWhole sets the same widths again
    // after swapping models.
    m_grid->setColumnWidth(0, 78);
    m_grid->setColumnWidth(1, 77);
    m_grid->setColumnWidth(2, 80);
}

void TestDataPrint::cleanup()
{
    delete m_grid;
    delete m_print;
    delete m_preview;
}

void TestDataPrint::reportIsSetUp()
{
    QCOMPARE(m_print->objectName(), QStringLiteral("DataPrint"));
    // The report and the three exporters are found by object name among m_print's children, so
    // renaming any of them breaks these lookups.
    Report* report = m_print->findChild<Report*>(QStringLiteral("frxReportPrintList"));
    QVERIFY(report);
    QVERIFY(m_print->findChild<ReportPdfExport*>(QStringLiteral("frxPDFExport1")));
    QVERIFY(m_print->findChild<ReportXlsxExport*>(QStringLiteral("frxXLSExport1")));
    QVERIFY(m_print->findChild<ReportRtfExport*>(QStringLiteral("frxRTFExport1")));

    const ReportPageSetup& setup = report->pageSetup();
    QCOMPARE(setup.paperSizeMm, QSizeF(210, 297));
    QCOMPARE(setup.orientation, QPageLayout::Portrait);
    QCOMPARE(setup.marginsMm, QMarginsF(10, 10, 10, 10));
    QCOMPARE(report->titleObjects().size(), 1);
    const ReportTextObject& memo = report->titleObjects().first();
    QCOMPARE(memo.name, QStringLiteral("Memo1"));
    // Position and size in millimetres: left 9, top 8, width 108, height 5.
    QCOMPARE(memo.rectMm, QRectF(9, 8, 108, 5));
    QCOMPARE(memo.text, QStringLiteral("Список отфильтрованных студентов"));
    QCOMPARE(memo.fontFamily, QStringLiteral("Arial"));
    QCOMPARE(memo.fontSizePt, 10.0);
    QVERIFY(!memo.bold && !memo.italic && !memo.underline);
    QCOMPARE(memo.color, QColor(Qt::black));

    QCOMPARE(m_preview->zoom(), 1.0);
    // One export filter per exporter found above.
    QCOMPARE(m_preview->exportFilters().size(), 3);
}

void TestDataPrint::listFollowsGrid_data()
{
    QTest::addColumn<QString>("faculty");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("pages");
    // 130 rows fill 3 pages; 44 rows have i % 3 == 0; 22 of those are even-indexed Иванов rows, i
    // % 6 == 0; a name nobody has leaves an empty table that still prints on one page.
    QTest::newRow("whole list") << QString() << QString() << 130 << 3;
    QTest::newRow("one faculty") << QStringLiteral("Экономический") << QString() << 44 << 1;
    QTest::newRow("faculty and name")
        << QStringLiteral("Экономический") << QStringLiteral("иванов") << 22 << 1;
    QTest::newRow("nobody") << QString() << QStringLiteral("Сидоров") << 0 << 1;
}

void TestDataPrint::listFollowsGrid()
{
    QFETCH(QString, faculty);
    QFETCH(QString, name);
    QFETCH(int, students);
    QFETCH(int, pages);
    m_filter->faculty = faculty;
    m_filter->name = name;
    m_filter->invalidate();
    // The grid shows surname, first name, country, course: patronymic and faculty hidden,
    // country moved before course.
    m_grid->setColumnHidden(2, true);
    m_grid->setColumnHidden(3, true);
    m_grid->horizontalHeader()->moveSection(5, 4);

    QVERIFY2(m_print->prepareList(m_grid), qPrintable(m_print->lastError()));
    const ReportDocument& doc = m_preview->document();
    QCOMPARE(doc.pages.size(), pages);
    // The preview shows exactly the document the report prepared.
    QVERIFY(doc == m_print->frxReportPrintList()->preparedDocument());

    const QStringList texts = allTexts(doc);
    QCOMPARE(texts.first(), QStringLiteral("Список отфильтрованных студентов"));
    QCOMPARE(texts.mid(1, 4), (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Имя"),
                                           QStringLiteral("Страна"), QStringLiteral("Курс")}));
    QVERIFY(!texts.contains(QStringLiteral("Отчество")));
    QVERIFY(!texts.contains(QStringLiteral("Факультет")));
    // The last text is the footer of the last page, where page number and count are equal; the
    // total line comes just before it.
    QCOMPARE(texts.last(), QStringLiteral("Стр. %1 из %1").arg(pages));
    QCOMPARE(texts[texts.size() - 2], QStringLiteral("Всего студентов: %1").arg(students));
    // The header row repeats on every page, so three pages carry three Фамилия captions.
    QCOMPARE(texts.count(QStringLiteral("Фамилия")), pages == 1 ? 1 : pages);

    // Every student the grid shows, in its order, and nobody else.
    QStringList printed;
    // Only surname cells start with these prefixes, so this picks out column 0 of each printed row
    // in print order.
    for (const QString& t : texts)
        if (t.startsWith(QStringLiteral("Иванов")) || t.startsWith(QStringLiteral("Петров")))
            printed.append(t);
    QStringList shown;
    for (int r = 0; r < m_filter->rowCount(); ++r)
        shown.append(m_filter->index(r, 0).data().toString());
    QCOMPARE(printed, shown);
    QCOMPARE(printed.size(), students);
    // The four texts after the first surname are that row's visible cells in print order; index(0,
    // 4) is the logical course column. indexOf gives -1 when nothing matched, which is why the
    // check runs only for a non-empty list.
    const int first = int(texts.indexOf(shown.value(0)));
    if (students > 0)
        QCOMPARE(
            texts.mid(first, 4),
            (QStringList{shown[0], m_filter->index(0, 1).data().toString(),
                         QStringLiteral("Казахстан"), m_filter->index(0, 4).data().toString()}));
}

void TestDataPrint::printingTwiceKeepsOneReport()
{
    QVERIFY(m_print->prepareList(m_grid));
    // The first document is copied before the second call; matching it afterwards, with the title
    // once, shows the second run replaces the pages instead of appending.
    const ReportDocument once = m_preview->document();
    QVERIFY(m_print->prepareList(m_grid));
    QCOMPARE(m_preview->pageCount(), once.pages.size());
    QVERIFY(m_preview->document() == once);
    QCOMPARE(
        allTexts(m_preview->document()).count(QStringLiteral("Список отфильтрованных студентов")),
        1);
}

void TestDataPrint::readsRowsNotFetchedYet()
{
    BatchedModel model(250);
    // The model starts with no rows counted; finding Студент249 and a total of 250 shows
    // prepareList fetched all three batches rather than stopping at rowCount.
    QVERIFY(m_print->prepareList({{0, QStringLiteral("Студент"), 100}}, &model));
    const QStringList texts = allTexts(m_preview->document());
    QVERIFY(texts.contains(QStringLiteral("Студент249")));
    QVERIFY(texts.contains(QStringLiteral("Всего студентов: 250")));
}

void TestDataPrint::failureLeavesPreviewEmpty_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("withModel");
    // The model has columns 0 to 5, so 6 is past the end; the last row passes no model at all.
    QTest::newRow("column past the end") << 6 << true;
    QTest::newRow("negative column") << -1 << true;
    QTest::newRow("no list") << 0 << false;
}

void TestDataPrint::failureLeavesPreviewEmpty()
{
    QFETCH(int, column);
    QFETCH(bool, withModel);
    // A good list is prepared first so the check shows a failure clears an earlier preview rather
    // than leaving it in place.
    QVERIFY(m_print->prepareList(m_grid));
    QVERIFY(m_preview->pageCount() > 0);
    QVERIFY(
        !m_print->prepareList({{column, QStringLiteral("X"), 50}}, withModel ? m_model : nullptr));
    QVERIFY(!m_print->lastError().isEmpty());
    QCOMPARE(m_preview->pageCount(), 0);
    QVERIFY(m_print->frxReportPrintList()->preparedDocument().isEmpty());
}

QString TestDataPrint::exportPdf()
{
    const QString path = m_dir.filePath(QStringLiteral("list.pdf"));
    m_print->frxPDFExport1()->exportDocument(m_preview->document(), path);
    return path;
}

void TestDataPrint::valuesPrintWhole_data()
{
    QTest::addColumn<bool>("longest");
    // shown holds the visible logical columns; orientation is what prepareList must pick: everyday
    // values and a long surname with course fit portrait, three long name columns or all long
    // columns need landscape.
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    const QList<int> all{0, 1, 2, 3, 4, 5};
    QTest::newRow("everyday values") << false << all << QPageLayout::Portrait;
    QTest::newRow("longest surname, course") << true << QList<int>{0, 4} << QPageLayout::Portrait;
    QTest::newRow("longest full names") << true << QList<int>{0, 1, 2} << QPageLayout::Landscape;
    QTest::newRow("longest, every column") << true << all << QPageLayout::Landscape;
}

void TestDataPrint::valuesPrintWhole()
{
    QFETCH(bool, longest);
    QFETCH(QList<int>, shown);
    QFETCH(QPageLayout::Orientation, orientation);
    QStandardItemModel* model = studentsWith(longest, 40, m_print);
    // The grid now shows the new model, leaving the init filter unused in this test.
    m_grid->setModel(model);
    for (int c = 0; c < model->columnCount(); ++c)
        m_grid->setColumnHidden(c, !shown.contains(c));
    // The widths the grid has on the screen, narrower than the values.
    m_grid->setColumnWidth(0, 78);
    m_grid->setColumnWidth(1, 77);
    m_grid->setColumnWidth(2, 80);

    QVERIFY2(m_print->prepareList(m_grid), qPrintable(m_print->lastError()));
    QCOMPARE(m_preview->document().setup.orientation, orientation);
    const QString path = exportPdf();

    // Every value is there with its words in order, none broken.
    const QString text = collapsed(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                              QStringLiteral("UTF-8"), path, "-"}));
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c : shown) {
            const QString value = collapsed(model->index(r, c).data().toString());
            QVERIFY2(text.contains(value), qPrintable(value));
        }

    // Nothing runs out of its cell into another's or off the paper: words never overlap.
    const double margin = 10.0 * 72 / 25.4;
    for (const PdfPage& page : pdfWords(path)) {
        QCOMPARE(page.size.width() > page.size.height(), orientation == QPageLayout::Landscape);
        const QRectF paper =
            QRectF(QPointF(0, 0), page.size).adjusted(margin, margin, -margin, -margin);
        for (int i = 0; i < page.words.size(); ++i) {
            // Each box shrinks by half a point per side so words whose boxes merely touch are not
            // counted as overlapping or as crossing the margin; every pair on a page is compared.
            const QRectF a = page.words[i].box.adjusted(0.5, 0.5, -0.5, -0.5);
            QVERIFY2(paper.contains(a), qPrintable(page.words[i].text));
            for (int j = i + 1; j < page.words.size(); ++j)
                QVERIFY2(!a.intersects(page.words[j].box.adjusted(0.5, 0.5, -0.5, -0.5)),
                         qPrintable(page.words[i].text + " / " + page.words[j].text));
        }
    }
}

void TestDataPrint::filterLineFollowsTitle_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("faculty and course") << QStringLiteral("Факультет: Медицинский; курс: 3");
    QTest::newRow("long enough to wrap")
        << QStringLiteral("Факультет: %1; курс: 3; страна: %2")
               .arg(longText({QStringLiteral("Международный"), QStringLiteral("медицинский")}, 100,
                             0),
                    longText({QStringLiteral("Демократическая"), QStringLiteral("Республика")}, 60,
                             0));
    QTest::newRow("none given") << QString();
}

void TestDataPrint::filterLineFollowsTitle()
{
    QFETCH(QString, filter);
    // The second argument is printed as a line under the title; empty, no line is added and the
    // column headers come straight after the title.
    QVERIFY(m_print->prepareList(m_grid, filter));
    const ReportPage& first = m_preview->document().pages.first();
    QCOMPARE(first.objects[0].text, QStringLiteral("Список отфильтрованных студентов"));
    const ReportTextObject& next = first.objects[1];
    if (filter.isEmpty()) {
        QCOMPARE(next.text, QStringLiteral("Фамилия"));
        return;
    }
    QCOMPARE(next.text, filter);
    QVERIFY(next.rectMm.top() >= first.objects[0].rectMm.bottom());
    // The table starts below the whole line, however many lines it takes.
    QCOMPARE(first.objects[2].text, QStringLiteral("Фамилия"));
    // The header must start at or below the bottom of the filter line, so a wrapped filter line
    // pushes the table down.
    QVERIFY(first.objects[2].rectMm.top() >= next.rectMm.bottom());

    const QString text = collapsed(pdfPageText(exportPdf(), 1));
    // Only the filter's first 40 characters, with whitespace collapsed on both sides, must follow
    // the title on page 1; the first 200 characters of the page go into the failure message.
    QVERIFY2(text.startsWith(
                 collapsed(QStringLiteral("Список отфильтрованных студентов ") + filter.left(40))),
             qPrintable(text.left(200)));
}

void TestDataPrint::pagesAreNumbered_data()
{
    QTest::addColumn<bool>("longest");
    QTest::addColumn<int>("students");
    QTest::newRow("one page") << false << 10;
    // 60 long rows wrap to several lines each and must span more than two pages; 10 everyday rows
    // fit on one.
    QTest::newRow("wrapped rows, several pages") << true << 60;
}

void TestDataPrint::pagesAreNumbered()
{
    QFETCH(bool, longest);
    QFETCH(int, students);
    m_grid->setModel(studentsWith(longest, students, m_print));
    QVERIFY(m_print->prepareList(m_grid, QStringLiteral("Все студенты")));
    const int pages = m_preview->pageCount();
    QVERIFY(longest ? pages > 2 : pages == 1);
    const QString path = exportPdf();
    for (int p = 1; p <= pages; ++p) {
        QStringList lines;
        // Blank lines are dropped so the last remaining line is the page footer.
        for (const QString& line : pdfPageText(path, p).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines.append(line);
        QVERIFY(!lines.isEmpty());
        // At the bottom of the page, with the true page count.
        QCOMPARE(lines.last().trimmed(), QStringLiteral("Стр. %1 из %2").arg(p).arg(pages));
    }
}

void TestDataPrint::pdfNamesItsMaker()
{
    QVERIFY(m_print->prepareList(m_grid));
    const QString info = runTool(QStringLiteral("pdfinfo"),
                                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), exportPdf()});
    // pdfinfo prints one "Key: value" line per field; each pattern allows any whitespace after the
    // colon and needs the line to end right after the value.
    for (const char* line :
         {"Title:\\s+Список отфильтрованных студентов\n", "Author:\\s+FastReport\n",
          "Subject:\\s+FastReport PDF export\n", "Creator:\\s+Прием оплат\n"})
        QVERIFY2(info.contains(QRegularExpression(QString::fromUtf8(line))), line);
}

// QTEST_MAIN sets up a widget application when Qt Widgets is linked, which the QTableView and
// ReportPreview used here need.
QTEST_MAIN(TestDataPrint)
#include "tst_dataprint.moc"
