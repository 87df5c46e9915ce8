#include "UpdateFixtures.h"

#include "update/UnzipEntry.h"

#include <QtTest>

#include <stdexcept>

using UpdateFixtures::Entries;
using UpdateFixtures::makeZip;

class TestUnzipEntry : public QObject
{
    Q_OBJECT

  private slots:
    void extractsTopLevelEntry_data();
    void extractsTopLevelEntry();
    void unreadableArchiveThrows_data();
    void unreadableArchiveThrows();
};

void TestUnzipEntry::extractsTopLevelEntry_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray build = UpdateFixtures::scriptBuild("new");
    QTest::newRow("second of several entries")
        << makeZip({{"readme.txt", "r"}, {"Selvora", build}, {"Selvora.sig", "s"}}) << "Selvora"
        << build;
    QTest::newRow("stored name in capitals") << makeZip({{"SELVORA", build}}) << "Selvora" << build;
    QTest::newRow("asked name in capitals")
        << makeZip({{"selvora.sig", "s"}}) << "SELVORA.SIG" << QByteArray("s");
    QTest::newRow("non-Latin name as stored")
        << makeZip({{"Прием", build}}) << QString("Прием") << build;
    QTest::newRow("non-Latin letters keep their case")
        << makeZip({{"прием", build}}) << QString("ПРИЕМ") << QByteArray();
    QTest::newRow("entry inside a folder")
        << makeZip({{"bin/Selvora", build}}) << "Selvora" << QByteArray();
    QTest::newRow("only a longer name")
        << makeZip({{"Selvora.exe", build}}) << "Selvora" << QByteArray();
    QTest::newRow("empty entry") << makeZip({{"Selvora", ""}}) << "Selvora" << QByteArray();
    QTest::newRow("empty archive") << QByteArray() << "Selvora" << QByteArray();
}

void TestUnzipEntry::extractsTopLevelEntry()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);

    QByteArray output("left over from before");
    UnzipEntry(archive, output, name);
    QCOMPARE(output, expected);
}

void TestUnzipEntry::unreadableArchiveThrows_data()
{
    QTest::addColumn<QByteArray>("archive");

    const QByteArray zip = makeZip({{"Selvora", UpdateFixtures::scriptBuild("new")}});
    QTest::newRow("not a zip") << QByteArray("<html>not found</html>");
    QTest::newRow("cut in half") << zip.left(zip.size() / 2);
    QByteArray damaged = zip;
    // Inside the first entry's compressed data: local header (30 bytes) and name (7 bytes).
    damaged[30 + 7 + 10] = char(damaged[30 + 7 + 10] ^ 0x55);
    QTest::newRow("damaged entry data") << damaged;
}

void TestUnzipEntry::unreadableArchiveThrows()
{
    QFETCH(QByteArray, archive);

    QByteArray output("left over from before");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, UnzipEntry(archive, output, "Selvora"));
    QVERIFY(output.isEmpty());
}

QTEST_GUILESS_MAIN(TestUnzipEntry)
#include "tst_UnzipEntry.moc"
