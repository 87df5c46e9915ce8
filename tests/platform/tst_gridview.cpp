/*
 * Drives DataGrid widgets over real datasets and over MemTable through the view, covering
 * incremental reading and the current row in both directions. It also covers failed posts and
 * deletes, the delete confirmation, footers, stable sorting, header and indicator signals, row
 * height and in-place editing. Fixture builds a connection, a transaction and two Datasets on the
 * TestDb created once in initTestCase. initTestCase adds enough faculties that a list is not read
 * whole when it opens. facultyGrid puts two columns on the fixture's DataSource and shows the
 * grid, so view geometry such as cellCenter is laid out. Tests queue answers through MessageBoxes
 * instead of showing modal boxes, and cleanup clears any answer left unused.
 */
#include "TestDb.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/MemTable.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridHeaderView.h"
#include "platform/widgets/GridIndicatorTitle.h"
#include "platform/widgets/MessageBoxes.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// A connection, a transaction and an editable list of faculties on a fresh database.
struct Fixture
{
    // The connection comes first, then the transaction on it, then the datasets bound to both; the
    // SQL texts are set last.
    explicit Fixture(const TestDb& db)
    {
        database.setDatabaseName(db.path());
        database.setParams(
            {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
        database.connect();
        tr.setDatabase(&database);
        // read_committed with rec_version reads the last committed version of a row, and nowait
        // makes a lock conflict fail at once instead of blocking the test.
        tr.setParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version"), QStringLiteral("nowait")});
        tr.start();
        // Both datasets share one transaction and auto-commit.
        for (Dataset* ds : {&faculties, &students}) {
            ds->setDatabase(&database);
            ds->setTransaction(&tr);
            ds->setAutoCommit(true);
        }
        faculties.setSelectSql(
            QStringLiteral("select ID, NAME_FACULTY from TBL_FACULTIES order by ID"));
        faculties.setUpdateSql(QStringLiteral(
            "update TBL_FACULTIES set NAME_FACULTY = :NAME_FACULTY where ID = :OLD_ID"));
        faculties.setDeleteSql(QStringLiteral("delete from TBL_FACULTIES where ID = :OLD_ID"));
        // Reads one row back by its ID.
        faculties.setRefreshSql(
            QStringLiteral("select ID, NAME_FACULTY from TBL_FACULTIES where ID = :ID"));
        students.setSelectSql(
            QStringLiteral("select S.ID, S.FAMILY_STUDENT from TBL_STUDENTS S order by S.ID"));
        // Students get no update text, only delete.
        students.setDeleteSql(QStringLiteral("delete from TBL_STUDENTS where ID = :OLD_ID"));
        // Faculties is the default; failedDeleteKeepsTheRow switches the source to students.
        source.setDataset(&faculties);
    }
    // The datasets are closed before the commit and disconnect, so nothing is still reading when
    // the transaction and the connection end.
    ~Fixture()
    {
        faculties.close();
        students.close();
        tr.commit();
        database.disconnect();
    }

    Database database;
    Transaction tr;
    Dataset faculties;
    Dataset students;
    DataSource source;
};

// visualRect returns viewport coordinates, which is what the QTest mouse calls on the viewport
// expect.
QPoint cellCenter(DataGrid& grid, int row, int column)
{
    return grid.view()->visualRect(grid.view()->model()->index(row, column)).center();
}

} // namespace

class TestGridView : public QObject
{
    Q_OBJECT

  private:
    // One database for the whole run; because each Fixture commits on destruction, a faculty
    // deleted in one test stays deleted in later ones.
    std::unique_ptr<TestDb> m_db;

    // 500 by 300 pixels leaves room for the rows the tests click, down to row 4.
    std::unique_ptr<DataGrid> facultyGrid(Fixture& f)
    {
        auto grid = std::make_unique<DataGrid>();
        grid->addColumn(QStringLiteral("ID"))->setTitleCaption(QStringLiteral("Код"));
        grid->addColumn(QStringLiteral("NAME_FACULTY"))
            ->setTitleCaption(QStringLiteral("Факультет"));
        grid->setDataSource(&f.source);
        grid->resize(500, 300);
        grid->show();
        return grid;
    }

  private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(true);
        QVERIFY(m_db->isValid());
        // 250 faculties in all, beyond what a list reads at open.
        QStringList script;
        // IDs 1000 to 1243 add 244 rows to what the database already holds.
        for (int id = 1000; id < 1244; ++id)
            script << QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values "
                                     "(%1, 'Факультет %1')")
                          .arg(id);
        // A line holding only ^ separates the statements in the script.
        m_db->exec(script.join(QStringLiteral("\n^\n")));
    }

    void cleanup() { MessageBoxes::clearAnswers(); }

    void readsRowsAsItScrolls()
    {
        Fixture f(*m_db);
        f.faculties.open();
        auto grid = facultyGrid(f);
        // Scrolling and row counts only mean something once the view is laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        const int first = f.faculties.recordCount();
        // The open reads only a first batch, and the model shows exactly the rows read so far.
        QVERIFY(!f.faculties.allFetched());
        QVERIFY(first < 250);
        QCOMPARE(grid->view()->model()->rowCount(), first);
        // Reaching the bottom should make the dataset read more; QTRY waits for the count to grow.
        grid->view()->scrollToBottom();
        QCoreApplication::processEvents();
        QTRY_VERIFY(f.faculties.recordCount() > first);
        // After the growth, row 0 in the grid still matches row 0 in the dataset.
        QCOMPARE(grid->cellText(0, 1), f.faculties.value(0, 1).toString());
    }

    void currentRowFollowsBothWays()
    {
        Fixture f(*m_db);
        f.faculties.open();
        auto grid = facultyGrid(f);
        QCOMPARE(grid->currentRow(), 0);
        // A click moves the dataset, setCurrentRow moves the grid and its selection, and the Down
        // key moves the dataset again, which checks both directions.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cellCenter(*grid, 3, 1));
        QCOMPARE(f.faculties.currentRow(), 3);
        f.faculties.setCurrentRow(5);
        QCOMPARE(grid->currentRow(), 5);
        QVERIFY(grid->view()->selectionModel()->isRowSelected(5, {}));
        QTest::keyClick(grid->view(), Qt::Key_Down);
        QCOMPARE(f.faculties.currentRow(), 6);
    }

    void failedPostKeepsTheRow()
    {
        Fixture f(*m_db);
        f.faculties.open();
        auto grid = facultyGrid(f);
        QSignalSpy failed(grid.get(), &DataGrid::failed);
        f.faculties.setCurrentRow(2);
        // A 101-character name, which the database refuses with a truncation error when the row is
        // posted.
        f.faculties.setValue(QStringLiteral("NAME_FACULTY"), QString(101, u'Ж'));
        // Clicking row 4 means leaving the edited row, which posts it. The failure is reported
        // once through failed, row 2 stays current in both the grid and the dataset, and the edit
        // stays open.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cellCenter(*grid, 4, 1));
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("truncation")));
        QCOMPARE(f.faculties.currentRow(), 2);
        QCOMPARE(grid->currentRow(), 2);
        QVERIFY(f.faculties.isEditing());
        // Drops the edit, so the fixture closes a dataset that is back in browse state.
        f.faculties.cancel();
    }

    void ctrlDeleteAsks_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes deletes") << QMessageBox::Yes << true;
        QTest::newRow("no keeps") << QMessageBox::No << false;
    }

    void ctrlDeleteAsks()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, deleted);
        Fixture f(*m_db);
        f.faculties.open();
        auto grid = facultyGrid(f);
        f.faculties.setCurrentRow(1);
        const QVariant id = f.faculties.value(QStringLiteral("ID"));
        // The queued answer stands in for the user's reply; requestCount counts the boxes that
        // were asked for.
        MessageBoxes::setNextAnswer(answer);
        const int asked = MessageBoxes::requestCount();
        QTest::keyClick(grid->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(MessageBoxes::requestCount(), asked + 1);
        const MessageBoxRequest r = MessageBoxes::lastRequest();
        QCOMPARE(r.caption, QStringLiteral("Подтверждение"));
        QCOMPARE(r.text, QStringLiteral("Удалить запись?"));
        QCOMPARE(r.buttons, QMessageBox::Yes | QMessageBox::No);
        // Enter on the box keeps the record.
        QCOMPARE(r.defaultButton, QMessageBox::No);
        // After Yes the row is gone and another record is current, so its ID differs; after No it
        // is the same record.
        QCOMPARE(f.faculties.value(QStringLiteral("ID")) != id, deleted);
        // Plain Delete does nothing.
        QTest::keyClick(grid->view(), Qt::Key_Delete);
        QCOMPARE(MessageBoxes::requestCount(), asked + 1);
    }

    void ctrlDeleteOnEmptyListAsksNothing()
    {
        Fixture f(*m_db);
        f.faculties.setSelectSql(
            QStringLiteral("select ID, NAME_FACULTY from TBL_FACULTIES where ID < 0"));
        f.faculties.open();
        auto grid = facultyGrid(f);
        const int asked = MessageBoxes::requestCount();
        QTest::keyClick(grid->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(MessageBoxes::requestCount(), asked);
    }

    void failedDeleteKeepsTheRow()
    {
        Fixture f(*m_db);
        f.source.setDataset(&f.students);
        f.students.open();
        // The grid is never shown; keyClick sends the key straight to the view.
        DataGrid grid;
        grid.addColumn(QStringLiteral("FAMILY_STUDENT"));
        grid.setDataSource(&f.source);
        QSignalSpy failed(&grid, &DataGrid::failed);
        // A student with payments cannot go.
        QVERIFY(f.students.locate(QStringLiteral("ID"), 1));
        const int rows = f.students.recordCount();
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ControlModifier);
        // Exactly one failed signal with the database's FOREIGN KEY message; the row count and the
        // current record are unchanged.
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("FOREIGN KEY")));
        QCOMPARE(f.students.recordCount(), rows);
        QCOMPARE(f.students.asInteger(QStringLiteral("ID")), 1);
    }

    void footerSumsEveryRow()
    {
        Fixture f(*m_db);
        f.faculties.open();
        auto grid = facultyGrid(f);
        QVERIFY(!f.faculties.allFetched());
        // A sum covers every row, so adding the footer must read the rest of the list first; QTRY
        // waits until the value is there.
        grid->column(0)->addFooter({QStringLiteral("ID"), GridFooter::ValueType::Sum});
        QTRY_VERIFY(grid->footerValue(0).isValid());
        QVERIFY(f.faculties.allFetched());
        qlonglong expected = 0;
        for (int r = 0; r < f.faculties.recordCount(); ++r)
            expected += f.faculties.value(r, 0).toLongLong();
        QCOMPARE(grid->footerValue(0).toLongLong(), expected);
        // Column 1 has no footer, so it has no value.
        QVERIFY(!grid->footerValue(1).isValid());
        // The footer strip becomes visible once a column has a footer.
        QVERIFY(grid->findChild<QWidget*>(QStringLiteral("footer"))->isVisible());
    }

    void sortIsStableOverEveryRow()
    {
        // Some 250 rows read in order of ID over four keys and an empty one: a sort that is not
        // stable mixes up the IDs of a key. The rows not read yet are sorted too.
        Fixture f(*m_db);
        // GRP is mod(ID, 5) with 2 turned into null by nullif. For example, 1002 gives null, 1003
        // gives 3 and 1005 gives 0, so the keys are 0, 1, 3, 4 and null.
        f.faculties.setSelectSql(QStringLiteral("select ID, NAME_FACULTY, nullif(mod(ID, 5), 2) as "
                                                "GRP from TBL_FACULTIES order by ID"));
        f.faculties.open();
        auto grid = facultyGrid(f);
        QVERIFY(!f.faculties.allFetched());
        const int first = f.faculties.recordCount();
        // Row 40's ID is kept to check that the sort leaves the same record current, wherever it
        // moves.
        f.faculties.setCurrentRow(40);
        const QVariant current = f.faculties.value(QStringLiteral("ID"));
        // The lowercase name still finds GRP.
        f.faculties.sortBy(QStringLiteral("grp"));
        QVERIFY(f.faculties.allFetched());
        QVERIFY(f.faculties.recordCount() > first);
        for (int r = 1; r < f.faculties.recordCount(); ++r) {
            const QVariant key = f.faculties.value(r, 2);
            const QVariant before = f.faculties.value(r - 1, 2);
            const bool sameKey = key == before;
            // Neighbouring rows either share a key, or the earlier one is null, or both are
            // non-null in ascending order; rows that share a key must keep ascending IDs.
            QVERIFY2(sameKey ||
                         (before.isNull() || (!key.isNull() && before.toInt() < key.toInt())),
                     qPrintable(QStringLiteral("row %1").arg(r)));
            if (sameKey)
                QVERIFY2(f.faculties.value(r - 1, 0).toInt() < f.faculties.value(r, 0).toInt(),
                         qPrintable(QStringLiteral("row %1").arg(r)));
        }
        // Null keys sort before every other key.
        QVERIFY(f.faculties.value(0, 2).isNull());
        QCOMPARE(f.faculties.value(QStringLiteral("ID")), current);
        QCOMPARE(grid->currentRow(), f.faculties.currentRow());
        QCOMPARE(grid->cellText(0, 0), f.faculties.value(0, 0).toString());
    }

    void signalsOfTitlesIndicatorAndDoubleClick()
    {
        Fixture f(*m_db);
        f.faculties.open();
        auto grid = facultyGrid(f);
        // The "|" splits a caption into two lines; both columns begin with the same upper text, so
        // the header draws that upper line once across both and a lower line for each column.
        grid->column(0)->setTitleCaption(QStringLiteral("Код|внутренний"));
        grid->column(1)->setTitleCaption(QStringLiteral("Код|название"));
        grid->column(1)->setTitleButton(true);
        QSignalSpy titles(grid.get(), &DataGrid::titleBtnClick);
        QSignalSpy indicator(grid.get(), &DataGrid::indicatorTitleMouseDown);
        QSignalSpy dbl(grid.get(), &DataGrid::dblClick);
        auto* header = static_cast<GridHeaderView*>(grid->view()->horizontalHeader());
        // Column 1's own part starts one line down, below the shared line.
        QCOMPARE(header->ownPartTop(1), header->lineHeight());
        QVERIFY(header->height() >= 2 * header->lineHeight());
        const int x0 = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
        const int x1 = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
        // Three pixels into the lower line; y = 3 falls on the shared upper line.
        const int lower = header->lineHeight() + 3;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x0, lower));
        QCOMPARE(titles.count(), 0); // not a title button
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x1, 3));
        QCOMPARE(titles.count(), 0); // the shared upper line
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x1, lower));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(titles.first().at(0).toInt(), 1);

        auto* corner = grid->findChild<GridIndicatorTitle*>();
        // The signal carries the button and the press point mapped into the grid's own
        // coordinates.
        QTest::mousePress(corner, Qt::RightButton, {}, QPoint(3, 4));
        QCOMPARE(indicator.count(), 1);
        QCOMPARE(indicator.first().at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(indicator.first().at(1).toPoint(), corner->mapTo(grid.get(), QPoint(3, 4)));

        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, cellCenter(*grid, 2, 1));
        QCOMPARE(dbl.count(), 1);
        // The double click is only reported; it does not open an editor.
        QVERIFY(!grid->view()->isPersistentEditorOpen(grid->view()->currentIndex()));
    }

    void rowHeightIsAtLeastTheText_data()
    {
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<bool>("natural");
        // Heights below the text fall back to the text height; a larger height is kept. For a font
        // 15 pixels high the floor is 18, so 4 and 0 give 18 while 22 stays 22.
        QTest::newRow("normal") << 4 << true;
        QTest::newRow("zero") << 0 << true;
        QTest::newRow("double") << 22 << false;
    }

    void rowHeightIsAtLeastTheText()
    {
        QFETCH(int, rowHeight);
        QFETCH(bool, natural);
        DataGrid grid;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(10);
        grid.setFont(font);
        grid.setRowHeight(rowHeight);
        const int text = QFontMetrics(font).height() + 3;
        // Without this check, the 22 row could not tell a kept height from a raised one.
        QVERIFY(text < 22);
        QCOMPARE(grid.rowPixelHeight(), natural ? text : rowHeight);
        // The view's rows follow the grid's computed height.
        QCOMPARE(grid.view()->verticalHeader()->defaultSectionSize(), grid.rowPixelHeight());
    }

    void memTableCellsEditInPlace()
    {
        MemTable t;
        t.addField(QStringLiteral("NAME"), FieldType::String, 20);
        t.addField(QStringLiteral("FLAG"), FieldType::Boolean);
        t.addField(QStringLiteral("COLOR"), FieldType::Integer);
        t.addField(QStringLiteral("COUNT"), FieldType::Integer);
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setValue(QStringLiteral("NAME"), QStringLiteral("row %1").arg(i));
            t.setValue(QStringLiteral("FLAG"), i == 1);
            t.setValue(QStringLiteral("COLOR"), i == 2 ? 0x0000FF : 0x00FF00);
        }
        t.post();
        DataGrid grid;
        // Editing is enabled here, unlike readOnlyGridDoesNotEdit, which relies on the default.
        grid.setEditingEnabled(true);
        GridColumn* name = grid.addColumn(QStringLiteral("NAME"));
        // The two pick-list entries become the combo box's two items.
        name->setPickList({QStringLiteral("ID"), QStringLiteral("NAME_FACULTY")});
        grid.addColumn(QStringLiteral("FLAG"))->setCheckboxes(true);
        grid.addColumn(QStringLiteral("COLOR"))->setWidth(40);
        GridColumn* count = grid.addColumn(QStringLiteral("COUNT"));
        int clicked = -1;
        GridEditButton button;
        // Records the table's current row at the moment of the click, so a click on row 2's button
        // has to make row 2 current first.
        button.onClick = [&] { clicked = t.currentRow(); };
        count->addEditButton(button);
        count->setAlwaysShowEditButton(true);
        grid.setCellParamsHook([&](const GridColumn& c, int row, GridCellParams& p) {
            if (c.fieldName() == QLatin1String("COLOR")) {
                const int v = t.value(row, 2).toInt();
                // The low byte is taken as red. Row 2's 0x0000FF paints (255, 0, 0), while rows 0
                // and 1, with 0x00FF00, paint (0, 255, 0).
                p.background = QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
            }
        });
        // A MemTable is bound directly instead of through a DataSource.
        grid.setMemTable(&t);
        grid.resize(500, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView* view = grid.view();

        // Check box: a click on the box toggles it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 1));
        // The flag of row 0 goes from false to true, and that of row 1 from true to false.
        QCOMPARE(t.value(0, 1), QVariant(true));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 1));
        QCOMPARE(t.value(1, 1), QVariant(false));

        // The colour comes from the row.
        const QImage image = view->viewport()->grab().toImage();
        const QRect colorCell = view->visualRect(view->model()->index(2, 2));
        // Two pixels inside the cell avoid the grid line; the point is scaled because the grabbed
        // image is in device pixels.
        QCOMPARE(image.pixelColor((colorCell.topLeft() + QPoint(2, 2)) * image.devicePixelRatio()),
                 QColor(255, 0, 0));

        // The cell's button runs on the clicked row.
        const QRect countCell = view->visualRect(view->model()->index(2, 3));
        // Four pixels in from the right edge is where the always-shown button sits.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          QPoint(countCell.right() - 4, countCell.center().y()));
        QCOMPARE(clicked, 2);

        // A text column with a pick list edits through a drop-down.
        view->setCurrentIndex(view->model()->index(0, 0));
        // edit opens the column's editor, which is created as a child of the viewport.
        view->edit(view->currentIndex());
        auto* combo = view->viewport()->findChild<QComboBox*>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        // Index 1 is "NAME_FACULTY"; Return commits it, and QTRY allows for the value to reach the
        // table after the key.
        combo->setCurrentIndex(1);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_COMPARE(t.value(0, 0).toString(), QStringLiteral("NAME_FACULTY"));

        // Down on the last row adds a row; Escape drops it again.
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Down);
        // Three rows become four with the new row current; Escape cancels the insert, leaving
        // three.
        QCOMPARE(t.recordCount(), 4);
        QCOMPARE(grid.currentRow(), 3);
        QTest::keyClick(view, Qt::Key_Escape);
        QCOMPARE(t.recordCount(), 3);
    }

    void readOnlyGridDoesNotEdit()
    {
        MemTable t;
        t.addField(QStringLiteral("FLAG"), FieldType::Boolean);
        t.append();
        t.setValue(QStringLiteral("FLAG"), true);
        t.post();
        DataGrid grid;
        grid.addColumn(QStringLiteral("FLAG"))->setCheckboxes(true);
        grid.setMemTable(&t);
        grid.resize(300, 100);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Without editing enabled, a click on the check box changes nothing, and the view has no
        // edit triggers and selects whole rows.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 0));
        QCOMPARE(t.value(0, 0), QVariant(true));
        QCOMPARE(grid.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid.view()->selectionBehavior(), QAbstractItemView::SelectRows);
    }
};

QTEST_MAIN(TestGridView)
#include "tst_gridview.moc"
