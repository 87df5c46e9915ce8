/*
 * Tests a Dataset that holds only a window of an ordered select and reads further blocks on
 * demand. A Fixture connects a Database, starts a Transaction and sets up the Dataset to read four
 * rows per block, ordered by a SeekOrder that ends with the key. It also gives reference key lists
 * from a plain ordered select. The tests seek to keys and to both ends, restart the transaction,
 * append a row and drive a DataGrid by keyboard. Each time, reading the rest of the list both ways
 * must give exactly the reference order. initTestCase inserts the rows once, and every test shares
 * them.
 */
#include "TestDb.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColumn.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <QtTest>
#include <memory>

// A list read a window at a time must hold, once read out both ways from any row, exactly the
// rows the whole ordered select gives, in its order: the fixture ties and leaves NULL every
// column of the order in every combination.
namespace {

// With :FACULTY_ID at 0 the faculty condition is always true, so every row qualifies. order by 3,
// 4, 5 names columns by position: NAME_STUDENT, SEC_NAME_STUDENT and BIRTH_DATE, the first three
// entries of listOrder.
const char* const kSelect = "select S.ID, S.FAMILY_STUDENT, S.NAME_STUDENT, S.SEC_NAME_STUDENT, "
                            "S.BIRTH_DATE, S.FACULTY_ID from TBL_STUDENTS S "
                            "where ((:FACULTY_ID = 0) or (S.FACULTY_ID = :FACULTY_ID)) "
                            "order by 3, 4, 5";

// S.ID comes last so that rows tied on the three named columns still have one fixed order. The
// reference select reproduces it with kListOrder.
SeekOrder listOrder()
{
    return SeekOrder({{QStringLiteral("S.NAME_STUDENT"), QStringLiteral("NAME_STUDENT")},
                      {QStringLiteral("S.SEC_NAME_STUDENT"), QStringLiteral("SEC_NAME_STUDENT")},
                      {QStringLiteral("S.BIRTH_DATE"), QStringLiteral("BIRTH_DATE")},
                      {QStringLiteral("S.ID"), QStringLiteral("ID")}});
}

// The constructor connects, starts a transaction and configures the list, but does not open it;
// each test opens it after setting its own parameters. The destructor undoes these steps in
// reverse order.
struct Fixture
{
    explicit Fixture(const TestDb& db)
    {
        database.setDatabaseName(db.path());
        database.setParams(
            {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
        database.connect();
        tr.setDatabase(&database);
        tr.setParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tr.start();
        list.setDatabase(&database);
        list.setTransaction(&tr);
        list.setAutoCommit(true);
        // Blocks of four keep the window small, so the fixture's rows span many blocks and every
        // seek moves the window. The bound checked after seekKey depends on this size.
        list.setFetchBlock(4);
        list.setSelectSql(QString::fromLatin1(kSelect));
        list.setInsertSql(QStringLiteral(
            "insert into TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, "
            "BIRTH_DATE, FACULTY_ID) values (:ID, :FAMILY_STUDENT, :NAME_STUDENT, "
            ":SEC_NAME_STUDENT, :BIRTH_DATE, :FACULTY_ID)"));
        list.setRefreshSql(QStringLiteral(
            "select S.ID, S.FAMILY_STUDENT, S.NAME_STUDENT, S.SEC_NAME_STUDENT, S.BIRTH_DATE, "
            "S.FACULTY_ID from TBL_STUDENTS S where S.ID = :ID"));
        // ID is filled from the named generator. The append test reads ID before post and expects
        // the same key afterwards.
        list.setGeneratorKey(QStringLiteral("ID"), QStringLiteral("GEN_TBL_STUDENTS_ID"));
        // Only these four fields may be given to sortBy, each mapped to its qualified column;
        // SEC_NAME_STUDENT is not sortable.
        QHash<QString, QString> sortable;
        for (const char* f : {"FAMILY_STUDENT", "NAME_STUDENT", "BIRTH_DATE", "ID"})
            sortable.insert(QLatin1String(f), QStringLiteral("S.") + QLatin1String(f));
        list.setListOrder(listOrder(), sortable);
        // 0 lifts the faculty filter; a test may set another faculty before opening.
        list.setParam(QStringLiteral("FACULTY_ID"), 0);
    }
    ~Fixture()
    {
        list.close();
        tr.commit();
        database.disconnect();
    }

    // The keys as the whole select orders them.
    QList<int> reference(const QString& order, int faculty = 0)
    {
        // The order text is appended to the select as given, so the callers pass qualified columns
        // that end in S.ID, exactly as the list orders.
        SqlStatement st;
        st.setDatabase(&database);
        st.setTransaction(&tr);
        st.setSql(QStringLiteral("select S.ID from TBL_STUDENTS S where ((:F = 0) or "
                                 "(S.FACULTY_ID = :F)) order by ") +
                  order);
        st.setParam(QStringLiteral("F"), faculty);
        QList<int> ids;
        for (st.execQuery(); !st.eof(); st.next())
            ids << st.value(0).toInt();
        st.close();
        return ids;
    }

    // Reads the rest of the list both ways and gives the keys held.
    QList<int> readOut()
    {
        // fetchBefore reads up to three rows above the window and returns how many it got. Looping
        // until it gives none reaches the first row; fetchAll then reads down to the last.
        // Afterwards every row of the list is held.
        while (list.fetchBefore(3) > 0) {
        }
        list.fetchAll();
        return held();
    }

    QList<int> held() const
    {
        QList<int> ids;
        // Reads the ID field by its index for each held row in window order, so the result shows
        // what the window holds, not what the database has.
        for (int r = 0; r < list.recordCount(); ++r)
            ids << list.value(r, list.fieldIndex(QStringLiteral("ID"))).toInt();
        return ids;
    }

    Database database;
    Transaction tr;
    Dataset list;
};

const char* const kListOrder = "S.NAME_STUDENT, S.SEC_NAME_STUDENT, S.BIRTH_DATE, S.ID";

} // namespace

class TestWindowedList : public QObject
{
    Q_OBJECT

  private:
    // Created once for all tests; the rows inserted in initTestCase stay for every test function.
    std::unique_ptr<TestDb> m_db;

  private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(false);
        QVERIFY(m_db->isValid());
        // Every combination of NULL and two values in the three ordered columns, twice (ties
        // decided by the key alone), keys not in list order, two faculties, some surnames NULL.
        QString script;
        // Keys follow id = (id * 37 + 11) % 1000 + 1. From 500 the first key is 18511 % 1000 + 1 =
        // 512, so keys are not inserted in list order.
        int id = 500, made = 0;
        const QStringList names = {QStringLiteral("null"), QStringLiteral("'Анна'"),
                                   QStringLiteral("'Борис'")};
        const QStringList middles = {QStringLiteral("null"), QStringLiteral("'Ивановна'"),
                                     QStringLiteral("'Петрович'")};
        const QStringList births = {QStringLiteral("null"), QStringLiteral("'2001-02-03'"),
                                    QStringLiteral("'2003-04-05'")};
        // 2 copies of 3 × 3 × 3 combinations give 54 rows. Each copy repeats the ordered columns,
        // so ties are broken only by ID.
        for (int copy = 0; copy < 2; ++copy) {
            for (const QString& n : names) {
                for (const QString& m : middles) {
                    for (const QString& b : births) {
                        id = (id * 37 + 11) % 1000 + 1;
                        // Every key divisible by five gets a NULL surname; the others get one of
                        // seven surnames by id % 7. For 512, 512 % 5 = 2 and 512 % 7 = 1, giving
                        // 'Фам1'.
                        const QString surname = id % 5 == 0 ? QStringLiteral("null")
                                                            : QStringLiteral("'Фам%1'").arg(id % 7);
                        script += QStringLiteral("insert into TBL_STUDENTS (ID, FAMILY_STUDENT, "
                                                 "NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE, "
                                                 "FACULTY_ID) values (%1, %2, %3, %4, %5, %6)\n^\n")
                                      .arg(id)
                                      .arg(surname, n, m, b)
                                      .arg(1 + made++ % 2);
                    }
                }
            }
        }
        m_db->exec(script);
    }

    // An empty sortField keeps the list order. order is the matching order text for the reference
    // select. Sorting by NAME_STUDENT, already the list's first column, must give the plain list
    // order.
    void fromEveryRowBothWaysGiveTheWholeOrder_data()
    {
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<int>("faculty");
        QTest::addColumn<QString>("order");
        QTest::newRow("list order") << QString() << 0 << QString::fromLatin1(kListOrder);
        QTest::newRow("one faculty") << QString() << 2 << QString::fromLatin1(kListOrder);
        QTest::newRow("sorted by surname")
            << QStringLiteral("FAMILY_STUDENT") << 0
            << QStringLiteral("S.FAMILY_STUDENT, ") + QString::fromLatin1(kListOrder);
        QTest::newRow("sorted by the list's first column")
            << QStringLiteral("NAME_STUDENT") << 0 << QString::fromLatin1(kListOrder);
    }

    void fromEveryRowBothWaysGiveTheWholeOrder()
    {
        QFETCH(QString, sortField);
        QFETCH(int, faculty);
        QFETCH(QString, order);
        Fixture f(*m_db);
        f.list.setParam(QStringLiteral("FACULTY_ID"), faculty);
        f.list.open();
        // sortBy is called after open, so it reorders a list that is already open.
        if (!sortField.isEmpty())
            f.list.sortBy(sortField);
        QCOMPARE(f.list.sortField(), sortField);
        const QList<int> expected = f.reference(order, faculty);
        // More than ten rows are needed so the list cannot fit in one window of four.
        QVERIFY(expected.size() > 10);
        QCOMPARE(f.readOut(), expected);
        for (int key : expected) {
            // Each seek starts from the previous readOut, which left the whole list held. The
            // window check below shows the seek replaced it with a few rows around the key.
            QVERIFY2(f.list.seekKey(key), qPrintable(QString::number(key)));
            QCOMPARE(f.list.value(f.list.currentRow(), 0).toInt(), key);
            // The window holds only a few rows around the key, not the list.
            QVERIFY(f.list.recordCount() <= 1 + 4 + 1);
            QCOMPARE(f.readOut(), expected);
        }
        // A key the conditions leave out is not found and the window stays.
        if (faculty != 0) {
            // 3 - faculty swaps 1 and 2, so these keys belong to the other faculty and the list's
            // filter excludes them.
            const QList<int> others = f.reference(QString::fromLatin1(kListOrder), 3 - faculty);
            QVERIFY(!f.list.seekKey(others.first()));
            // A failed seek leaves the held rows as readOut left them: the whole list.
            QCOMPARE(f.held(), expected);
        }
    }

    void lastAndFirstRowsAreReachedWithoutTheRowsBetween()
    {
        Fixture f(*m_db);
        f.list.open();
        const QList<int> expected = f.reference(QString::fromLatin1(kListOrder));
        // After open only the first block is held.
        QVERIFY(!f.list.allFetched());
        f.list.seekLast();
        QVERIFY(f.list.allFetched());
        QVERIFY(!f.list.atStart());
        // seekLast reads just the last block: four rows, with the last row current.
        QCOMPARE(f.list.recordCount(), 4);
        QCOMPARE(f.list.currentRow(), 3);
        QCOMPARE(f.held(), expected.mid(expected.size() - 4));
        QCOMPARE(f.readOut(), expected);
        // Once every row is held both are moves within them; from a window they read afresh.
        f.list.close();
        f.list.open();
        f.list.seekLast();
        f.list.seekFirst();
        QVERIFY(f.list.atStart());
        QCOMPARE(f.list.currentRow(), 0);
        QCOMPARE(f.held(), expected.mid(0, 4));
    }

    void locateByKeyMovesTheWindowAndTheTransactionRestartResumesIt()
    {
        Fixture f(*m_db);
        f.list.open();
        const QList<int> expected = f.reference(QString::fromLatin1(kListOrder));
        const int middle = expected[expected.size() / 2];
        // Keys come as stored settings do, as text; text that is no key finds nothing.
        for (const char* stored : {"", "abc", "12abc", "99999"})
            QVERIFY2(!f.list.locate(QStringLiteral("ID"), QString::fromLatin1(stored)), stored);
        QCOMPARE(f.list.currentRow(), 0);
        QVERIFY(f.list.locate(QStringLiteral("ID"), QString::number(middle)));
        QCOMPARE(f.list.value(f.list.currentRow(), 0).toInt(), middle);
        // The cursors die with the transaction; reading on starts again from the rows held.
        f.tr.restartAfterFailedCommit();
        QCOMPARE(f.readOut(), expected);
    }

    void aNewRowIsTypedUnderTheCurrentAndShownAtItsPlaceOnceSaved()
    {
        Fixture f(*m_db);
        f.list.open();
        // Row 1 is taken so that the new row lands inside the first window, between two held rows.
        const int current = f.list.value(1, 0).toInt();
        f.list.setCurrentRow(1);
        // append puts the new row below row 1, so the current moves to 2 and row 1 keeps its key.
        f.list.append();
        QCOMPARE(f.list.currentRow(), 2);
        QCOMPARE(f.list.value(1, 0).toInt(), current);
        f.list.setValue(QStringLiteral("NAME_STUDENT"), QStringLiteral("Борис"));
        f.list.setValue(QStringLiteral("SEC_NAME_STUDENT"), QStringLiteral("Иванович"));
        f.list.setValue(QStringLiteral("FACULTY_ID"), 1);
        const int id = f.list.value(QStringLiteral("ID")).toInt();
        // The values are chosen so the saved row sorts strictly inside the list. The range check
        // on at confirms it has a neighbour on each side.
        f.list.post();
        QCOMPARE(f.list.value(f.list.currentRow(), 0).toInt(), id);
        const QList<int> expected = f.reference(QString::fromLatin1(kListOrder));
        const int at = int(expected.indexOf(id));
        QVERIFY(at > 0 && at < expected.size() - 1);
        const QList<int> held = f.held();
        const int row = f.list.currentRow();
        // After post the row stays current but moves to its place in list order. Its neighbours in
        // the window must match its neighbours in the reference.
        QCOMPARE(held[row - 1], expected[at - 1]);
        QCOMPARE(held[row + 1], expected[at + 1]);
        QCOMPARE(f.readOut(), expected);
        f.list.close();
        // The row is deleted because the database is shared, and the other tests compare against
        // the fixture's rows only.
        m_db->exec(QStringLiteral("delete from TBL_STUDENTS where ID = %1").arg(id));
    }

    void theGridSeeksItsEndsReadsOnUpwardsAndMarksTheSortedColumn()
    {
        Fixture f(*m_db);
        // Blocks of ten let one window fill the grid's visible rows.
        f.list.setFetchBlock(10);
        DataSource source;
        source.setDataset(&f.list);
        DataGrid grid;
        grid.resize(400, 200);
        grid.setDataSource(&source);
        for (const char* field : {"ID", "FAMILY_STUDENT", "NAME_STUDENT"})
            grid.addColumn(QLatin1String(field))->setTitleCaption(QLatin1String(field));
        f.list.open();
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QList<int> expected = f.reference(QString::fromLatin1(kListOrder));
        auto currentId = [&] { return f.list.value(f.list.currentRow(), 0).toInt(); };

        // Ctrl+End must reach the last row through the dataset's seek, holding at most one block
        // rather than the whole list.
        QTest::keyClick(grid.view(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(currentId(), expected.last());
        QCOMPARE(grid.view()->currentIndex().row(), f.list.recordCount() - 1);
        QVERIFY(grid.view()->selectionModel()->isRowSelected(f.list.recordCount() - 1));
        QVERIFY(f.list.recordCount() <= 10);

        // Up past the window's top reads the rows above, row after row.
        QVERIFY(f.list.seekKey(expected[30]));
        // A current row below 15 ensures that fifteen Up presses pass the window's top. The rows
        // above must then be read one by one as the grid moves.
        QVERIFY(f.list.currentRow() < 15);
        for (int i = 1; i <= 15; ++i) {
            QTest::keyClick(grid.view(), Qt::Key_Up);
            QCOMPARE(currentId(), expected[30 - i]);
            QCOMPARE(grid.view()->currentIndex().row(), f.list.currentRow());
        }

        // Ctrl+Home goes to the first row of the list, not just the first row held.
        QTest::keyClick(grid.view(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentId(), expected.first());
        QVERIFY(f.list.atStart());
        QVERIFY(grid.view()->selectionModel()->isRowSelected(0));

        QHeaderView* header = grid.view()->horizontalHeader();
        QVERIFY(!header->isSortIndicatorShown());
        f.list.sortBy(QStringLiteral("FAMILY_STUDENT"));
        QVERIFY(header->isSortIndicatorShown());
        // Section 1 is FAMILY_STUDENT, the second column added to the grid.
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // The current row stays the one it was, now at its place in the new order.
        QCOMPARE(currentId(), expected.first());
        QTest::keyClick(grid.view(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentId(),
                 f.reference(QStringLiteral("S.FAMILY_STUDENT, ") + QString::fromLatin1(kListOrder))
                     .first());
    }
};

QTEST_MAIN(TestWindowedList)
#include "tst_windowedlist.moc"
