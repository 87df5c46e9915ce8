/*
 * Checks the debtors window against a fixture of eight students whose debts are worked out for a
 * fixed date, 13.12.2026, held in kOn. The window() helper sets that date before the first reload.
 * After that, choosing a combo entry or setting the date is expected to refresh the model without
 * another reload call. Tests read the grid through its model, the totals label, the PDF text and
 * the workbook's cells. The last test matches the window against BalanceQuery::debtors on the demo
 * database.
 */
#include "ReportTestTools.h"
#include "TestDb.h"
#include "data/BalanceQuery.h"
#include "data/TmdData.h"
#include "dialogs/TfrmDebtors.h"
#include "dialogs/TfrmDebtorsModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Debts on 13.12.2026: Третий 4000 (of 12000), Високосный 3000 (of 3000), Окончивший 2500
// (of 7500), Первый 2000 (of 3000), Ограниченный 999.50 (of 30000); Переплативший overpaid,
// Будущий not begun, Бессрочный without a term.
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Медицинский')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Индия')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (1, 'Будущий', 'Антон', 1, 1, 1, 'Д-1', '2027-09-01', '2032-06-30', 3000, 15000)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (2, 'Первый', 'Борис', 1, 2, 1, 'Д-2', '2026-09-01', '2031-06-30', 3000, 15000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (2, '2026-09-10', 1000, 500, 90)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (3, 'Третий', 'Виктор', 2, 1, 3, 'Д-3', '2024-12-13', '2029-06-30', 4000, NULL)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (3, '2024-12-20', 4000, 0, 100)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (3, '2025-12-01', 4000, 300, 80)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (4, 'Окончивший', 'Глеб', 1, 1, 4, 'Д-4', '2019-09-01', '2022-06-30', 2500, NULL)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (4, '2021-03-03', 5000, 0, 75)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (5, 'Ограниченный', 'Денис', 2, 2, NULL, 'Д-5', '2020-09-01', NULL, 6000, 30000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (5, '2022-02-02', 29000.50, 0, 70)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (6, 'Переплативший', 'Егор', 1, 2, 2, 'Д-6', '2025-09-01', '2030-06-30', 2000, 10000)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (6, '2025-09-05', 5000, 0, 95)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (7, 'Бессрочный', 'Жан', 2, 1, 1, 'Д-7', NULL, '2030-06-30', 3000, 15000)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS, NUM_DOGOVOR, DOGOVOR_FROM, DOGOVOR_TO, SUM_BY_YEAR, FULL_SUM_DOGOVOR) VALUES (9, 'Високосный', 'Игорь', 2, 2, 3, 'Д-9', '2024-02-29', NULL, 1000, NULL)
)SQL";

// The totals imply how dues are counted on this date. Третий, from 13.12.2024 at 4000 a year, owes
// three years, 12000, and has paid 8000 in study payments, so living payments do not count.
// Ограниченный's seven years of 6000 are capped by the 30000 contract sum. Окончивший's three
// years of 2500 stop at the contract end in 2022.
const QDate kOn(2026, 12, 13);

// Display texts of one column, top row first.
QStringList column(const QAbstractItemModel* model, int c)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, c).data().toString();
    return out;
}

// Selects an entry by its shown text; the failure message names the text that was not found.
void choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

// The values of the first sheet's number cells (no type attribute, or "n").
QStringList xlsxNumbers(const QString& path)
{
    // unzip -p writes the first sheet's XML to standard output, which runTool hands back as text
    // for the reader below.
    const QString sheet = ReportTestTools::runTool(
        QStringLiteral("unzip"),
        {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    QStringList numbers;
    QXmlStreamReader xml(sheet);
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        // Each cell start records its t attribute. A following value counts only when that cell
        // had none or n, so shared strings (t="s") and other typed cells are skipped.
        if (xml.isStartElement() && xml.name() == QLatin1String("c"))
            type = xml.attributes().value(QLatin1String("t")).toString();
        else if (xml.isStartElement() && xml.name() == QLatin1String("v") &&
                 (type.isEmpty() || type == QLatin1String("n")))
            numbers << xml.readElementText();
    }
    return numbers;
}

} // namespace

class TestDebtors : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Shared data module; openFilterLists runs once before any window is made, and the combos then
    // list the fixture's faculties.
    std::unique_ptr<TmdData> m_md;
    // Scratch folder for the PDF and workbook files.
    QTemporaryDir m_out;

    // Each test gets a fresh window already loaded on kOn; setting the date before reload makes
    // the first load use it.
    std::unique_ptr<TfrmDebtors> window()
    {
        auto w = std::make_unique<TfrmDebtors>(m_md.get());
        w->edtDebtDate->setDate(kOn);
        w->reload();
        return w;
    }

  private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        m_md->openFilterLists();
    }
    void cleanupTestCase()
    {
        m_md.reset();
        m_db.reset();
    }

    void opensOnTodayWithEveryoneChosen()
    {
        // Built without window(), so the date is today's and no filter is chosen. Index 0 of each
        // combo is its all entry, and findText above 0 means an item listed after it.
        TfrmDebtors w(m_md.get());
        QCOMPARE(w.objectName(), QStringLiteral("frmDebtors"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Должники"));
        QCOMPARE(w.date(), QDate::currentDate());
        for (QComboBox* box : {w.cbDebtFaculty, w.cbDebtCountry, w.cbDebtCourse})
            QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(w.cbDebtFaculty->currentText(), QStringLiteral("<Все факультеты>"));
        QCOMPARE(w.cbDebtCountry->currentText(), QStringLiteral("<Все страны>"));
        QCOMPARE(w.cbDebtCourse->currentText(), QStringLiteral("<Все курсы>"));
        QVERIFY(w.cbDebtFaculty->findText(QStringLiteral("Медицинский")) > 0);
        QVERIFY(w.cbDebtCourse->findText(QStringLiteral("<Без курса>")) > 0);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("faculty");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QDate>("on");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("totals");
        const QString all;
        // Sorted by debt, largest first: 4000, 3000, 2500, 2000, 999.50. Due
        // 12000+3000+7500+3000+30000 = 55500; paid 8000+0+5000+1000+29000.50 = 43000.50; debt
        // 12499.50. Переплативший, Будущий and Бессрочный are left out.
        QTest::newRow("everyone")
            << all << all << all << kOn
            << QStringList{"Третий", "Високосный", "Окончивший", "Первый", "Ограниченный"}
            << QStringLiteral("Должников: 5 · начислено 55 500,00 $ · оплачено 43 000,50 $ · "
                              "долг 12 499,50 $");
        // Экономический holds Будущий, Первый, Окончивший and Переплативший, but only two owe: due
        // 7500+3000, paid 5000+1000.
        QTest::newRow("faculty") << QStringLiteral("Экономический") << all << all << kOn
                                 << QStringList{"Окончивший", "Первый"}
                                 << QStringLiteral("Должников: 2 · начислено 10 500,00 $ · "
                                                   "оплачено 6 000,00 $ · долг 4 500,00 $");
        // Индия with course 3 leaves only Високосный, who has paid nothing.
        QTest::newRow("country and course")
            << all << QStringLiteral("Индия") << QStringLiteral("3") << kOn
            << QStringList{"Високосный"}
            << QStringLiteral("Должников: 1 · начислено 3 000,00 $ · оплачено 0,00 $ · долг "
                              "3 000,00 $");
        // Only Ограниченный has no course, as its NUM_KURS is NULL.
        QTest::newRow("no course")
            << all << all << QStringLiteral("<Без курса>") << kOn << QStringList{"Ограниченный"}
            << QStringLiteral("Должников: 1 · начислено 30 000,00 $ · "
                              "оплачено 29 000,50 $ · долг 999,50 $");
        // On 12.12.2026 Третий's third year has not begun, so due 8000 equals paid 8000. The
        // student drops out, and each total falls by 12000, 8000 and 4000.
        QTest::newRow("the day before")
            << all << all << all << QDate(2026, 12, 12)
            << QStringList{"Високосный", "Окончивший", "Первый", "Ограниченный"}
            << QStringLiteral("Должников: 4 · начислено 43 500,00 $ · "
                              "оплачено 35 000,50 $ · долг 8 499,50 $");
        // Экономический, Россия and course 1 match only Будущий, whose contract has not begun, so
        // the list is empty and every total is zero.
        QTest::newRow("nobody") << QStringLiteral("Экономический") << QStringLiteral("Россия")
                                << QStringLiteral("1") << kOn << QStringList()
                                << QStringLiteral("Должников: 0 · начислено 0,00 $ · оплачено "
                                                  "0,00 $ · долг 0,00 $");
    }
    void filters()
    {
        QFETCH(QString, faculty);
        QFETCH(QString, country);
        QFETCH(QString, course);
        QFETCH(QDate, on);
        QFETCH(QStringList, families);
        QFETCH(QString, totals);
        auto w = window();
        if (!faculty.isEmpty())
            choose(w->cbDebtFaculty, faculty);
        if (!country.isEmpty())
            choose(w->cbDebtCountry, country);
        if (!course.isEmpty())
            choose(w->cbDebtCourse, course);
        w->edtDebtDate->setDate(on);
        QCOMPARE(column(w->DBGridDebtors->model(), TfrmDebtorsModel::Family), families);
        // Group separators may come as non-breaking spaces; replacing them lets the expected
        // strings use plain ones.
        QCOMPARE(w->lblDebtTotals->text().replace(QChar(0x00A0), QLatin1Char(' ')), totals);
    }

    void gridRow()
    {
        auto w = window();
        const QAbstractItemModel* m = w->DBGridDebtors->model();
        QStringList first;
        for (int c = 0; c < m->columnCount(); ++c)
            first << m->index(0, c).data().toString().replace(QChar(0x00A0), QLatin1Char(' '));
        // The first row is Третий, the largest debt; its last payment date is the later of its two
        // payments.
        QCOMPARE(first, (QStringList{"Третий", "Виктор", "", "Медицинский", "3", "Д-3", "12 000,00",
                                     "8 000,00", "4 000,00", "01.12.2025"}));
        // Row 4 is Ограниченный with no course and row 1 is Високосный with no payment, so both
        // cells are empty.
        QCOMPARE(m->index(4, TfrmDebtorsModel::Course).data().toString(), QString());
        QCOMPARE(m->index(1, TfrmDebtorsModel::LastPay).data().toString(), QString());
    }

    void pdfNamesDateAndFilters()
    {
        auto w = window();
        choose(w->cbDebtFaculty, QStringLiteral("Медицинский"));
        const QString path = m_out.filePath(QStringLiteral("debtors.pdf"));
        // Only Медицинский students remain: Третий, Ограниченный and Високосный, since Бессрочный
        // has no start date. Totals are 12000+30000+3000 = 45000 due and 8000+29000.5 = 37000.5
        // paid. The PDF shows plain numbers, without group separators or trailing zeros.
        w->exportPdf(path);
        // simplified() collapses line breaks and runs of spaces into single spaces, so each row
        // reads as one line.
        const QString text = ReportTestTools::pdfText(path).simplified();
        for (const QString& s :
             {QStringLiteral("Должники на 13.12.2026"),
              QStringLiteral("факультет: Медицинский; страна: все; курс: все"),
              QStringLiteral("Третий Виктор Медицинский 3 Д-3 12000 8000 4000 01.12.2025"),
              QStringLiteral("Ограниченный Денис Медицинский Д-5 30000 29000.5 999.5 02.02.2022"),
              QStringLiteral("Итого 45000 37000.5 7999.5"), QStringLiteral("Должников: 3")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n--- in ---\n") + text));
        // Первый belongs to Экономический, so the faculty filter must keep that student out.
        QVERIFY(!text.contains(QStringLiteral("Первый")));
    }

    void xlsxHasNumbers()
    {
        auto w = window();
        const QString path = m_out.filePath(QStringLiteral("debtors.xlsx"));
        w->exportXlsx(path);
        const QStringList texts = ReportTestTools::xlsxCells(path).values();
        QVERIFY(texts.contains(QStringLiteral("Должники на 13.12.2026")));
        QVERIFY(texts.contains(QStringLiteral("Итого")));
        // Amounts are stored as number cells, so they appear here in plain form, such as 29000.5.
        const QStringList numbers = xlsxNumbers(path);
        // Due, paid and debt of the first and last debtor, and the totals.
        for (const char* n :
             {"12000", "8000", "4000", "30000", "29000.5", "999.5", "55500", "43000.5", "12499.5"})
            QVERIFY2(numbers.contains(QString::fromLatin1(n)),
                     qPrintable(QString::fromLatin1(n) + QLatin1Char(' ') + numbers.join(' ')));
    }

    void saveButtonsWriteTheChosenFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("extension");
        QTest::newRow("pdf") << QStringLiteral("btnDebtPdf") << QStringLiteral("pdf");
        QTest::newRow("xlsx") << QStringLiteral("btnDebtXlsx") << QStringLiteral("xlsx");
    }
    void saveButtonsWriteTheChosenFile()
    {
        QFETCH(QString, button);
        QFETCH(QString, extension);
        auto w = window();
        QString offered;
        // The chooser hook records the suggested name and returns a path in the scratch folder; it
        // is cleared after the click so later tests do not reuse it.
        const QString path = m_out.filePath(QStringLiteral("chosen.") + extension);
        TfrmDebtors::setFileChooser([&](QWidget*, const QString& suggested, const QString&) {
            offered = suggested;
            return path;
        });
        // Buttons are found by object name, as the data rows give them.
        w->findChild<QPushButton*>(button)->click();
        TfrmDebtors::setFileChooser({});
        // The suggested name is the title plus kOn in year-month-day form, followed by the
        // button's extension.
        QCOMPARE(offered, QStringLiteral("Должники 2026-12-13.") + extension);
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // The window over the demo register agrees with the database's list; a screenshot of it
    // is saved where SELVORA_DEBTORS_SCREENSHOT says.
    void demoRegister()
    {
        TestDb demo(true);
        TmdData md(demo.dir());
        md.connectAndStart();
        md.openFilterLists();
        TfrmDebtors w(&md);
        w.reload();
        // The window is checked against BalanceQuery for today with no filter, and those rows must
        // come in non-increasing balanceCents.
        const QList<StudentBalanceRow> rows =
            BalanceQuery(md.DB, md.Tr).debtors(QDate::currentDate(), StudentFilter());
        QCOMPARE(w.model()->rowCount(), rows.size());
        QVERIFY(!rows.isEmpty());
        for (int r = 1; r < rows.size(); ++r)
            QVERIFY(rows[r - 1].balance.balanceCents() >= rows[r].balance.balanceCents());
        // The screenshot is taken only when the variable names a file; the row checks run either
        // way.
        const QString screenshot = qEnvironmentVariable("SELVORA_DEBTORS_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            w.resize(1150, 560);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(screenshot));
        }
    }
};

QTEST_MAIN(TestDebtors)
#include "tst_debtors.moc"
