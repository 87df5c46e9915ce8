/*
 * Checks two text conversions. ParsedSql::parse turns each :name in SQL text into a question mark
 * and lists the names. Text inside quoted literals, double-quoted strings and both kinds of
 * comment stays as written. Cp1251 encodes text to one byte per character and decodes it back.
 */
#include "platform/core/Cp1251.h"
#include "platform/core/SqlParams.h"

#include <QTest>

class TstSqlParams : public QObject
{
    Q_OBJECT
  private slots:
    // Each row gives the source text, the SQL expected with every :name turned into ?, and the
    // names in order of use. A name used twice is listed twice, and names come out upper-cased, so
    // :b gives B.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("repeated name")
            << "where (:A=0) or (:A=x) and y=:b"
            << "where (?=0) or (?=x) and y=?" << QStringList{"A", "A", "B"};
        QTest::newRow("literal and system names untouched")
            << "select ':X', \"a:b\", 1 from rdb$database where id=:OLD_ID"
            << "select ':X', \"a:b\", 1 from rdb$database where id=?" << QStringList{"OLD_ID"};
        QTest::newRow("comments untouched")
            << "select 1 -- :NOPE\nfrom t /* :NO */ where a=:MAS_ID"
            << "select 1 -- :NOPE\nfrom t /* :NO */ where a=?" << QStringList{"MAS_ID"};
        QTest::newRow("doubled quote in literal")
            << "where a='it''s :x' and b=:y"
            << "where a='it''s :x' and b=?" << QStringList{"Y"};
        // A colon with no name after it is plain text, so nothing is replaced and the list of
        // names is empty.
        QTest::newRow("lone colon is text") << "select a : b"
                                            << "select a : b" << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, text);
        const ParsedSql p = ParsedSql::parse(text);
        QTEST(p.sql, "sql");
        QTEST(p.names, "names");
    }

    void cp1251RoundTrip()
    {
        const QString text = QStringLiteral("Ёжик №5 «ёлка» — Ґґ € АЯая");
        const QByteArray bytes = Cp1251::encode(text);
        // The sizes match only if every character, letters and punctuation alike, became exactly
        // one byte.
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(uchar(bytes.at(0)), uchar(0xA8)); // Ё
        QCOMPARE(Cp1251::decode(bytes), text);
        // A character the code page lacks is encoded as a single question mark rather than
        // failing.
        QCOMPARE(Cp1251::encode(QStringLiteral("日")), QByteArray("?"));
    }
};

QTEST_GUILESS_MAIN(TstSqlParams)
#include "tst_sqlparams.moc"
