/*
 * Checks AmountInWords against fixed tables: number spells an unsigned count in Russian words with
 * a chosen gender, dollars and roubles spell a signed amount of cents with the currency's unit
 * names, and figures prints cents as digits. Each check is a Qt data-driven pair: the _data slot
 * declares typed columns and adds named rows, and the slot of the same name runs once per row,
 * taking its values with QFETCH.
 */
#include "print/AmountInWords.h"

#include <QtTest>

class TestAmountInWords : public QObject
{
    Q_OBJECT

  private slots:
    void number_data()
    {
        QTest::addColumn<quint64>("n");
        QTest::addColumn<bool>("feminine");
        QTest::addColumn<QString>("words");
        // Each literal goes through fromUtf8 so the Cyrillic expectations are read as UTF-8; the
        // row name only labels a failing row.
        const auto row = [](const char* name, quint64 n, bool feminine, const char* words) {
            QTest::newRow(name) << n << feminine << QString::fromUtf8(words);
        };
        row("0", 0, false, "ноль");
        row("1", 1, false, "один");
        // The paired rows for 1, 2 and 21 show the gender flag changing only the words for one and
        // two; the other digits have no feminine row.
        row("1 feminine", 1, true, "одна");
        row("2", 2, false, "два");
        row("2 feminine", 2, true, "две");
        row("5", 5, false, "пять");
        row("10", 10, false, "десять");
        row("11", 11, false, "одиннадцать");
        row("12", 12, false, "двенадцать");
        row("13", 13, false, "тринадцать");
        row("14", 14, false, "четырнадцать");
        row("15", 15, false, "пятнадцать");
        row("16", 16, false, "шестнадцать");
        row("17", 17, false, "семнадцать");
        row("18", 18, false, "восемнадцать");
        row("19", 19, false, "девятнадцать");
        row("20", 20, false, "двадцать");
        row("21", 21, false, "двадцать один");
        row("21 feminine", 21, true, "двадцать одна");
        row("40", 40, false, "сорок");
        row("99", 99, false, "девяносто девять");
        row("100", 100, false, "сто");
        row("111", 111, false, "сто одиннадцать");
        row("200", 200, false, "двести");
        row("999", 999, false, "девятьсот девяносто девять");
        // Thousands take the feminine forms whatever the flag says: 1000 and 21000 expect одна,
        // 2000 and 22000 expect две, with the flag false. The noun also follows the last digits:
        // 2000 тысячи, 5000 and 11000 тысяч.
        row("1000", 1000, false, "одна тысяча");
        row("1001", 1001, false, "одна тысяча один");
        row("1500", 1500, false, "одна тысяча пятьсот");
        row("2000", 2000, false, "две тысячи");
        row("5000", 5000, false, "пять тысяч");
        row("11000", 11000, false, "одиннадцать тысяч");
        row("12000", 12000, false, "двенадцать тысяч");
        row("21000", 21000, false, "двадцать одна тысяча");
        row("22000", 22000, false, "двадцать две тысячи");
        row("111000", 111000, false, "сто одиннадцать тысяч");
        row("135000", 135000, false, "сто тридцать пять тысяч");
        row("1000000", 1000000, false, "один миллион");
        row("2000000", 2000000, false, "два миллиона");
        // Millions stay masculine with the flag set, so the flag reaches only the group below a
        // thousand.
        row("1000000 feminine", 1000000, true, "один миллион");
        row("5002001", 5002001, false, "пять миллионов две тысячи один");
        row("1000000000", 1000000000, false, "один миллиард");
        // Empty groups are left out: 2000000012 has zero millions and zero thousands, so only два
        // миллиарда and the feminine-flagged двенадцать remain.
        row("2 000 000 012", 2000000012, true, "два миллиарда двенадцать");
    }
    void number()
    {
        QFETCH(quint64, n);
        QFETCH(bool, feminine);
        QFETCH(QString, words);
        // The bool column chooses the Gender value, so a row only needs true or false.
        QCOMPARE(AmountInWords::number(n, feminine ? AmountInWords::Gender::Feminine
                                                   : AmountInWords::Gender::Masculine),
                 words);
    }

    void money_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("dollars");
        QTest::addColumn<QString>("roubles");
        const auto row = [](const char* name, qint64 cents, const char* dollars,
                            const char* roubles) {
            QTest::newRow(name) << cents << QString::fromUtf8(dollars)
                                << QString::fromUtf8(roubles);
        };
        // In every row the cents print as two digits, 1 as "01" and 0 as "00", while the unit noun
        // agrees with the cent count: 1 and 21 singular, 2 and 43 the few-form, 0 and 11 the
        // many-form.
        row("zero", 0, "ноль долларов США 00 центов", "ноль рублей 00 копеек");
        row("one cent", 1, "ноль долларов США 01 цент", "ноль рублей 01 копейка");
        row("two cents", 2, "ноль долларов США 02 цента", "ноль рублей 02 копейки");
        row("eleven cents", 11, "ноль долларов США 11 центов", "ноль рублей 11 копеек");
        row("21 cents", 21, "ноль долларов США 21 цент", "ноль рублей 21 копейка");
        row("one", 100, "один доллар США 00 центов", "один рубль 00 копеек");
        row("two", 200, "два доллара США 00 центов", "два рубля 00 копеек");
        row("five", 500, "пять долларов США 00 центов", "пять рублей 00 копеек");
        row("twelve", 1200, "двенадцать долларов США 00 центов", "двенадцать рублей 00 копеек");
        row("21.05", 2105, "двадцать один доллар США 05 центов", "двадцать один рубль 05 копеек");
        // The whole part of a money amount reads masculine (один доллар, два рубля), and 1500
        // still gives одна тысяча through the thousands rule.
        row("1500", 150000, "одна тысяча пятьсот долларов США 00 центов",
            "одна тысяча пятьсот рублей 00 копеек");
        row("2000.99", 200099, "две тысячи долларов США 99 центов", "две тысячи рублей 99 копеек");
        row("135000", 13500000, "сто тридцать пять тысяч долларов США 00 центов",
            "сто тридцать пять тысяч рублей 00 копеек");
        row("1 000 000.43", 100000043, "один миллион долларов США 43 цента",
            "один миллион рублей 43 копейки");
        // A negative amount gets a leading минус and then the absolute value: -150 cents reads one
        // whole unit and 50 cents.
        row("negative", -150, "минус один доллар США 50 центов", "минус один рубль 50 копеек");
    }
    void money()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, dollars);
        QFETCH(QString, roubles);
        // Both currencies are checked from the same cents value, so each row fixes the dollar and
        // rouble wording side by side.
        QCOMPARE(AmountInWords::dollars(cents), dollars);
        QCOMPARE(AmountInWords::roubles(cents), roubles);
    }

    void figures_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        // The whole part is grouped by threes with spaces, a comma comes before two cent digits,
        // and a minus before a negative value: 123456789012 cents is 1234567890 and 12, giving "1
        // 234 567 890,12". The qint64 casts make the streamed values match the column type.
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0,00");
        QTest::newRow("cents") << qint64(7) << QStringLiteral("0,07");
        QTest::newRow("hundreds") << qint64(99950) << QStringLiteral("999,50");
        QTest::newRow("thousands") << qint64(13500000) << QStringLiteral("135 000,00");
        QTest::newRow("millions") << qint64(123456789012) << QStringLiteral("1 234 567 890,12");
        QTest::newRow("negative") << qint64(-100000) << QStringLiteral("-1 000,00");
    }
    void figures()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(AmountInWords::figures(cents), text);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAmountInWords)
#include "tst_amountinwords.moc"
