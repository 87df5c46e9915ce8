/*
 * Tests ReceiptPrinter::exportPdf against a small fixture of faculties, payment sources, two
 * students and three payments, loaded once into a test database. initTestCase opens one connection
 * and one read-only read-committed transaction that every test row shares, and cleanupTestCase
 * releases them. Each row of pdfText exports one payment to a PDF in a temporary directory,
 * requires exactly one page, and searches the text a PDF-to-text tool extracts for phrases that
 * must appear and phrases that must not. missingPayment checks that an unknown payment id throws
 * DbError and leaves no file behind.
 */
#include "ReportTestTools.h"
#include "TestDb.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/Transaction.h"
#include "print/ReceiptPrinter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Statements are separated by lines holding only "^". Student 2 has faculty -1, a NULL course and
// no payer name, payment 11 points at source 0, which has no row, and payment 12 has no rate and
// no living sum; these drive the fallback texts the test rows expect.
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Банковский перевод')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID, NUM_KURS, FIO_DOGOVOR, NUM_DOGOVOR, DATA_DOGOVOR) VALUES (1, 'Ким', 'Анна', 'Львовна', 1, 2, 'Ким Лев Петрович', 'Д-2025/017', '2025-08-20')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, FACULTY_ID, NUM_KURS, NUM_DOGOVOR, DATA_DOGOVOR) VALUES (2, 'Орлов', 'Пётр', 'Ильич', -1, NULL, 'Д-2024/003', '2024-08-01')
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (10, 1, '2026-12-01', 1000, 500, 90, 1)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (11, 2, '2026-11-05', 1234.55, 300.45, 76.4812, 0)
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (12, 2, '2026-11-06', 2, NULL, NULL, 0)
)SQL";

// pdftotext lays lines out with runs of blanks; one blank is enough to compare.
QString squeezed(const QString& text)
{
    return text.simplified();
}

} // namespace

class TestReceipt : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<Database> m_conn;
    std::unique_ptr<Transaction> m_tr;
    QTemporaryDir m_out;

  private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        m_conn = std::make_unique<Database>();
        m_conn->setDatabaseName(m_db->path());
        m_conn->setParams(DatabaseCreator::defaultParams());
        m_conn->connect();
        m_tr = std::make_unique<Transaction>();
        m_tr->setDatabase(m_conn.get());
        // The same transaction parameters are used by the report fixture in the stream test:
        // read-only, read committed.
        m_tr->setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                         QStringLiteral("rec_version")});
    }
    void cleanupTestCase()
    {
        // Released in reverse order of creation, because the transaction points at the connection
        // and the connection at the database file.
        m_tr.reset();
        m_conn.reset();
        m_db.reset();
    }

    void pdfText_data()
    {
        QTest::addColumn<int>("payId");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Worked sums at a rate of 90: 1000 × 90 = 90 000 and 500 × 90 = 45 000, so the total is
        // 1500 dollars and 135 000 rubles. The payer is the contract's named person, not the
        // student.
        QTest::newRow("both sums, contract's payer")
            << 10
            << QStringList{"КВИТАНЦИЯ № 10",
                           "Плательщик: Ким Лев Петрович",
                           "Студент: Ким Анна Львовна",
                           "Договор: № Д-2025/017 от 20.08.2025",
                           "Экономический, курс 2",
                           "Дата оплаты: 01.12.2026",
                           "Обучение 1 000,00 90,00 90 000,00",
                           "Проживание 500,00 90,00 45 000,00",
                           "Итого 1 500,00 135 000,00",
                           "одна тысяча пятьсот долларов США 00 центов",
                           "по курсу 90,00 руб.",
                           "сто тридцать пять тысяч рублей 00 копеек",
                           "Источник оплаты: Банковский перевод",
                           "Деньги принял:"}
            << QStringList{"без источника"};
        // Each ruble line is rounded on its own: 1234.55 × 76.4812 = 94 419.865… gives 94 419,87
        // and 300.45 × 76.4812 = 22 978.776… gives 22 978,78. The total 117 398,65 is the sum of
        // the rounded lines, while the unrounded sum 117 398.642… would round to 117 398,64. The
        // absent phrases catch data from payment 10's student leaking in.
        QTest::newRow("student pays, kopecks rounded")
            << 11
            << QStringList{"Плательщик: Орлов Пётр Ильич",
                           "Обучение 1 234,55 76,4812 94 419,87",
                           "Проживание 300,45 76,4812 22 978,78",
                           "Итого 1 535,00 117 398,65",
                           "одна тысяча пятьсот тридцать пять долларов США 00 центов",
                           "сто семнадцать тысяч триста девяносто восемь рублей 65 копеек",
                           "факультет не указан",
                           "Источник оплаты: без источника"}
            << QStringList{"курс 2", "Ким"};
        // A NULL rate puts dashes in the ruble columns and drops the ruble words and the rate line
        // altogether.
        QTest::newRow("no rate") << 12
                                 << QStringList{"Обучение 2,00 — —", "Итого 2,00 —",
                                                "два доллара США 00 центов"}
                                 << QStringList{"рублей", "по курсу"};
    }
    void pdfText()
    {
        QFETCH(int, payId);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // One file per payment id, so the rows never overwrite each other's output.
        const QString path = m_out.filePath(QStringLiteral("receipt-%1.pdf").arg(payId));
        ReceiptPrinter::exportPdf(m_conn.get(), m_tr.get(), payId, path);
        QCOMPARE(ReportTestTools::pdfPageCount(path), 1);
        // A copy of the first receipt for the notes, where SELVORA_RECEIPT_PDF says.
        const QString keep = qEnvironmentVariable("SELVORA_RECEIPT_PDF");
        // The old copy is removed first because QFile::copy fails when the destination already
        // exists.
        if (!keep.isEmpty() && payId == 10) {
            QFile::remove(keep);
            QVERIFY(QFile::copy(path, keep));
        }
        // The failure messages below print the whole squeezed text, so a mismatch can be read
        // straight from the test log.
        const QString text = squeezed(ReportTestTools::pdfText(path));
        for (const QString& s : present)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral("\n--- in ---\n") + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral("\n--- in ---\n") + text));
    }

    void missingPayment()
    {
        // Id 999 is not in the fixture; the export must fail before a file is created, which the
        // next check confirms.
        QVERIFY_THROWS_EXCEPTION(DbError, ReceiptPrinter::exportPdf(m_conn.get(), m_tr.get(), 999,
                                                                    m_out.filePath("none.pdf")));
        QVERIFY(!QFile::exists(m_out.filePath("none.pdf")));
    }
};

QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
