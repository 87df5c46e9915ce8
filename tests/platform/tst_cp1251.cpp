/*
 * Checks Cp1251::unencodable. For a text, it returns the characters the Windows-1251 code page
 * cannot hold, each named once, in the order they first appear: "Müüller ü" gives "ü". A surrogate
 * pair such as an emoji counts as one character, and a lone surrogate is returned as it stands.
 * Each row is also checked against a round trip through encode and decode.
 */
#include "platform/core/Cp1251.h"

#include <QTest>

// Which characters the database's code page can hold, decided by the codec's own table.
class TstCp1251 : public QObject
{
    Q_OBJECT
  private slots:
    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lacking");

        QTest::newRow("Russian, Ukrainian, signs") << "Ёжик №5 «ёлка» — Ґґ € АЯая ™ ‰"
                                                   << "";
        QTest::newRow("Latin with umlaut and CJK") << "Müller王"
                                                   << "ü王";
        QTest::newRow("Vietnamese") << "Nguyễn Đức"
                                    << "ễĐứ";
        QTest::newRow("each character once") << "Müüller ü"
                                             << "ü";
        QTest::newRow("emoji is one character") << "a😀b😀"
                                                << "😀";
        // A high surrogate with no partner cannot be encoded, so it comes back by itself.
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) << QString(QChar(0xD83D));
        QTest::newRow("no-break space and section sign are in the table") << "\u00A0§"
                                                                          << "";
        QTest::newRow("Latin-1 letters outside the table") << "éÄß"
                                                           << "éÄß";
        QTest::newRow("empty") << ""
                               << "";
    }
    void unencodable()
    {
        QFETCH(QString, text);
        QFETCH(QString, lacking);
        QCOMPARE(Cp1251::unencodable(text), lacking);
        // Exactly the text that survives a round trip through the code page has nothing lacking.
        QCOMPARE(Cp1251::decode(Cp1251::encode(text)) == text, lacking.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCp1251)
#include "tst_cp1251.moc"
