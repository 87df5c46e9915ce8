/*
 * Tests the references form end to end against a fresh test database seeded from kFixture, driving
 * it with real key clicks on its grids. Before each test, init builds TestDb and TmdData and opens
 * the filter and student lists, and cleanup tears them down in reverse. The add and rename
 * commands open a name dialog, which withNameDialog answers from a zero-delay timer. Message boxes
 * take their answers from a queue filled with MessageBoxes::setNextAnswer, and cleanup fails the
 * test if a queued answer was never used. The count helper checks database state on its own,
 * through a separate transaction.
 */
#include "DialogDriver.h"
#include "TestDb.h"
#include "data/ReferenceList.h"
#include "data/TmdData.h"
#include "dialogs/ReferenceNameDialog.h"
#include "dialogs/TfrmReferences.h"
#include "platform/core/Dataset.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

using DialogDriver::execWith;
using DialogDriver::pressKey;
using DialogDriver::typeText;

namespace {

// Statements are separated by lines holding only ^. The fixture has three faculties, two
// countries, one payment source and one student on faculty 1; that student is what makes faculty 1
// in use in the delete test. Each generator is set to the highest ID, so the next country insert
// gets ID 3, as the add test checks.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (3, 'Экономический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Индия')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Наличные')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID) VALUES (1, 'Яковлева', 'Анна', 1, 1)
^
SET GENERATOR GEN_TBL_FACULTIES_ID TO 3
^
SET GENERATOR GEN_TBL_COUNTRIES_ID TO 2
^
SET GENERATOR GEN_TBL_PAYS_FROM_ID TO 1
)";

// Reads column 0 of every model row in view order, so comparisons check the order the grid shows,
// not the insert order.
QStringList gridTexts(QTableView* grid)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, 0).data().toString();
    return out;
}

// Text of the grid's current cell; an invalid current index gives an empty string.
QString currentText(QTableView* grid)
{
    return grid->currentIndex().data().toString();
}

// Looks up the field index once by its Latin-1 name, then collects that field from every record in
// record order.
QStringList column(Dataset* ds, const char* field)
{
    QStringList out;
    const int f = ds->fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, f).toString();
    return out;
}

// What the name dialog showed and did while a command had it open.
struct NameDialogSeen
{
    // Set only when the active modal widget was a ReferenceNameDialog when the timer fired.
    bool opened = false;
    QString caption;
    // The dialog's text before the helper cleared it, which is what the command pre-filled.
    QString initialText;
    // Still open after OK, with this text.
    bool stayedOpen = false;
    // Left empty unless the dialog refused the name and stayed visible.
    QString textAfterOk;
};

// Sends key to the grid (shortcuts included); the name dialog the command opens gets typed
// replaced by `typed` and OK, then, when it stays open, Cancel.
NameDialogSeen withNameDialog(QTableView* grid, Qt::Key key, const QString& typed)
{
    // The timer only fires once an event loop runs, which is the dialog's own modal loop when the
    // key opens it. If the active modal widget is not a ReferenceNameDialog, nothing is recorded
    // and opened stays false.
    NameDialogSeen seen;
    QTimer::singleShot(0, grid, [&] {
        auto* dialog = qobject_cast<ReferenceNameDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Pressing Return may close or delete the dialog, so later access goes through the guard
        // instead of the raw pointer.
        QPointer<ReferenceNameDialog> guard(dialog);
        seen.opened = true;
        seen.caption = dialog->windowTitle();
        seen.initialText = dialog->text();
        // Cleared first so the typed text replaces the pre-filled name rather than appending to
        // it.
        dialog->editor()->clear();
        typeText(dialog->editor(), typed);
        pressKey(dialog->editor(), Qt::Key_Return);
        // Still visible after Return means OK was refused; Escape then cancels so the dialog's
        // loop ends and the key click can return.
        if (guard && guard->isVisible()) {
            seen.stayedOpen = true;
            seen.textAfterOk = guard->text();
            pressKey(guard->editor(), Qt::Key_Escape);
        }
    });
    // The key click returns only after the command's modal loop has ended, so seen is filled in by
    // the time it is returned.
    QTest::keyClick(grid, key);
    return seen;
}

} // namespace

class TstReferences : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TmdData> m_md;
    std::unique_ptr<TfrmReferences> m_form;

    // Uses its own read-only, read-committed transaction, so the result shows only committed rows,
    // not changes still pending in the form's transaction. Returns the first column of the first
    // row.
    int count(const QString& sql)
    {
        Transaction tr;
        tr.setDatabase(m_md->DB);
        tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"),
                      QStringLiteral("rec_version")});
        tr.start();
        SqlStatement st;
        st.setDatabase(m_md->DB);
        st.setTransaction(&tr);
        st.setSql(sql);
        st.execQuery();
        const int n = st.value(0).toInt();
        st.close();
        tr.commit();
        return n;
    }
    QTableView* grid(const char* name) const
    {
        return m_form->findChild<QTableView*>(QString::fromLatin1(name));
    }
    // The form shown and active, so its shortcuts work.
    void showForm()
    {
        // The form works on the TmdData that init already connected and whose lists it already
        // opened.
        m_form = std::make_unique<TfrmReferences>(m_md.get());
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

  private slots:
    // Runs before every test. Clearing the answers first keeps answers left by a failed earlier
    // test from leaking into this one.
    void init()
    {
        MessageBoxes::clearAnswers();
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        m_md->openFilterLists();
        m_md->openStudents({});
    }
    // The form goes first, then the check that every queued answer was consumed. TmdData is
    // released before TestDb because it was opened on that database's directory.
    void cleanup()
    {
        m_form.reset();
        QVERIFY(!MessageBoxes::hasPendingAnswers());
        MessageBoxes::clearAnswers();
        m_md.reset();
        m_db.reset();
    }

    void formHasPagesGridsAndCommands()
    {
        showForm();
        QCOMPARE(m_form->objectName(), QStringLiteral("frmReferences"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Справочники"));
        QVERIFY(m_form->isModal());
        QTabWidget* tabs = m_form->pcReferences;
        QCOMPARE(tabs->count(), 3);
        const QStringList pages{"tsRefFaculties", "tsRefCountries", "tsRefPaysFrom"};
        const QStringList captions{"Факультеты", "Страны", "Источники оплаты"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), pages[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }
        // Rows by name, none of the lists' fixed rows.
        QCOMPARE(gridTexts(grid("DBGridRefFaculties")),
                 (QStringList{"Физический", "Химический", "Экономический"}));
        // The fixture inserted Россия as ID 1 and Индия as ID 2, so this order shows the grid
        // sorts by name, not by ID.
        QCOMPARE(gridTexts(grid("DBGridRefCountries")), (QStringList{"Индия", "Россия"}));
        QCOMPARE(gridTexts(grid("DBGridRefPaysFrom")), (QStringList{"Наличные"}));
        const QList<std::tuple<QString, QString, QKeySequence, QString>> commands = {
            {"ActRefAdd", "Добавить", QKeySequence(Qt::Key_Insert), "btnRefAdd"},
            {"ActRefEdit", "Изменить", QKeySequence(Qt::Key_F2), "btnRefEdit"},
            {"ActRefDel", "Удалить", QKeySequence(Qt::Key_Delete), "btnRefDel"},
        };
        for (const auto& [name, caption, key, button] : commands) {
            auto* action = m_form->findChild<QAction*>(name);
            QVERIFY2(action, qPrintable(name));
            QCOMPARE(action->text(), caption);
            QCOMPARE(action->shortcut(), key);
            QVERIFY(action->isEnabled());
            auto* b = m_form->findChild<QPushButton*>(button);
            QVERIFY(b);
            QCOMPARE(b->text(), caption);
        }
        QVERIFY(m_form->findChild<QPushButton*>("btnRefClose"));
        // isVisibleTo tests the label's own visibility within the form, whatever the form's
        // on-screen state.
        QVERIFY(!m_form->lblRefReadOnly->isVisibleTo(m_form.get()));
        // The grid of the first page takes the keys.
        QCOMPARE(QApplication::focusWidget(), grid("DBGridRefFaculties"));
        QVERIFY(!m_form->changed());
    }

    // Ctrl+Tab moves from page 0 to page 1, and focus follows to that page's grid. Down then makes
    // Россия, the second of Индия and Россия, current.
    void keyboardMovesBetweenPagesAndEntersARename()
    {
        showForm();
        QTest::keyClick(grid("DBGridRefFaculties"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_form->pcReferences->currentIndex(), 1);
        QTableView* countries = grid("DBGridRefCountries");
        QCOMPARE(QApplication::focusWidget(), countries);
        QTest::keyClick(countries, Qt::Key_Down);
        // Enter on a row renames it; a name left as it is writes nothing.
        const NameDialogSeen seen = withNameDialog(countries, Qt::Key_Return, "Россия");
        QVERIFY(seen.opened);
        QCOMPARE(seen.initialText, QStringLiteral("Россия"));
        QVERIFY(!seen.stayedOpen);
        QVERIFY(!m_form->changed());
        QVERIFY(m_form->isVisible());
    }

    // execWith runs the callback while the form is in its modal loop. Escape on the grid then
    // rejects the form, hence the Rejected result.
    void addThroughInsertInTheModalDialog()
    {
        m_form = std::make_unique<TfrmReferences>(m_md.get());
        NameDialogSeen seen;
        QStringList rowsSeen;
        QString selected;
        const int result = execWith(m_form.get(), [&](QWidget* modal) {
            QCOMPARE(modal, m_form.get());
            m_form->pcReferences->setCurrentIndex(1);
            QTableView* countries = grid("DBGridRefCountries");
            QCOMPARE(QApplication::focusWidget(), countries);
            // The leading and trailing spaces are dropped before storing, as the count query below
            // shows. Бразилия sorts ahead of Индия, so it lands in the first row.
            seen = withNameDialog(countries, Qt::Key_Insert, QStringLiteral("  Бразилия "));
            rowsSeen = gridTexts(countries);
            selected = currentText(countries);
            pressKey(countries, Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(seen.opened);
        QCOMPARE(seen.caption, QStringLiteral("Страна"));
        QVERIFY(seen.initialText.isEmpty());
        QVERIFY(!seen.stayedOpen);
        // In its place by name, and current.
        QCOMPARE(rowsSeen, (QStringList{"Бразилия", "Индия", "Россия"}));
        QCOMPARE(selected, QStringLiteral("Бразилия"));
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_COUNTRIES where ID = 3 and "
                                      "NAME_COUNTRY = 'Бразилия'")),
                 1);
        QVERIFY(m_form->changed());
    }

    // Each row is a name the dialog must refuse: a case-only duplicate of an existing faculty,
    // whitespace only, and 101 characters against a limit of 100.
    void refusedNameKeepsTheNameDialogAndText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("same name, other case") << "химический"
                                               << "Факультет «Химический» уже есть в списке.";
        QTest::newRow("spaces only") << "   "
                                     << "Введите название факультета.";
        QTest::newRow("one character too long")
            << QString(101, QChar(u'я'))
            << "Название факультета слишком длинное: 101 символ, а можно не больше 100.";
    }
    void refusedNameKeepsTheNameDialogAndText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        showForm();
        QTableView* faculties = grid("DBGridRefFaculties");
        // One Ok is queued for the refusal message; cleanup fails if that message never appears.
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        const NameDialogSeen seen = withNameDialog(faculties, Qt::Key_Insert, typed);
        QVERIFY(seen.opened);
        QVERIFY(seen.stayedOpen);
        QCOMPARE(seen.textAfterOk, typed);
        QCOMPARE(MessageBoxes::lastRequest().text, message);
        QCOMPARE(MessageBoxes::lastRequest().caption, QStringLiteral("Справочники"));
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES")), 3);
        QCOMPARE(gridTexts(faculties), (QStringList{"Физический", "Химический", "Экономический"}));
        QVERIFY(!m_form->changed());
    }

    // The typed name holds a character that never reaches the stored name: the row written is the
    // same text with that character dropped.
    void characterTheDatabaseCannotHoldIsNotTyped()
    {
        showForm();
        QTableView* faculties = grid("DBGridRefFaculties");
        const NameDialogSeen seen =
            withNameDialog(faculties, Qt::Key_Insert, QStringLiteral("Био☃логический"));
        QVERIFY(seen.opened);
        QVERIFY(!seen.stayedOpen);
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES where NAME_FACULTY = "
                                      "'Биологический'")),
                 1);
    }

    void renameThroughF2()
    {
        showForm();
        QTableView* faculties = grid("DBGridRefFaculties");
        // Row 2 in name order is Экономический (ID 3). Its new name sorts first, so the renamed
        // row moves to the top, stays current and keeps ID 3.
        faculties->setCurrentIndex(faculties->model()->index(2, 0));
        const NameDialogSeen seen =
            withNameDialog(faculties, Qt::Key_F2, QStringLiteral("Английский язык"));
        QVERIFY(seen.opened);
        QCOMPARE(seen.caption, QStringLiteral("Факультет"));
        QCOMPARE(seen.initialText, QStringLiteral("Экономический"));
        QVERIFY(!seen.stayedOpen);
        QCOMPARE(gridTexts(faculties),
                 (QStringList{"Английский язык", "Физический", "Химический"}));
        QCOMPARE(currentText(faculties), QStringLiteral("Английский язык"));
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES where ID = 3 and "
                                      "NAME_FACULTY = 'Английский язык'")),
                 1);
        QVERIFY(m_form->changed());
    }

    // Row 1 is Химический, which no student uses; row 0 is Физический, used by the fixture's
    // student. After a delete, the following row becomes current.
    void deleteThroughDelete_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<QString>("currentAfter");
        QTest::newRow("unused, yes")
            << 1 << QMessageBox::Yes << "" << QStringList{"Физический", "Экономический"}
            << "Экономический";
        QTest::newRow("unused, no")
            << 1 << QMessageBox::No << ""
            << QStringList{"Физический", "Химический", "Экономический"} << "Химический";
        QTest::newRow("in use")
            << 0 << QMessageBox::Yes
            << "Факультет указан у 1 студента. Удалить можно только факультет, который не "
               "указан ни у одного студента."
            << QStringList{"Физический", "Химический", "Экономический"} << "Физический";
    }
    void deleteThroughDelete()
    {
        QFETCH(int, row);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, message);
        QFETCH(QStringList, rowsAfter);
        QFETCH(QString, currentAfter);
        showForm();
        QTableView* faculties = grid("DBGridRefFaculties");
        faculties->setCurrentIndex(faculties->model()->index(row, 0));
        const QString name = currentText(faculties);
        // The confirmation answer is queued first. When a refusal message is expected, an Ok
        // follows for it, so the in-use case asks twice.
        MessageBoxes::setNextAnswer(answer);
        if (!message.isEmpty())
            MessageBoxes::setNextAnswer(QMessageBox::Ok);
        const int asked = MessageBoxes::requestCount();
        QTest::keyClick(faculties, Qt::Key_Delete);
        // One box for a plain confirmation; two when the delete is refused after confirming.
        QCOMPARE(MessageBoxes::requestCount(), asked + (message.isEmpty() ? 1 : 2));
        if (message.isEmpty()) {
            QCOMPARE(MessageBoxes::lastRequest().text,
                     QStringLiteral("Удалить факультет «%1»?").arg(name));
            QCOMPARE(MessageBoxes::lastRequest().buttons, QMessageBox::Yes | QMessageBox::No);
        } else {
            QCOMPARE(MessageBoxes::lastRequest().text, message);
        }
        QCOMPARE(gridTexts(faculties), rowsAfter);
        QCOMPARE(currentText(faculties), currentAfter);
        // The committed row count must match the rows the grid shows afterwards.
        QCOMPARE(count(QStringLiteral("select count(*) from TBL_FACULTIES")),
                 int(rowsAfter.size()));
    }

    void readOnlyDatabaseShowsListsWithANote()
    {
        // The upgrade cannot run: a generator of the same name is in the way.
        m_md.reset();
        m_db->exec(QStringLiteral("DELETE FROM TBL_SCHEMA_VERSION"));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        QCOMPARE(m_md->schemaVersion(), 0);
        showForm();
        QVERIFY(m_form->lblRefReadOnly->isVisibleTo(m_form.get()));
        QCOMPARE(m_form->lblRefReadOnly->text(), ReferenceList::readOnlyText());
        for (QAction* a : {m_form->ActRefAdd, m_form->ActRefEdit, m_form->ActRefDel})
            QVERIFY(!a->isEnabled());
        for (QPushButton* b : {m_form->btnRefAdd, m_form->btnRefEdit, m_form->btnRefDel})
            QVERIFY(!b->isEnabled());
        QTableView* faculties = grid("DBGridRefFaculties");
        QCOMPARE(gridTexts(faculties), (QStringList{"Физический", "Химический", "Экономический"}));
        const int asked = MessageBoxes::requestCount();
        // With the commands disabled, neither key may raise a message box or open any modal dialog
        // other than the form itself.
        QTest::keyClick(faculties, Qt::Key_Insert);
        QTest::keyClick(faculties, Qt::Key_Delete);
        QCOMPARE(MessageBoxes::requestCount(), asked);
        QVERIFY(!QApplication::activeModalWidget() ||
                QApplication::activeModalWidget() == m_form.get());
    }

    void reloadedListsOfferTheNewRowAndKeepTheirRow()
    {
        // The filter list is positioned on ID 2 before the add, so the test can check that the
        // reload keeps that row current.
        Dataset* filter = m_md->SQLFilterFaculties;
        QVERIFY(filter->locate(QStringLiteral("ID"), 2));
        QVERIFY(m_md->SQLFaculty->isOpen());
        showForm();
        QVERIFY(withNameDialog(grid("DBGridRefFaculties"), Qt::Key_Insert,
                               QStringLiteral("Биологический"))
                    .opened);
        m_form->close();
        QVERIFY(m_form->changed());
        // Adding through the form does not refresh the filter list; only reloadReferenceLists
        // does.
        QVERIFY(!column(filter, "NAME_FACULTY").contains(QStringLiteral("Биологический")));

        m_md->reloadReferenceLists();
        // The reloaded filter list keeps its fixed first row and puts the new faculty in name
        // order among the others.
        QCOMPARE(column(filter, "NAME_FACULTY"),
                 (QStringList{"<Все факультеты>", "Биологический", "Физический", "Химический",
                              "Экономический"}));
        QCOMPARE(filter->value(QStringLiteral("ID")).toInt(), 2);
        QVERIFY(column(m_md->SQLFaculty, "NAME_FACULTY").contains(QStringLiteral("Биологический")));
        // A list not open is read when it opens.
        QVERIFY(!m_md->SQLPaysFrom->isOpen());
        m_md->reloadReferenceLists();
        QVERIFY(!m_md->SQLPaysFrom->isOpen());
    }
};

// Creates the application and runs every private slot as a test, with init and cleanup around
// each.
QTEST_MAIN(TstReferences)
#include "tst_references.moc"
