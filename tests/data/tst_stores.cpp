/*
 * Tests the data module's two stores against a fresh test database for each slot: named settings
 * kept both in TBL_PROG_PARAMS and in the sel_vora.prm file beside the database, and grid layouts
 * kept per computer in TBL_GRID_PARAMS. init builds the database and a connected TmdData, and
 * cleanup drops them module first, so each slot starts with an empty database and a new parameters
 * file. Settings are read from the database first and from the file when the database has no row
 * or is not connected. A failed settings write is swallowed, while a grid store failure throws
 * DbError.
 */
#include "TestDb.h"
#include "data/TmdData.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// instead of the test run.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child belongs to parent and is deleted with it, so no test needs to free it.
QObject* namedObject(QObject* parent, const QString& name)
{
    auto* o = new QObject(parent);
    o->setObjectName(name);
    return o;
}

} // namespace

// The settings store and the grid layout store of the data module.
class TstStores : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TmdData> m_md;

    // The parameters file in the test database's folder, the one m_md reads and writes.
    QString prm() const { return QDir(m_db->dir()).filePath("sel_vora.prm"); }

  private slots:
    void init()
    {
        // A new database for every slot, so no setting or layout carries over between slots.
        m_db = std::make_unique<TestDb>(false);
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
    }
    void cleanup()
    {
        // The module is released before the database it is connected to.
        m_md.reset();
        m_db.reset();
    }

    void firstStartWritesTheEmptyFile()
    {
        // A folder without a parameters file (the test folder's own may name a server).
        QTemporaryDir fresh;
        // Constructed but never connected, yet the file already exists, so the constructor writes
        // it.
        TmdData md(fresh.path());
        QCOMPARE(
            readFile(QDir(fresh.path()).filePath("sel_vora.prm")),
            QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<Selvora/>\r\n"));
        // An unknown setting gives back the default passed as the third argument.
        QCOMPARE(m_md->GetParam("FilterMain", "FilterFaculties", "0"), QStringLiteral("0"));
    }

    void saveWritesDatabaseAndFile()
    {
        m_md->SaveParam("Filter Main", "Dog Date From", "01.09.2010");
        // Blanks and underscores name the same key, in the database and in the file.
        QCOMPARE(m_md->GetParam("Filter_Main", "Dog_Date_From", "x"), QStringLiteral("01.09.2010"));
        // The file holds the underscore form of the key as its element name.
        QVERIFY(readFile(prm()).contains("<Dog_Date_From>01.09.2010</Dog_Date_From>"));
        // While disconnected, the next save can reach only the file.
        m_md->DB->disconnect();
        m_md->SaveParam("FilterMain", "FilterFaculties", "3");
        // Not connected: answered from the file, still written there.
        QCOMPARE(m_md->GetParam("Filter Main", "Dog Date From", "x"), QStringLiteral("01.09.2010"));
        QCOMPARE(m_md->GetParam("FilterMain", "FilterFaculties", "0"), QStringLiteral("3"));
        m_md->connectAndStart();
        // The database is asked first and it never saw the second value.
        QCOMPARE(m_md->GetParam("FilterMain", "FilterFaculties", "0"), QStringLiteral("3"));
        // Passing true reads the file; it agrees here because the file got the value while
        // disconnected.
        QCOMPARE(m_md->GetParam("FilterMain", "FilterFaculties", "0", true), QStringLiteral("3"));
    }

    void databaseValueWinsEvenWhenEmpty()
    {
        m_md->SaveParam("FormParams", "SelectedStudent", "42");
        // Blanks the stored value directly, keeping the row, while the file still holds 42.
        m_db->exec(
            "UPDATE TBL_PROG_PARAMS SET VALUE_PARAM = NULL WHERE PARAM_NAME = 'SelectedStudent'");
        // A row with a null value counts as found, so the default 0 is not used.
        QCOMPARE(m_md->GetParam("FormParams", "SelectedStudent", "0"), QString());
        // With true the file is read instead, and it still has 42.
        QCOMPARE(m_md->GetParam("FormParams", "SelectedStudent", "0", true), QStringLiteral("42"));
    }

    void backupHoldsThePreviousFile()
    {
        m_md->SaveParam("A", "B", "1");
        const QByteArray first = readFile(prm());
        m_md->SaveParam("A", "B", "2");
        // After the second save the .bak file equals the file as the first save left it.
        QCOMPARE(readFile(prm() + ".bak"), first);
        QVERIFY(readFile(prm()).contains("<B>2</B>"));
    }

    void databaseWriteErrorsAreIgnored()
    {
        // The check admits only values shorter than 3 characters, so the next database write
        // fails.
        m_db->exec("ALTER TABLE TBL_PROG_PARAMS ADD CONSTRAINT CHK_SHORT CHECK "
                   "(CHAR_LENGTH(VALUE_PARAM) < 3)");
        // Does not throw; the value still reaches the file, which answers the read because no row
        // was stored.
        m_md->SaveParam("A", "B", "too long");
        QCOMPARE(m_md->GetParam("A", "B", "d"), QStringLiteral("too long"));
        // The transactions are usable afterwards.
        m_md->SaveParam("A", "C", "ok");
        // Two characters pass the check, so this value reaches the database.
        QCOMPARE(m_md->GetParam("A", "C", "d"), QStringLiteral("ok"));
    }

    void gridLayoutPerComputer()
    {
        QObject form;
        QObject* grid = namedObject(&form, "DBGridStudents");
        // Layouts are kept per computer name as well as per grid.
        m_md->setCompName("PC-1");
        // Nothing stored yet gives an empty string.
        QCOMPARE(m_md->LoadGridXML(&form, grid), QString());
        m_md->SaveGridXML(&form, grid, {"<?xml?>", "<Сетка Шрифт=\"Arial\"/>"});
        // The second save replaces the first rather than adding to it.
        m_md->SaveGridXML(&form, grid, {"<?xml?>", "<Сетка Шрифт=\"Times\"/>"});
        // Each saved line comes back followed by CR LF, the last one included.
        QCOMPARE(m_md->LoadGridXML(&form, grid),
                 QStringLiteral("<?xml?>\r\n<Сетка Шрифт=\"Times\"/>\r\n"));
        m_md->setCompName("PC-2");
        // Another computer sees none of PC-1's layout.
        QCOMPARE(m_md->LoadGridXML(&form, grid), QString());
        m_md->SaveGridXML(&form, grid, {"x"});
        m_md->setCompName("PC-1");
        QVERIFY(m_md->LoadGridXML(&form, grid).contains("Times"));
        // Here the key is the class name QObject and the grid's object name joined by an
        // underscore.
        QCOMPARE(TmdData::gridKey(&form, grid), QStringLiteral("QObject_DBGridStudents"));
        // Stored as Windows-1251 bytes with CR LF after every line; any line end reads back.
        m_db->exec("UPDATE TBL_GRID_PARAMS SET GRID_XML = 'a' || ASCII_CHAR(10) || 'b' || "
                   "ASCII_CHAR(13) || 'c' WHERE COMP_NAME = 'PC-2'");
        m_md->setCompName("PC-2");
        // A lone LF and a lone CR both end a line, and each line comes back with CR LF.
        QCOMPARE(m_md->LoadGridXML(&form, grid), QStringLiteral("a\r\nb\r\nc\r\n"));
    }

    void databaseLocationFromTheParametersFile()
    {
        // A program folder whose parameters file names the database somewhere else.
        QTemporaryDir other;
        QFile prmFile(QDir(other.path()).filePath("sel_vora.prm"));
        QVERIFY(prmFile.open(QIODevice::WriteOnly));
        prmFile.write("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<Selvora>\r\n"
                      "  <Database>\r\n    <Location>" +
                      m_db->path().toUtf8() + "</Location>\r\n  </Database>\r\n</Selvora>\r\n");
        prmFile.close();
        m_md.reset();
        // Built on the other folder, it takes the database path from the Location element of that
        // folder's file.
        TmdData md(other.path());
        QCOMPARE(md.databasePath(), m_db->path());
        md.connectAndStart();
        md.SaveParam("A", "B", "shared");
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        // A value saved through the other folder's module is read through the test folder's
        // module, so both reached the same database.
        QCOMPARE(m_md->GetParam("A", "B", "d"), QStringLiteral("shared"));
    }

    void gridStoreErrorsReachTheCaller()
    {
        QObject form;
        QObject* grid = namedObject(&form, "G");
        // Unlike SaveParam, the grid store passes a database failure on to the caller.
        m_md->DB->disconnect();
        QVERIFY_THROWS_EXCEPTION(DbError, m_md->SaveGridXML(&form, grid, {"x"}));
        QVERIFY_THROWS_EXCEPTION(DbError, m_md->LoadGridXML(&form, grid));
    }
};

QTEST_GUILESS_MAIN(TstStores)
#include "tst_stores.moc"
