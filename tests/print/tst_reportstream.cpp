/*
 * Compares the student list report that TDataPrint reads by its own cursor, block by block, with
 * the report made at once from every row loaded into the grid. initTestCase fills 1900 students
 * and builds one Fixture that all tests share; each test sets FROM_ID and reopens the list through
 * Fixture::open, because earlier tests leave other parameters and conditions behind. Further tests
 * check that a late wide name wraps, that the window keeps handling events and progress reaches
 * its end, that cancelling leaves an empty preview, that a cancelled export leaves no file, and
 * that exports report progress to the last page.
 */
#include "ReportTestTools.h"
#include "TestDb.h"

#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/Transaction.h"
#include "platform/report/ReportCancelled.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportListPreparer.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/ReportPreview.h"
#include "print/TDataPrint.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The student list report read by its own cursor, a block at a time, against the report laid
// out at once from every row of the grid: the same pages for the same rows, across the seams
// between blocks, with a cancel that leaves nothing behind.
namespace {

// Students numbered 0..count-1 with equally wide texts (digits are all as wide as each other),
// so the first rows choose the same column widths as all rows would; every third on course 2.
void fillStudents(const TestDb& db, int count)
{
    // Ten one-row selects joined with union all give the digits 0 to 9; the cross join of four
    // copies makes 0 to 9999, cut at count. Row i gets ID i+1 and names padded to five digits, so
    // ID 1800 is "Фамилия01799". Course 2 goes to every i divisible by 3: for 1900 rows that is i
    // = 0, 3, …, 1899, or 634 students.
    QStringList digits;
    for (int d = 0; d < 10; ++d)
        digits << QStringLiteral("select %1 v from rdb$database").arg(d);
    db.exec(QStringLiteral(R"SQL(insert into TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT,
  SEC_NAME_STUDENT, BIRTH_DATE, NUM_KURS, LIVE_PAY)
with d as (%1),
n as (select a.v * 1000 + b.v * 100 + c.v * 10 + e.v i from d a, d b, d c, d e)
select i + 1, 'Фамилия' || lpad(i, 5, '0'), 'Имя' || lpad(i, 5, '0'),
  'Отчество' || lpad(mod(i, 7), 5, '0'), dateadd(mod(i, 300) day to date '2001-01-01'),
  iif(mod(i, 3) = 0, 2, 1), 1000.5 + mod(i, 10)
from n where i < %2)SQL")
                .arg(digits.join(QStringLiteral(" union all ")))
                .arg(count));
}

struct Fixture
{
    // The order is fixed: connect, then bind and start the transaction, then bind the dataset to
    // both. A fetch block of 50 means opening the list loads only the first 50 rows into the grid.
    // Sorting by NAME_STUDENT follows i, since the names carry it zero-padded.
    explicit Fixture(const TestDb& db)
    {
        database.setDatabaseName(db.path());
        database.setParams(
            {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
        database.connect();
        tr.setDatabase(&database);
        tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version")});
        tr.start();
        list.setDatabase(&database);
        list.setTransaction(&tr);
        list.setFetchBlock(50);
        list.setSelectSql(QStringLiteral(
            "select S.ID, S.FAMILY_STUDENT, S.NAME_STUDENT, S.SEC_NAME_STUDENT, S.BIRTH_DATE, "
            "S.NUM_KURS, S.LIVE_PAY from TBL_STUDENTS S where S.ID >= :FROM_ID "
            "order by S.NAME_STUDENT, S.ID"));
        // The condition is only added here; open switches it on or off for each test.
        list.addCondition(QStringLiteral("Course2"), QStringLiteral("S.NUM_KURS = 2"));
        list.setParam(QStringLiteral("FROM_ID"), 0);
        source.setDataset(&list);
        grid = new DataGrid(&window);
        grid->setDataSource(&source);
        const struct
        {
            const char* field;
            const char* caption;
            const char* format;
        } columns[] = {{"FAMILY_STUDENT", "Фамилия", ""},
                       {"NAME_STUDENT", "Имя", ""},
                       {"SEC_NAME_STUDENT", "Отчество", ""},
                       {"BIRTH_DATE", "Дата|рождения", "dd mmmm yyyy"},
                       {"NUM_KURS", "Курс", ""},
                       {"LIVE_PAY", "Оплата", "#,##0.00"}};
        for (const auto& c : columns) {
            GridColumn* column = grid->addColumn(QString::fromLatin1(c.field));
            column->setTitleCaption(QString::fromUtf8(c.caption));
            column->setDisplayFormat(QString::fromLatin1(c.format));
        }
        preview = new ReportPreview(&window);
        print.setPreview(preview);
    }
    // Any list still being prepared is cancelled before the dataset closes and the transaction
    // commits, then the connection goes last.
    ~Fixture()
    {
        print.cancelList();
        list.close();
        tr.commit();
        database.disconnect();
    }

    void open(bool course2)
    {
        // The dataset is closed before the condition changes, so the new select text applies on
        // the next open.
        list.close();
        list.setConditionEnabled(QStringLiteral("Course2"), course2);
        list.applyConditions();
        list.open();
    }

    // The report as it was made before: from every row the grid holds.
    ReportDocument wholeList(const QString& filterLine)
    {
        // Every row is fetched first, so the grid view holds the whole list the older preparation
        // reads from.
        list.fetchAll();
        // A failed preparation gives an empty document, which the caller's isEmpty check catches.
        if (!print.prepareList(grid->view(), filterLine))
            return {};
        return preview->document();
    }

    // The report read by its own cursor; the grid holds only the rows it was opened with.
    ReportDocument streamed(const QString& filterLine)
    {
        // The spy is made before the start, so a list that finishes very quickly is still counted.
        QSignalSpy done(&print, &TDataPrint::listPrepared);
        print.startList(*grid, filterLine);
        // After a minute without listPrepared an empty document is returned and the page
        // comparisons fail.
        if (!done.wait(60000))
            return {};
        return preview->document();
    }

    // The grid and the preview are children of window, which deletes them. Members are destroyed
    // in reverse order, so print goes before window and never outlives the preview it points to.
    QWidget window;
    Database database;
    Transaction tr;
    Dataset list;
    DataSource source;
    DataGrid* grid = nullptr;
    ReportPreview* preview = nullptr;
    TDataPrint print;
};

// The texts keep the order of the page's objects, so two pages compare equal only with the same
// texts in the same order.
QStringList pageTexts(const ReportPage& page)
{
    QStringList texts;
    for (const ReportTextObject& o : page.objects)
        texts << o.text;
    return texts;
}

} // namespace

class TestReportStream : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameReportAsTheWholeList_data();
    void sameReportAsTheWholeList();
    void laterWideTextsWrap();
    void windowAnswersAndProgressEnds();
    void cancelLeavesAnEmptyPreview();
    void cancelledExportLeavesNoFile_data();
    void cancelledExportLeavesNoFile();
    void exportsReadThePagesToTheEnd();

  private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Fixture> m_f;
    QTemporaryDir m_dir;
};

void TestReportStream::initTestCase()
{
    m_db = std::make_unique<TestDb>(false);
    QVERIFY(m_db->isValid());
    // More rows than one block and than the rows that choose the widths.
    try {
        // fillStudents lets an exception escape, which is turned into a test failure here.
        fillStudents(*m_db, 1900);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    m_f = std::make_unique<Fixture>(*m_db);
}

void TestReportStream::cleanupTestCase()
{
    m_f.reset();
    m_db.reset();
}

void TestReportStream::sameReportAsTheWholeList_data()
{
    QTest::addColumn<int>("fromId");
    QTest::addColumn<bool>("course2");
    QTest::addColumn<QString>("filterLine");
    QTest::addColumn<int>("students");
    // 1900 rows: eight blocks, the widths chosen from the first thousand.
    QTest::newRow("whole list") << 0 << false << QString() << 1900;
    QTest::newRow("a condition and a filter line") << 0 << true << QStringLiteral("Курс: 2") << 634;
    // IDs 1651 to 1900 are 250 rows, which this row expects to equal kBlockRows; the next row adds
    // one more to cross a block seam.
    QTest::newRow("exactly one block")
        << 1651 << false << QString() << ReportListPreparer::kBlockRows;
    QTest::newRow("one block and a row")
        << 1650 << false << QString() << ReportListPreparer::kBlockRows + 1;
    // FROM_ID 1900 leaves only the last student; 5000 leaves none, yet the whole report must still
    // exist and show a total of 0.
    QTest::newRow("one row") << 1900 << false << QStringLiteral("Фильтр") << 1;
    QTest::newRow("nobody") << 5000 << false << QString() << 0;
}

void TestReportStream::sameReportAsTheWholeList()
{
    QFETCH(int, fromId);
    QFETCH(bool, course2);
    QFETCH(QString, filterLine);
    QFETCH(int, students);
    m_f->list.setParam(QStringLiteral("FROM_ID"), fromId);
    m_f->open(course2);
    // The streamed report is made first, because wholeList fetches every row into the grid and
    // would defeat the check that follows.
    const ReportDocument streamed = m_f->streamed(filterLine);
    // The grid read no more rows than it opened with.
    QVERIFY(!m_f->list.allFetched() || m_f->list.recordCount() <= 50);
    const ReportDocument whole = m_f->wholeList(filterLine);
    QVERIFY(!whole.isEmpty());
    // The total line on the last page checks the row count against the number each data row
    // expects.
    QVERIFY(pageTexts(whole.pages.last())
                .contains(QStringLiteral("Всего студентов: %1").arg(students)));
    QCOMPARE(streamed.setup, whole.setup);
    QCOMPARE(streamed.title, whole.title);
    QCOMPARE(streamed.pages.size(), whole.pages.size());
    for (int p = 0; p < whole.pages.size(); ++p) {
        // The texts are compared first for a readable difference; the page equality after them
        // also covers geometry and names the page that differs.
        QCOMPARE(pageTexts(streamed.pages[p]), pageTexts(whole.pages[p]));
        QVERIFY2(streamed.pages[p] == whole.pages[p], qPrintable(QString::number(p)));
    }
}

void TestReportStream::laterWideTextsWrap()
{
    // A name far wider than any of the first rows comes after them: it wraps in its cell, whole.
    const QString wide = QStringLiteral("Очень длинная двойная фамилия одного студента");
    // The row is changed in the database before the list opens, so the streamed cursor reads the
    // wide name while the widths come from earlier rows. It is restored right after, so later
    // tests see the original names.
    m_db->exec(
        QStringLiteral("update TBL_STUDENTS set FAMILY_STUDENT = '%1' where ID = 1800").arg(wide));
    m_f->list.setParam(QStringLiteral("FROM_ID"), 0);
    m_f->open(false);
    const ReportDocument doc = m_f->streamed(QString());
    m_db->exec(
        QStringLiteral("update TBL_STUDENTS set FAMILY_STUDENT = 'Фамилия01799' where ID = 1800"));
    const ReportTextObject* found = nullptr;
    const ReportTextObject* plain = nullptr;
    for (const ReportPage& page : doc.pages)
        for (const ReportTextObject& o : page.objects) {
            // The pointers point into doc's pages and are only used while doc lives.
            if (o.text == wide)
                found = &o;
            if (o.text == QStringLiteral("Фамилия00000"))
                plain = &o;
        }
    QVERIFY(found && plain);
    QCOMPARE(found->rectMm.width(), plain->rectMm.width());
    // Same column width as an early cell, and more than one and a half times its height, means the
    // text wrapped onto further lines instead of being cut.
    QVERIFY(found->rectMm.height() > plain->rectMm.height() * 1.5);
}

void TestReportStream::windowAnswersAndProgressEnds()
{
    m_f->list.setParam(QStringLiteral("FROM_ID"), 0);
    m_f->open(false);
    // The progress bar and cancel button are found by object name, so renaming them in the preview
    // breaks this test.
    QProgressBar* bar = m_f->preview->findChild<QProgressBar*>(QStringLiteral("prgReportProgress"));
    QToolButton* cancel = m_f->preview->findChild<QToolButton*>(QStringLiteral("btnReportCancel"));
    QVERIFY(bar && cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));

    // A timer of the window keeps firing while the list is read.
    int ticks = 0;
    QTimer tick;
    // A zero-interval timer fires once per turn of the event loop, so more than two ticks show the
    // loop kept running while the list was prepared.
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    QSignalSpy done(&m_f->print, &TDataPrint::listPrepared);
    int pagesWhileWorking = -1;
    bool printWhileWorking = true;
    QObject watch;
    // The first emission is recorded, and any emission that finds no pages is overwritten by a
    // later one, so the values describe the first moment pages appeared.
    connect(m_f->preview, &ReportPreview::pageCountChanged, &watch, [&] {
        if (pagesWhileWorking > 0)
            return;
        pagesWhileWorking = m_f->preview->pageCount();
        printWhileWorking = m_f->preview->printAction()->isEnabled();
    });
    m_f->print.startList(*m_f->grid);
    tick.start();
    // The preview is already working right after startList returns, so preparation continues in
    // later turns of the event loop.
    QVERIFY(m_f->preview->isWorking());
    QVERIFY(done.wait(60000));
    tick.stop();
    QVERIFY2(ticks > 2, qPrintable(QString::number(ticks)));
    // The first pages were shown before the list ended, with the commands waiting.
    QVERIFY(pagesWhileWorking >= 1);
    QVERIFY(!printWhileWorking);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(!m_f->preview->isWorking());
    QVERIFY(m_f->preview->printAction()->isEnabled());
}

void TestReportStream::cancelLeavesAnEmptyPreview()
{
    m_f->list.setParam(QStringLiteral("FROM_ID"), 0);
    m_f->open(false);
    QSignalSpy cancelled(&m_f->print, &TDataPrint::listCancelled);
    QSignalSpy done(&m_f->print, &TDataPrint::listPrepared);
    // Cancelled as soon as the first pages show, on the next turn of the event loop: polling
    // for them could find the short list already complete on a fast machine.
    QObject context;
    bool clicked = false;
    bool preparingAtCancel = false;
    auto* cancel = m_f->preview->findChild<QToolButton*>(QStringLiteral("btnReportCancel"));
    // Emissions with no pages, and any after the first click, are ignored; the click is queued on
    // context so it runs once the current signal returns.
    connect(m_f->preview, &ReportPreview::pageCountChanged, &context, [&](int count) {
        if (count == 0 || clicked)
            return;
        clicked = true;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                // This records whether the list was still being prepared when the button was
                // pressed; otherwise the cancel would have tested nothing.
                preparingAtCancel = m_f->print.isPreparing();
                cancel->click();
            },
            Qt::QueuedConnection);
    });
    m_f->print.startList(*m_f->grid);
    // Waits until either outcome arrives; the checks below then require that it was the cancel.
    QTRY_VERIFY(cancelled.size() + done.size() > 0);
    QVERIFY(preparingAtCancel);
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(m_f->preview->pageCount(), 0);
    QVERIFY(!m_f->preview->isWorking());
    QVERIFY(!m_f->print.isPreparing());
    // A short wait lets any late queued work run, to prove no listPrepared and no pages come after
    // the cancel.
    QTest::qWait(50);
    QCOMPARE(done.size(), 0);
    QCOMPARE(m_f->preview->pageCount(), 0);
}

void TestReportStream::cancelledExportLeavesNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pdf") << QStringLiteral("pdf");
    QTest::newRow("rtf") << QStringLiteral("rtf");
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
    // "fp3" takes the prepared-report file path instead of an export filter.
    QTest::newRow("prepared report") << QStringLiteral("fp3");
}

void TestReportStream::cancelledExportLeavesNoFile()
{
    QFETCH(QString, kind);
    m_f->list.setParam(QStringLiteral("FROM_ID"), 0);
    m_f->open(false);
    // The whole 1900-row list is prepared first, so there are more than three pages to stop among.
    m_f->streamed(QString());
    const std::shared_ptr<const ReportPageSource> pages = m_f->preview->pages();
    QVERIFY(pages->pageCount() > 3);
    const QString path = m_dir.filePath(QStringLiteral("cancelled.") + kind);
    int asked = 0;
    // The callback agrees to go on for done = 0 and 1 and refuses at done = 2, so exactly three
    // calls are expected before ReportCancelled is thrown.
    const ReportProgress stopAtThird = [&](int done, int) {
        ++asked;
        return done < 2;
    };
    try {
        if (kind == QLatin1String("fp3")) {
            ReportFile::save(*pages, path, stopAtThird);
        } else {
            ReportPdfExport pdf;
            ReportRtfExport rtf;
            ReportXlsxExport xlsx;
            // xlsx is the default; pdf and rtf replace it by kind.
            const ReportExportFilter* filter = &xlsx;
            if (kind == QLatin1String("pdf"))
                filter = &pdf;
            else if (kind == QLatin1String("rtf"))
                filter = &rtf;
            filter->exportPages(*pages, path, stopAtThird);
        }
        QFAIL("the work was not stopped");
    } catch (const ReportCancelled&) {
    }
    QCOMPARE(asked, 3);
    QVERIFY(!QFile::exists(path));
    // Hidden files count too, so a temporary file left next to the target would fail the test; the
    // directory is shared, and the last test removes its files for the same reason.
    QVERIFY(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestReportStream::exportsReadThePagesToTheEnd()
{
    m_f->list.setParam(QStringLiteral("FROM_ID"), 0);
    m_f->open(true);
    // The course 2 list with its filter line gives a shorter document that is exported in full.
    const ReportDocument doc = m_f->streamed(QStringLiteral("Курс: 2"));
    const std::shared_ptr<const ReportPageSource> pages = m_f->preview->pages();
    QList<int> seen;
    // Any call whose total is not the page count returns false, which stops the export and fails
    // the test through the exception.
    const ReportProgress track = [&](int done, int total) {
        if (total != pages->pageCount())
            return false;
        seen << done;
        return true;
    };
    const QString fp3 = m_dir.filePath(QStringLiteral("list.fp3"));
    ReportFile::save(*pages, fp3, track);
    // Progress is reported before the first page and after each page: for N pages the calls carry
    // done = 0 to N, N + 1 in all.
    QCOMPARE(seen.size(), pages->pageCount() + 1);
    QCOMPARE(seen.last(), pages->pageCount());
    // Loading the saved file must give back exactly the document that was shown.
    QVERIFY(ReportFile::load(fp3) == doc);

    seen.clear();
    const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
    ReportPdfExport filter;
    filter.setAuthor(QStringLiteral("Автор"));
    filter.exportPages(*pages, pdf, track);
    QCOMPARE(seen.last(), pages->pageCount());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    // The author is added to the information dictionary the writer made, at the file's end.
    QVERIFY(bytes.right(2000).contains("/Author"));
    // The page count and the author are also checked through the pdfinfo tool, which reads the
    // file as any viewer would.
    const QString info = ReportTestTools::runTool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(
                 QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages->pageCount()))),
             qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("Автор")));
    // Both files are removed so the shared directory stays empty for other tests.
    QFile::remove(pdf);
    QFile::remove(fp3);
}

QTEST_MAIN(TestReportStream)
#include "tst_reportstream.moc"
