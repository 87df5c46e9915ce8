/*
 * Data-driven Qt tests of UnzipEntry. Each row's archive is built in memory by makeZip and written
 * to a file in the shared temporary folder. UnzipEntry then extracts the named entry into a
 * write-only QBuffer, and the test checks the returned flag, the bytes written, or that
 * std::runtime_error is thrown. The rows pin down several rules. Only top-level entries match, and
 * ASCII letter case is ignored while non-Latin case is not. Damaged archives throw. An entry whose
 * declared or inflated size passes the cap throws, having written at most its declared size.
 */
#include "UpdateFixtures.h"

#include "update/UnzipEntry.h"

#include <QtTest>

#include <stdexcept>

using UpdateFixtures::Entries;
using UpdateFixtures::makeZip;

namespace {

// One MiB (1,048,576 bytes), far above the 64 KiB archive ceiling that the over-cap rows assert,
// so those rows test expansion rather than a large file.
constexpr qint64 Cap = 1024 * 1024;

} // namespace

class TestUnzipEntry : public QObject
{
    Q_OBJECT

  private slots:
    void extractsTopLevelEntry_data();
    void extractsTopLevelEntry();
    void unreadableArchiveThrows_data();
    void unreadableArchiveThrows();
    void entryOverCapRefused_data();
    void entryOverCapRefused();

  private:
    // One folder for the whole run; every case rewrites update.zip or bomb.zip inside it, so each
    // row sees only its own archive.
    QTemporaryDir m_folder;
};

void TestUnzipEntry::extractsTopLevelEntry_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray build = UpdateFixtures::scriptBuild("new");
    // The wanted entry sits between two others, so the search must look past the first entry and
    // must not take the longer "….sig" name.
    QTest::newRow("second of several entries")
        << makeZip({{"readme.txt", "r"}, {"Selvora", build}, {"Selvora.sig", "s"}}) << "Selvora"
        << Cap << true << build;
    QTest::newRow("stored name in capitals")
        << makeZip({{"SELVORA", build}}) << "Selvora" << Cap << true << build;
    QTest::newRow("asked name in capitals")
        << makeZip({{"selvora.sig", "s"}}) << "SELVORA.SIG" << Cap << true << QByteArray("s");
    QTest::newRow("non-Latin name as stored")
        << makeZip({{"Прием", build}}) << QString("Прием") << Cap << true << build;
    // Lowercase Cyrillic is stored and uppercase is asked for; the expected false shows that case
    // folding covers ASCII letters only.
    QTest::newRow("non-Latin letters keep their case")
        << makeZip({{"прием", build}}) << QString("ПРИЕМ") << Cap << false << QByteArray();
    QTest::newRow("entry inside a folder")
        << makeZip({{"bin/Selvora", build}}) << "Selvora" << Cap << false << QByteArray();
    QTest::newRow("only a longer name")
        << makeZip({{"Selvora.exe", build}}) << "Selvora" << Cap << false << QByteArray();
    // Found (true) but zero bytes written, which is why the found flag and the output are checked
    // separately.
    QTest::newRow("empty entry") << makeZip({{"Selvora", ""}}) << "Selvora" << Cap << true
                                 << QByteArray();
    // The cap equals the entry size and extraction succeeds, so only a size strictly above the cap
    // is refused (compare the Cap + 1 row below).
    QTest::newRow("entry exactly the cap")
        << makeZip({{"Selvora", build}}) << "Selvora" << qint64(build.size()) << true << build;
}

void TestUnzipEntry::extractsTopLevelEntry()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, name);
    QFETCH(qint64, cap);
    QFETCH(bool, found);
    QFETCH(QByteArray, expected);

    const QString path = m_folder.filePath("update.zip");
    UpdateFixtures::writeFile(path, archive);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QCOMPARE(UnzipEntry(path, output, name, cap), found);
    QCOMPARE(output.data(), expected);
}

void TestUnzipEntry::unreadableArchiveThrows_data()
{
    QTest::addColumn<QByteArray>("archive");

    const QByteArray zip = makeZip({{"Selvora", UpdateFixtures::scriptBuild("new")}});
    QTest::newRow("not a zip") << QByteArray("<html>not found</html>");
    QTest::newRow("empty file") << QByteArray();
    // Half the bytes keep the first local header but lose the central directory at the end of the
    // archive.
    QTest::newRow("cut in half") << zip.left(zip.size() / 2);
    QByteArray damaged = zip;
    // Inside the first entry's compressed data: local header (30 bytes) and name (7 bytes).
    damaged[30 + 7 + 10] = char(damaged[30 + 7 + 10] ^ 0x55);
    QTest::newRow("damaged entry data") << damaged;
}

void TestUnzipEntry::unreadableArchiveThrows()
{
    QFETCH(QByteArray, archive);

    const QString path = m_folder.filePath("update.zip");
    UpdateFixtures::writeFile(path, archive);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    // Every row must throw rather than return false; false is kept for a readable archive without
    // the entry.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, UnzipEntry(path, output, "Selvora", Cap));
}

void TestUnzipEntry::entryOverCapRefused_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<qint64>("mostWritten");

    // Zeros deflate a thousandfold: a few kilobytes of archive that unpack to megabytes.
    const QByteArray bomb = makeZip({{"Selvora", QByteArray(2 * Cap, '\0')}});
    // The declared size is 2 MiB, twice the cap, so the entry is refused before any byte is
    // written.
    QTest::newRow("stored size over the cap: nothing written") << bomb << qint64(0);
    QTest::newRow("stored size one byte over the cap")
        << makeZip({{"Selvora", QByteArray(Cap + 1, '\0')}}) << qint64(0);
    // The header claims 1000 bytes while the data inflates to 2 MiB; up to the 1000 claimed bytes
    // may reach the output before extraction stops and throws.
    QTest::newRow("stored size small, inflates past it and the cap")
        << UpdateFixtures::withDeclaredSize(bomb, 1000) << qint64(1000);
    // A declared size far above the cap must be refused up front, with nothing written.
    QTest::newRow("stored size in the gigabytes")
        << UpdateFixtures::withDeclaredSize(bomb, 0xfffffff0u) << qint64(0);
}

void TestUnzipEntry::entryOverCapRefused()
{
    QFETCH(QByteArray, archive);
    QFETCH(qint64, mostWritten);

    // Keeps each archive small, so the refusal comes from the entry's size and not from the
    // file's.
    QVERIFY(archive.size() < 64 * 1024);
    const QString path = m_folder.filePath("bomb.zip");
    UpdateFixtures::writeFile(path, archive);
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, UnzipEntry(path, output, "Selvora", Cap));
    QVERIFY2(output.size() <= mostWritten, QByteArray::number(output.size()));
}

QTEST_GUILESS_MAIN(TestUnzipEntry)
#include "tst_UnzipEntry.moc"
