#include "platform/report/Report.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/ReportPreview.h"
#include "print/TDataPrint.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

const QStringList kCaptions{QStringLiteral("Фамилия"),  QStringLiteral("Имя"),
                            QStringLiteral("Отчество"), QStringLiteral("Факультет"),
                            QStringLiteral("Курс"),     QStringLiteral("Страна")};

// 130 students: every third on the economics faculty, names "Иванов0".. and "Петров1"..
QStandardItemModel* students(QObject* parent)
{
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
    QString faculty;
    QString name;

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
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
        const int more = std::min(100, m_total - m_loaded);
        beginInsertRows({}, m_loaded, m_loaded + more - 1);
        m_loaded += more;
        endInsertRows();
    }

  private:
    int m_total;
    int m_loaded = 0;
};

QStringList allTexts(const ReportDocument& doc)
{
    QStringList texts;
    for (const ReportPage& page : doc.pages)
        for (const ReportTextObject& o : page.objects)
            texts.append(o.text);
    return texts;
}

} // namespace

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

  private:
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
    m_model = students(m_print);
    m_filter = new StudentFilter(m_print);
    m_filter->setSourceModel(m_model);
    m_grid = new QTableView;
    m_grid->setModel(m_filter);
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
    QCOMPARE(memo.rectMm, QRectF(9, 8, 108, 5));
    QCOMPARE(memo.text, QStringLiteral("Список отфильтрованных студентов"));
    QCOMPARE(memo.fontFamily, QStringLiteral("Arial"));
    QCOMPARE(memo.fontSizePt, 10.0);
    QVERIFY(!memo.bold && !memo.italic && !memo.underline);
    QCOMPARE(memo.color, QColor(Qt::black));

    QCOMPARE(m_preview->zoom(), 1.0);
    QCOMPARE(m_preview->exportFilters().size(), 3);
}

void TestDataPrint::listFollowsGrid_data()
{
    QTest::addColumn<QString>("faculty");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("pages");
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
    QVERIFY(doc == m_print->frxReportPrintList()->preparedDocument());

    const QStringList texts = allTexts(doc);
    QCOMPARE(texts.first(), QStringLiteral("Список отфильтрованных студентов"));
    QCOMPARE(texts.mid(1, 4), (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Имя"),
                                           QStringLiteral("Страна"), QStringLiteral("Курс")}));
    QVERIFY(!texts.contains(QStringLiteral("Отчество")));
    QVERIFY(!texts.contains(QStringLiteral("Факультет")));
    QCOMPARE(texts.last(), QStringLiteral("Всего студентов: %1").arg(students));
    QCOMPARE(texts.count(QStringLiteral("Фамилия")), pages == 1 ? 1 : pages);

    // Every student the grid shows, in its order, and nobody else.
    QStringList printed;
    for (const QString& t : texts)
        if (t.startsWith(QStringLiteral("Иванов")) || t.startsWith(QStringLiteral("Петров")))
            printed.append(t);
    QStringList shown;
    for (int r = 0; r < m_filter->rowCount(); ++r)
        shown.append(m_filter->index(r, 0).data().toString());
    QCOMPARE(printed, shown);
    QCOMPARE(printed.size(), students);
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
    QVERIFY(m_print->prepareList({{0, QStringLiteral("Студент"), 100}}, &model));
    const QStringList texts = allTexts(m_preview->document());
    QVERIFY(texts.contains(QStringLiteral("Студент249")));
    QCOMPARE(texts.last(), QStringLiteral("Всего студентов: 250"));
}

void TestDataPrint::failureLeavesPreviewEmpty_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("withModel");
    QTest::newRow("column past the end") << 6 << true;
    QTest::newRow("negative column") << -1 << true;
    QTest::newRow("no list") << 0 << false;
}

void TestDataPrint::failureLeavesPreviewEmpty()
{
    QFETCH(int, column);
    QFETCH(bool, withModel);
    QVERIFY(m_print->prepareList(m_grid));
    QVERIFY(m_preview->pageCount() > 0);
    QVERIFY(
        !m_print->prepareList({{column, QStringLiteral("X"), 50}}, withModel ? m_model : nullptr));
    QVERIFY(!m_print->lastError().isEmpty());
    QCOMPARE(m_preview->pageCount(), 0);
    QVERIFY(m_print->frxReportPrintList()->preparedDocument().isEmpty());
}

QTEST_MAIN(TestDataPrint)
#include "tst_dataprint.moc"
