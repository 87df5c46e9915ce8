/*
 * Tests the main window of the payment-intake program against a fresh test database holding two
 * faculties, two countries, one payment source, three students and one payment. init gives every
 * test slot a new TestDb and an AppFixture, so each test starts on the same seeded data with the
 * window open. The tests drive the window's actions, filter combos, grids and modal dialogs, then
 * check the data module's datasets and the message boxes recorded by MessageBoxes. An answer is
 * queued with MessageBoxes::setNextAnswer, and a modal handler is registered with onNextModal,
 * before the action that raises it; cleanup fails any test that leaves a queued answer unused.
 * Resetting m_app and calling start again is a restart, which checks what reached the database and
 * the parameters file.
 */
#include "AppFixture.h"
#include "TestDb.h"
#include "app/AppWindows.h"
#include "app/BalanceLabel.h"
#include "app/FilterDateEdit.h"
#include "app/PayRegisterPage.h"
#include "app/ShutdownSignals.h"
#include "app/TfrmMain.h"
#include "data/TmdData.h"
#include "dialogs/ReferenceNameDialog.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/AuditEntriesModel.h"
#include "dialogs/TfrmHistory.h"
#include "dialogs/TfrmReferences.h"
#include "dialogs/TfrmStudentData.h"
#include "grid/TfrmEditTableProperties.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbErrorReport.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <csignal>
#include <memory>

namespace {

// The seed statements are separated by lines holding only ^, as TestDb::exec takes them. The
// filter tests depend on these rows. Faculty 2 holds Абрамов and Чернова. Country 1 holds Яковлев
// and Чернова. Чернова has no course. Only Яковлев (ID 1) has a payment. The generator stands at
// 3, so the next student added gets ID 4.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (2, 'Китай')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Наличные')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (1, 'Яковлев', 'Анна', 1, 1, 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (2, 'Абрамов', 'Борис', 2, 2, 2)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (3, 'Чернова', 'Вера', 2, 1, NULL)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (1, '2024-09-01', 100, 20, 90, 1)
^
SET GENERATOR GEN_TBL_STUDENTS_ID TO 3
)";

// Reads FAMILY_STUDENT row by row through value(r, field) without moving the current row, so the
// list follows the dataset's order and the current student stays put.
QStringList surnames(TmdData* md)
{
    QStringList out;
    Dataset* s = md->SQLStudents;
    for (int r = 0; r < s->recordCount(); ++r)
        out << s->value(r, s->fieldIndex("FAMILY_STUDENT")).toString();
    return out;
}

} // namespace

// Each private slot is one test. The helpers reach the running window and its data module through
// the fixture, which init replaces before every test.
class TstMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Owns the running windows. It is always reset before m_db, so the windows let go of the
    // database file before the test database is removed.
    std::unique_ptr<AppFixture> m_app;

    // md() and w() go through m_app without a check. A test that resets m_app must call start()
    // again before it uses either of them.
    TmdData* md() const { return m_app->md(); }
    TfrmMain* w() const { return m_app->main; }

    // comp is the computer name handed to the windows. Grid layouts are stored per computer name,
    // and computerNameIsCutTo50 passes 60 characters here.
    void start(const QString& comp = QStringLiteral("PC-TEST"))
    {
        m_app = std::make_unique<AppFixture>(m_db->dir(), comp);
        m_app->show();
    }

    // Stores a filter setting in the database (read before the parameters file) and starts.
    void storeFilterAndStart(const QString& name, const QString& value)
    {
        // UPDATE OR INSERT replaces a value already stored under FilterMain and the same name
        // rather than adding a second row. The row is written before start() so the window finds
        // it while it starts up.
        m_db->exec(QStringLiteral("UPDATE OR INSERT INTO TBL_PROG_PARAMS VALUES ('FilterMain', "
                                  "'%1', '%2')")
                       .arg(name, value));
        start();
    }

  private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Прием оплат")); }
    // Clearing the answers first keeps an answer left by a failed earlier test out of this one.
    // The seed goes in before start(), so the window opens on the three students.
    void init()
    {
        MessageBoxes::clearAnswers();
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        start();
    }
    // The windows go before the database. The last check fails a test whose queued answer was
    // never taken by a box.
    void cleanup()
    {
        m_app.reset();
        m_db.reset();
        QVERIFY(!MessageBoxes::hasPendingAnswers());
    }

    // Checks the page order, the two grids' columns and that the data panel shows the first
    // student, Яковлев.
    void startsConnectedWithItsPages()
    {
        QVERIFY(w()->isConnected());
        QCOMPARE(w()->windowTitle(), QStringLiteral("Оплата студентов"));
        QCOMPARE(w()->objectName(), QStringLiteral("frmMain"));
        // The payments register stands right after the students.
        QCOMPARE(w()->pcMain->count(), 4);
        QCOMPARE(w()->pcMain->tabText(0), QStringLiteral("Студенты"));
        QCOMPARE(w()->pcMain->tabText(1), QStringLiteral("Реестр оплат"));
        QCOMPARE(w()->pcMain->tabText(2), QStringLiteral("Отчеты"));
        QCOMPARE(w()->pcMain->tabText(3), QStringLiteral("Настройка"));
        QCOMPARE(w()->pcMain->currentIndex(), 0);
        QCOMPARE(w()->ActAddStudent->text(), QStringLiteral("Добавить студента"));
        QCOMPARE(w()->ActPrint->text(), QStringLiteral("Печать списка"));
        QCOMPARE(md()->SQLStudents->recordCount(), 3);
        QCOMPARE(md()->SQLStudents->currentRow(), 0);
        QCOMPARE(md()->SQLPays->recordCount(), 1);
        // DBGridEh1 is the payments grid. It keeps its five design columns, which
        // gridLayoutComesBackPerComputer checks as well.
        QCOMPARE(w()->DBGridEh1->columnCount(), 5);
        QCOMPARE(w()->DBGridEh1->column(1)->titleCaption(), QStringLiteral("Оплата|обучения"));
        // The data panel shows the current student.
        QCOMPARE(w()->findChild<DbEdit*>("edtFamilyStudent")->text(), QStringLiteral("Яковлев"));
    }

    // What an editor or a list meets on its own is said in the same words as the commands'.
    void editorFailuresAreInWords()
    {
        // The placeholder text only gives the variable a value. The check that code() is not zero
        // proves the delete really failed: student 1 still has a payment, which the foreign key
        // FK_TBL_PAYS_STUDENT protects.
        DbError engine(QStringLiteral("no failure"));
        try {
            SqlStatement st;
            st.setDatabase(md()->DB);
            st.setTransaction(md()->Tr);
            st.setSql("delete from tbl_students where id = 1");
            st.execQuery();
        } catch (const DbError& e) {
            engine = e;
        }
        QVERIFY(engine.code() != 0);
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        // findChild with no name returns the first DbEdit. The test needs any editor as the widget
        // the report belongs to.
        DbErrorReport::report(w()->findChild<DbEdit*>(), engine);
        QTRY_VERIFY(!MessageBoxes::hasPendingAnswers());
        MessageBoxRequest shown = MessageBoxes::lastRequest();
        QVERIFY2(shown.text.contains("оплат"), qPrintable(shown.text));
        QVERIFY(shown.details.contains("FK_TBL_PAYS_STUDENT"));

        // The grid's own delete of the same student.
        QVERIFY(md()->SQLStudents->locate("ID", 1));
        // The answers are taken in the order the boxes appear: Yes for the delete question, then
        // Ok for the error box.
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        QTest::keyClick(w()->DBGridStudents->view(), Qt::Key_Delete, Qt::ControlModifier);
        QTRY_VERIFY(!MessageBoxes::hasPendingAnswers());
        shown = MessageBoxes::lastRequest();
        QVERIFY2(shown.text.contains("оплат"), qPrintable(shown.text));
        QVERIFY(shown.details.contains("FK_TBL_PAYS_STUDENT"));
    }

    // The window is shut before the update and started again afterwards, so the student list is
    // read with student 1's contract start and yearly sum.
    void balanceAndReceiptOnThePaymentsPage()
    {
        m_app.reset();
        m_db->exec("update tbl_students set dogovor_from = '2023-09-01', sum_by_year = 1000 "
                   "where id = 1");
        start();
        QVERIFY(md()->SQLStudents->locate("ID", 1));
        // syncWithMaster is called after each locate so that the payments, and with them the
        // balance line, follow the student just located before the label is read.
        md()->SQLPays->syncWithMaster();
        const QString line = w()->lblBalance->text();
        QVERIFY2(line.contains("Начислено") && line.contains("долг"), qPrintable(line));
        // A student without a contract term has no balance, not a zero one.
        QVERIFY(md()->SQLStudents->locate("ID", 2));
        md()->SQLPays->syncWithMaster();
        // Student 2 has no contract start date, so the line shows the dash rather than a zero
        // balance.
        QVERIFY2(w()->lblBalance->text().contains("—"), qPrintable(w()->lblBalance->text()));

        QVERIFY(w()->ToolBar2->actions().contains(w()->ActPrintReceipt));
        QVERIFY(md()->SQLStudents->locate("ID", 1));
        md()->SQLPays->syncWithMaster();
        QString shown;
        // The receipt dialog is recognised by its objectName, frmReceipt, which the handler copies
        // out before the dialog closes.
        onNextModal([&](QWidget* dlg) { shown = dlg->objectName(); });
        w()->ActPrintReceipt->trigger();
        QCOMPARE(shown, QStringLiteral("frmReceipt"));
    }

    // The register's commands reach the student page: the payment dialog on the register's
    // payment, the student shown even when the student filter hid them, the list read again
    // after a save.
    void payRegisterReachesTheStudentPage()
    {
        // The payments register is a page of pcMain, reached as the window's tsPayRegister member.
        PayRegisterPage* reg = w()->tsPayRegister;
        QVERIFY(reg);
        // The date range covers the year of the only payment (2024-09-01). QTRY_COMPARE keeps
        // running the event loop until the register has read that row.
        reg->edtPayDateFrom->setDate(QDate(2024, 1, 1));
        reg->edtPayDateTo->setDate(QDate(2024, 12, 31));
        QTRY_COMPARE(reg->SQLPayRegister->recordCount(), 1);
        // The student filter shows only Абрамов; the payment is Яковлев's.
        w()->edtFilterFaculties->setKey(2);
        emit w()->edtFilterFaculties->closeUp();
        w()->pcMain->setCurrentWidget(reg);
        // The register's edit must open the fixture's own payment dialog. The value set inside it
        // must show in the register after the save, here 250.
        onNextModal([this](QWidget* dlg) {
            QCOMPARE(dlg, static_cast<QWidget*>(m_app->pay));
            md()->SQLPays->setValue("STUDY_PAY", 250);
            static_cast<QDialog*>(dlg)->accept();
        });
        // After the edit, the current student is 1, the filtered-out owner, and the register stays
        // the page in front.
        reg->ActPayRegEdit->trigger();
        QCOMPARE(md()->SQLStudents->asInteger("ID"), 1);
        QCOMPARE(w()->pcMain->currentWidget(), static_cast<QWidget*>(reg));
        QTRY_COMPARE(reg->SQLPayRegister->asString("STUDY_PAY").toDouble(), 250.0);

        // Locating student 2 first makes ActGoToStudent move the list back to student 1 and bring
        // the students page (index 0) to the front.
        QVERIFY(md()->SQLStudents->locate("ID", 2));
        reg->ActGoToStudent->trigger();
        QCOMPARE(w()->pcMain->currentIndex(), 0);
        QCOMPARE(md()->SQLStudents->asInteger("ID"), 1);
        // A payment changed on the student page shows when the register is shown again.
        onNextModal([this](QWidget* dlg) {
            md()->SQLPays->setValue("STUDY_PAY", 300);
            static_cast<QDialog*>(dlg)->accept();
        });
        // The edit is made from the student page. The register shows 300 only once it is brought
        // to the front again, so the page switch must come before the check.
        w()->ActEditPay->trigger();
        w()->pcMain->setCurrentWidget(reg);
        QTRY_COMPARE(reg->SQLPayRegister->asString("STUDY_PAY").toDouble(), 300.0);

        // The debtors and the receipt are on the register's tool bar.
        auto* bar = reg->findChild<QToolBar*>("ToolBarPayRegister");
        QVERIFY(bar && bar->actions().contains(w()->ActDebtors) &&
                bar->actions().contains(w()->ActPrintReceipt));
        QString shown;
        onNextModal([&](QWidget* dlg) { shown = dlg->objectName(); });
        w()->ActDebtors->trigger();
        QCOMPARE(shown, QStringLiteral("frmDebtors"));
    }

    // A hint that is one identifier-like word is taken for a leaked object name. For example
    // "ActAddStudent" matches, while Russian hints never match because Cyrillic lies outside the
    // pattern. An empty hint does not match either, since the pattern needs at least one
    // character.
    void noHintShowsAnInternalName()
    {
        w()->show();
        // Showing the window and waiting 50 ms gives the event loop time before the hints of every
        // child widget and action are read.
        QTest::qWait(50);
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        QStringList bad;
        for (QWidget* wd : w()->findChildren<QWidget*>()) {
            const QString tip = wd->toolTip();
            if (identifier.match(tip).hasMatch())
                bad << wd->objectName() + QStringLiteral(": ") + tip;
        }
        for (QAction* a : w()->findChildren<QAction*>()) {
            if (identifier.match(a->toolTip()).hasMatch())
                bad << a->objectName() + QStringLiteral(": ") + a->toolTip();
        }
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral(", "))));
    }

    // AppWindows shows its error box from its constructor and does not return until the box is
    // gone. The single-shot timer therefore fires inside the box's own event loop, records that a
    // modal widget was up, and raises SIGTERM. The elapsed-time check proves the start ended on
    // the signal rather than on some long wait.
    void shutdownDuringTheStartUpErrorBoxEndsTheStart()
    {
        // No database in the folder: the start-up shows its error box and waits for OK.
        QTemporaryDir empty;
        ShutdownSignals shutdown;
        bool boxWasUp = false;
        QTimer::singleShot(300, [&boxWasUp] {
            boxWasUp = QApplication::activeModalWidget() != nullptr;
            ::raise(SIGTERM);
        });
        QElapsedTimer clock;
        clock.start();
        AppWindows windows(empty.path(), QStringLiteral("PC-TEST"), &shutdown);
        QVERIFY(boxWasUp);
        QVERIFY(windows.shutDownWhileStarting());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!windows.main()->isConnected());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Each row names a grid, a key, and what the key must open: a dialog by its objectName, or the
    // delete question. adds decides whether the dataset must be in Insert state or in Edit state
    // while the dialog is open. The payments grid has no Enter row.
    void listCommandsFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opens"); // the dialog, or "question" for the delete question
        QTest::addColumn<bool>("adds");
        QTest::newRow("students: Insert")
            << "DBGridStudents" << int(Qt::Key_Insert) << "frmStudentData" << true;
        QTest::newRow("students: F2")
            << "DBGridStudents" << int(Qt::Key_F2) << "frmStudentData" << false;
        QTest::newRow("students: Enter")
            << "DBGridStudents" << int(Qt::Key_Return) << "frmStudentData" << false;
        QTest::newRow("students: Delete")
            << "DBGridStudents" << int(Qt::Key_Delete) << "question" << false;
        QTest::newRow("payments: Insert")
            << "DBGridEh1" << int(Qt::Key_Insert) << "frmEditPay" << true;
        QTest::newRow("payments: F2") << "DBGridEh1" << int(Qt::Key_F2) << "frmEditPay" << false;
        QTest::newRow("payments: Delete")
            << "DBGridEh1" << int(Qt::Key_Delete) << "question" << false;
    }
    void listCommandsFromTheKeyboard()
    {
        QFETCH(QString, grid);
        QFETCH(int, key);
        QFETCH(QString, opens);
        QFETCH(bool, adds);
        w()->show();
        QApplication::setActiveWindow(w());
        auto* g = w()->findChild<DataGrid*>(grid);
        // The payments are on their page of the data panel.
        w()->pcStudentData->setCurrentIndex(1);
        g->view()->setFocus();
        QTRY_VERIFY(g->view()->hasFocus());
        // The box count is taken before the key press, so the question case can check that exactly
        // one box was asked.
        const int asked = MessageBoxes::requestCount();
        QString seen;
        Dataset::State state = Dataset::State::Browse;
        // The dataset is picked by grid name, so the handler can read that dataset's state while
        // its dialog is open.
        Dataset* ds = grid == QLatin1String("DBGridEh1") ? md()->SQLPays : md()->SQLStudents;
        if (opens == QLatin1String("question")) {
            // Answering No to the delete question leaves the row, so the final check finds the
            // dataset still browsing.
            MessageBoxes::setNextAnswer(QMessageBox::No);
        } else {
            // The state is read while the dialog is up. Rejecting the dialog must then take the
            // dataset back to Browse, which the last line checks for every row.
            onNextModal([&](QWidget* dlg) {
                seen = dlg->objectName();
                state = ds->state();
                static_cast<QDialog*>(dlg)->reject();
            });
        }
        QTest::keyClick(g->view(), Qt::Key(key));
        if (opens == QLatin1String("question")) {
            QCOMPARE(MessageBoxes::requestCount(), asked + 1);
            QCOMPARE(MessageBoxes::lastRequest().caption, QStringLiteral("Подтверждение"));
        } else {
            QCOMPARE(seen, opens);
            QCOMPARE(state, adds ? Dataset::State::Insert : Dataset::State::Edit);
        }
        QCOMPARE(ds->state(), Dataset::State::Browse);
    }

    // Each button on the settings page must carry its caption and be enabled. The About button
    // must then open the frmAbout dialog with the title О программе.
    void settingsPageButtons()
    {
        const QList<QPair<QPushButton*, QString>> buttons{
            {w()->sBitBtn1, "Обновить программу"},  {w()->btnReferences, "Справочники"},
            {w()->btnBackup, "Резервная копия"},    {w()->btnUsers, "Пользователи"},
            {w()->btnAuditLog, "Журнал изменений"}, {w()->btnAbout, "О программе"}};
        for (const auto& [button, caption] : buttons) {
            QCOMPARE(button->text(), caption);
            QVERIFY(button->isEnabled());
        }
        QString about;
        onNextModal([&about](QWidget* dlg) {
            about = dlg->objectName() + '|' + dlg->windowTitle();
            static_cast<QDialog*>(dlg)->reject();
        });
        w()->btnAbout->click();
        QCOMPARE(about, QStringLiteral("frmAbout|О программе"));
    }

    // Two rounds of closing and starting again. After each close the backups folder must hold
    // exactly one file, named for today, so the second close of the same day adds no second copy.
    void closeMakesTheDayBackupOnce()
    {
        const QDir backups(QDir(m_db->dir()).filePath(QStringLiteral("backups")));
        // The file name carries today's date in ISO form, year-month-day, between Selvora- and
        // .fbk.
        const QString today =
            QStringLiteral("Selvora-%1.fbk").arg(QDate::currentDate().toString(Qt::ISODate));
        for (int run = 0; run < 2; ++run) {
            QVERIFY(m_app->close());
            m_app.reset();
            // The lists are compared whole, so an extra file or a differently named one fails the
            // test.
            QCOMPARE(backups.entryList(QDir::Files), QStringList{today});
            start();
        }
        QVERIFY(QFileInfo(backups.filePath(today)).size() > 0);
    }

    // The add command of the reference lists opens its own modal name dialog. The single-shot
    // timer is queued before the trigger so that it runs inside that nested loop, types the new
    // faculty and accepts it. After that the reference lists dialog is accepted.
    void facultyAddedInTheReferenceListsIsOfferedAtOnce()
    {
        onNextModal([](QWidget* dlg) {
            auto* refs = qobject_cast<TfrmReferences*>(dlg);
            QVERIFY(refs);
            QTimer::singleShot(0, [] {
                auto* name = qobject_cast<ReferenceNameDialog*>(QApplication::activeModalWidget());
                QVERIFY(name);
                name->editor()->setText(QStringLiteral("Биологический"));
                name->accept();
            });
            refs->ActRefAdd->trigger();
            refs->accept();
        });
        w()->btnReferences->click();
        QStringList offered;
        for (int i = 0; i < w()->edtFilterFaculties->count(); ++i)
            offered << w()->edtFilterFaculties->itemText(i);
        QVERIFY2(offered.contains(QStringLiteral("Биологический")), qPrintable(offered.join(',')));
        // The data panel's lookup offers it too, and the filter kept its choice.
        QVERIFY(md()->SQLFaculty->locate("NAME_FACULTY", QStringLiteral("Биологический")));
        // Key 0 is the faculty filter's no-choice value, which lists every student (see
        // storedFilterKeyMissingFromItsList). Reloading the faculty list must not change that
        // choice.
        QCOMPARE(w()->edtFilterFaculties->key().toInt(), 0);
    }

    // Exactly ten editors sit on the data panel, and each must be bound to DataStudents and to a
    // field that SQLStudents really has.
    void everyEditorShowsAFieldItsListHas()
    {
        // A field or list named wrong would show nothing, silently.
        const QList<DbEdit*> edits = w()->sPanel2->findChildren<DbEdit*>();
        QCOMPARE(edits.size(), 10);
        for (DbEdit* e : edits) {
            QCOMPARE(e->dataSource(), md()->DataStudents);
            QVERIFY2(md()->SQLStudents->fieldIndex(e->dataField()) >= 0,
                     qPrintable(e->objectName()));
        }
        // Every lookup combo's key and list fields must exist in its list dataset. Only the combos
        // that also have a data source are checked against the students' fields.
        for (DbLookupCombo* c : w()->pcMain->findChildren<DbLookupCombo*>()) {
            Dataset* list = c->listSource()->dataset();
            QVERIFY2(list->fieldIndex(c->keyField()) >= 0, qPrintable(c->objectName()));
            QVERIFY2(list->fieldIndex(c->listField()) >= 0, qPrintable(c->objectName()));
            if (c->dataSource()) {
                QCOMPARE(c->dataSource(), md()->DataStudents);
                QVERIFY2(md()->SQLStudents->fieldIndex(c->dataField()) >= 0,
                         qPrintable(c->objectName()));
            }
        }
        // The data panel follows the current student.
        md()->SQLStudents->setCurrentRow(1);
        QCOMPARE(w()->findChild<DbEdit*>("edtFamilyStudent")->text(), QStringLiteral("Абрамов"));
    }

    // With WA_DeleteOnClose the window is deleted after close through Qt's deferred deletion, so
    // QTRY waits for main() to become null. The data module stays connected until the AppWindows
    // object leaves the inner scope.
    void windowsCloseBeforeTheirDataModule()
    {
        // As the program runs: the main window deletes itself on close, the data module goes
        // last and lets go of the database.
        m_app.reset();
        {
            AppWindows windows(m_db->dir());
            windows.main()->setAttribute(Qt::WA_DeleteOnClose);
            windows.main()->show();
            QVERIFY(windows.main()->close());
            QTRY_VERIFY(!windows.main());
            QVERIFY(windows.data()->DB->connected());
        }
        // The file is free again: another run opens it.
        start();
        QVERIFY(w()->isConnected());
    }

    // The grid is changed and the window closed through the fixture, then two passes run a bare
    // TfrmMain on its own data module. Both passes must find the stored layout, so reading it and
    // closing again must leave it as it was.
    void layoutKeptWithoutPropertiesEditor()
    {
        DataGrid* g = w()->DBGridStudents;
        g->column(0)->setWidth(140);
        g->column(1)->setVisible(false);
        QVERIFY(m_app->close());
        m_app.reset();
        // The main window alone: no properties editor sets its grid up or saves the layout.
        for (int pass = 0; pass < 2; ++pass) {
            TmdData data(m_db->dir());
            TfrmMain main(&data, QStringLiteral("PC-TEST"));
            main.resize(1200, 800);
            main.show();
            QCoreApplication::processEvents();
            QVERIFY(main.findChildren<TfrmEditTableProperties*>().isEmpty());
            QCOMPARE(main.DBGridStudents->column(0)->width(), 140);
            QVERIFY(!main.DBGridStudents->column(1)->isVisible());
            QVERIFY(main.close());
            QCoreApplication::processEvents();
        }
        start();
        QCOMPARE(w()->DBGridStudents->column(0)->width(), 140);
        QVERIFY(!w()->DBGridStudents->column(1)->isVisible());
    }

    // A 60-character computer name comes back as its first 50 characters, in both the window and
    // the data module.
    void computerNameIsCutTo50()
    {
        m_app.reset();
        start(QString(60, 'x'));
        QCOMPARE(w()->compName(), QString(50, 'x'));
        QCOMPARE(md()->compName(), QString(50, 'x'));
    }

    // With the database file removed, the start shows a critical box naming Selvora.FDB, answered
    // by the queued Ok. The window comes up unconnected with its commands disabled, and it can
    // still be closed.
    void missingDatabaseShowsTheErrorAndStaysClosable()
    {
        m_app.reset();
        QFile::remove(m_db->path());
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        start();
        QVERIFY(!w()->isConnected());
        QVERIFY2(MessageBoxes::lastRequest().text.contains("Selvora.FDB") &&
                     MessageBoxes::lastRequest().text.contains("не найден"),
                 qPrintable(MessageBoxes::lastRequest().text));
        QCOMPARE(MessageBoxes::lastRequest().icon, QMessageBox::Critical);
        QVERIFY(!w()->ActAddStudent->isEnabled());
        QVERIFY(m_app->close());
    }

    // closeUp reopens the list even when the key has not changed, and moves back to row 0 from row
    // 2. Then faculty 2 gives Абрамов and Чернова. Adding country 1 leaves only Чернова, since
    // Абрамов is from country 2. sSpeedButton2 clears the faculty filter, which brings back
    // Яковлев under country 1. sSpeedButton3 clears the country filter as well, which lists all
    // three.
    void lookupCloseUpRequeriesEvenUnchanged()
    {
        md()->SQLStudents->setCurrentRow(2);
        QSignalSpy opens(md()->SQLStudents, &Dataset::afterOpen);
        emit w()->edtFilterFaculties->closeUp();
        QCOMPARE(opens.count(), 1);
        QCOMPARE(md()->SQLStudents->currentRow(), 0);
        w()->edtFilterFaculties->setKey(2);
        emit w()->edtFilterFaculties->closeUp();
        QCOMPARE(surnames(md()), (QStringList{"Абрамов", "Чернова"}));
        w()->edtFilterCountries->setKey(1);
        emit w()->edtFilterCountries->closeUp();
        QCOMPARE(surnames(md()), (QStringList{"Чернова"}));
        w()->sSpeedButton2->click();
        QCOMPARE(w()->edtFilterFaculties->key().toInt(), 0);
        QCOMPARE(surnames(md()), (QStringList{"Яковлев", "Чернова"}));
        w()->sSpeedButton3->click();
        QCOMPARE(surnames(md()).size(), 3);
    }

    // Course 2 is Абрамов's alone. A null key picks the empty row, which lists the students with
    // no course: here Чернова, whose NUM_KURS is NULL. The reset button sets the key to -1, the
    // course filter's no-choice value, which lists all three again.
    void courseFilterIncludingTheEmptyRow()
    {
        w()->edtFilterCourses->setKey(2);
        emit w()->edtFilterCourses->closeUp();
        QCOMPARE(surnames(md()), (QStringList{"Абрамов"}));
        // The empty row lists the students without a year of study.
        w()->edtFilterCourses->setKey(QVariant());
        emit w()->edtFilterCourses->closeUp();
        QCOMPARE(surnames(md()), (QStringList{"Чернова"}));
        w()->sSpeedButton1->click();
        QCOMPARE(w()->edtFilterCourses->key().toInt(), -1);
        QCOMPARE(surnames(md()).size(), 3);
    }

    // Typing must not reopen the list at once. One reopen must follow within 3 s, and waiting 700
    // ms more must bring no second one. All three surnames contain ов.
    void nameSearchIsDebounced()
    {
        QSignalSpy opens(md()->SQLStudents, &Dataset::afterOpen);
        w()->edtFindName->setFocus();
        typeText(w()->edtFindName, QStringLiteral("ов"));
        QCOMPARE(opens.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(opens.count(), 1, 3000);
        QTest::qWait(700);
        QCOMPARE(opens.count(), 1);
        QCOMPARE(surnames(md()), (QStringList{"Яковлев", "Абрамов", "Чернова"}));
        // Typing А after ов and pressing Return reopens at once. Only Чернова contains ова when
        // case is ignored, and the later wait proves that no delayed reopen from the timer
        // follows.
        typeText(w()->edtFindName, QStringLiteral("А"));
        QTest::keyClick(w()->edtFindName, Qt::Key_Return);
        QCOMPARE(opens.count(), 2); // at once, and the timer is off
        QCOMPARE(surnames(md()), (QStringList{"Чернова"}));
        QTest::qWait(700);
        QCOMPARE(opens.count(), 2);
        // Escape clears the box and reads the list once.
        QTest::keyClick(w()->edtFindName, Qt::Key_Escape);
        QCOMPARE(w()->edtFindName->text(), QString());
        QCOMPARE(opens.count(), 3);
        QTest::qWait(700);
        QCOMPARE(opens.count(), 3);
        QCOMPARE(surnames(md()).size(), 3);
    }

    // The new student gets ID 4, following the generator seeded at 3. After the save, its faculty
    // name is looked up from FACULTY_ID 2 as Химический. A rejected second add leaves four rows
    // and the dataset browsing.
    void addStudentOkAndCancel()
    {
        onNextModal([this](QWidget* dlg) {
            QCOMPARE(dlg, static_cast<QWidget*>(m_app->card));
            md()->SQLStudents->setValue("FAMILY_STUDENT", "Новиков");
            md()->SQLStudents->setValue("NAME_STUDENT", "Аркадий");
            md()->SQLStudents->setValue("FACULTY_ID", 2);
            static_cast<QDialog*>(dlg)->accept();
        });
        w()->ActAddStudent->trigger();
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Browse);
        QCOMPARE(md()->SQLStudents->asInteger("ID"), 4);
        QCOMPARE(md()->SQLStudents->asString("NAME_FACULTY"), QStringLiteral("Химический"));
        onNextModal([](QWidget* dlg) { static_cast<QDialog*>(dlg)->reject(); });
        w()->ActAddStudent->trigger();
        QCOMPARE(md()->SQLStudents->recordCount(), 4);
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Browse);
    }

    // Course 1 shows only Яковлев. The added student has no course, so the reread does not find
    // it, yet its faculty and country names must still come from IDs 1 and 2.
    void savedStudentOutsideTheFilterKeepsItsNames()
    {
        w()->edtFilterCourses->setKey(1);
        emit w()->edtFilterCourses->closeUp();
        onNextModal([this](QWidget* dlg) {
            md()->SQLStudents->setValue("FAMILY_STUDENT", "Петров");
            md()->SQLStudents->setValue("FACULTY_ID", 1);
            md()->SQLStudents->setValue("COUNTRY_ID", 2);
            static_cast<QDialog*>(dlg)->accept();
        });
        w()->ActAddStudent->trigger();
        QVERIFY(!md()->SQLStudents->lastRefreshFound());
        QCOMPARE(md()->SQLStudents->asString("NAME_FACULTY"), QStringLiteral("Физический"));
        QCOMPARE(md()->SQLStudents->asString("NAME_COUNTRY"), QStringLiteral("Китай"));
    }

    // The added check constraint makes the surname Плохой fail on save. The handler queues Ok for
    // the error box before accepting. The dialog must stay visible with the row still in Edit and
    // the typed surname kept.
    void failedSaveKeepsTheDialogOpenWithTheTypedRow()
    {
        m_db->exec(
            "ALTER TABLE TBL_STUDENTS ADD CONSTRAINT CHK_NAME CHECK (FAMILY_STUDENT <> 'Плохой')");
        bool stayedOpen = false;
        onNextModal([&](QWidget* dlg) {
            md()->SQLStudents->setValue("FAMILY_STUDENT", "Плохой");
            MessageBoxes::setNextAnswer(QMessageBox::Ok);
            static_cast<QDialog*>(dlg)->accept();
            stayedOpen = dlg->isVisible();
            QCOMPARE(md()->SQLStudents->state(), Dataset::State::Edit);
            QCOMPARE(md()->SQLStudents->asString("FAMILY_STUDENT"), QStringLiteral("Плохой"));
        });
        w()->ActEditStudent->trigger();
        QVERIFY(stayedOpen);
        // In words, the engine's text behind the details.
        QVERIFY(MessageBoxes::lastRequest().text.contains("не прошли проверку"));
        QVERIFY(MessageBoxes::lastRequest().details.contains("CHK_NAME"));
        // Cancel dropped the change.
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Browse);
        QVERIFY(md()->SQLStudents->asString("FAMILY_STUDENT") != QStringLiteral("Плохой"));

        // A change typed into the data panel waits in its row: the next command on the list
        // tries it again and fails the same way.
        md()->SQLStudents->setValue("FAMILY_STUDENT", "Плохой");
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        w()->ActDelStudent->trigger();
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Edit);
        QCOMPARE(md()->SQLStudents->asString("FAMILY_STUDENT"), QStringLiteral("Плохой"));
        // The failed change is cancelled so that closing in cleanup does not ask about unsaved
        // data.
        md()->SQLStudents->cancel();
    }

    // With faculty 2 chosen, the current student is Абрамов. No keeps both rows; Yes then deletes
    // him, leaving Чернова. Clearing the faculty filter makes Яковлев current, and his one payment
    // blocks the delete, so the box text counts 1 payment.
    void deleteStudentAsks()
    {
        w()->edtFilterFaculties->setKey(2);
        emit w()->edtFilterFaculties->closeUp();
        MessageBoxes::setNextAnswer(QMessageBox::No);
        w()->ActDelStudent->trigger();
        const MessageBoxRequest r = MessageBoxes::lastRequest();
        QCOMPARE(r.text, QStringLiteral("Удалить студента Абрамов?"));
        QCOMPARE(r.caption, QStringLiteral("Подтверждение"));
        QCOMPARE(r.icon, QMessageBox::Question);
        QCOMPARE(r.defaultButton, QMessageBox::No);
        QCOMPARE(md()->SQLStudents->recordCount(), 2);
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        w()->ActDelStudent->trigger();
        QCOMPARE(surnames(md()), (QStringList{"Чернова"}));
        // A student with payments is kept; the database's refusal is shown.
        w()->sSpeedButton2->click();
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        w()->ActDelStudent->trigger();
        // It says how many payments stand in the way.
        QVERIFY2(MessageBoxes::lastRequest().text.startsWith("Студента нельзя удалить: у него 1 "
                                                             "оплата."),
                 qPrintable(MessageBoxes::lastRequest().text));
        QVERIFY(MessageBoxes::lastRequest().details.contains("FOREIGN KEY", Qt::CaseInsensitive));
        QCOMPARE(md()->SQLStudents->recordCount(), 2);
    }

    // The new payment belongs to the current student, 1, and the list grows to two. The derived
    // column STUDY_PAY_RUB reads 600 for STUDY_PAY 300 and KURS_BY_DAY 2.
    void paymentCommands()
    {
        onNextModal([this](QWidget* dlg) {
            QCOMPARE(dlg, static_cast<QWidget*>(m_app->pay));
            md()->SQLPays->setValue("STUDY_PAY", 300);
            md()->SQLPays->setValue("KURS_BY_DAY", 2);
            static_cast<QDialog*>(dlg)->accept();
        });
        w()->ActAddPay->trigger();
        QCOMPARE(md()->SQLPays->recordCount(), 2);
        QCOMPARE(md()->SQLPays->asInteger("STUDENT_ID"), 1);
        QCOMPARE(md()->SQLPays->value("STUDY_PAY_RUB").toDouble(), 600.0);
        const QString date = md()->SQLPays->asString("DATA_PAY");
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        w()->ActDelPay->trigger();
        // The question names the payment by DATA_PAY as the dataset formats it, for example
        // 01.09.2024 for the seeded payment.
        QCOMPARE(MessageBoxes::lastRequest().text,
                 QStringLiteral("Удалить оплату от ") + date + "?");
        QCOMPARE(md()->SQLPays->recordCount(), 1);
        // Double click on a list with payments edits the current one.
        onNextModal([this](QWidget* dlg) {
            QCOMPARE(md()->SQLPays->state(), Dataset::State::Edit);
            static_cast<QDialog*>(dlg)->reject();
        });
        // Double click is emitted as the grid's signal. It must open the edit dialog with the
        // payment in Edit state, and rejecting the dialog takes it back to Browse.
        emit w()->DBGridEh1->dblClick();
        QCOMPARE(md()->SQLPays->state(), Dataset::State::Browse);

        // The student's history tells of the payment added and deleted above, newest first.
        QStringList history;
        // Each history row is its cells joined by |. The newest entry comes first, so row 0 is the
        // deletion above and row 1 the addition.
        onNextModal([&history](QWidget* dlg) {
            auto* window = qobject_cast<TfrmHistory*>(dlg);
            QVERIFY(window);
            QAbstractItemModel* m = window->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
                history << cells.join('|');
            }
            window->reject();
        });
        w()->ActHistory->trigger();
        QVERIFY2(history.size() >= 2, qPrintable(history.join('\n')));
        QVERIFY2(history[0].contains(QStringLiteral("Удаление")) &&
                     history[0].contains(QStringLiteral("Оплата от ") + date),
                 qPrintable(history[0]));
        QVERIFY2(history[1].contains(QStringLiteral("Добавление")), qPrintable(history[1]));
    }

    // A search that matches no one empties both lists. The payment commands and both double clicks
    // then open no dialog, which would otherwise have needed a handler, and both datasets stay
    // browsing.
    void paymentCommandsNeedAStudent()
    {
        w()->edtFindName->setText("нет такого");
        QTest::keyClick(w()->edtFindName, Qt::Key_Return);
        QCOMPARE(md()->SQLStudents->recordCount(), 0);
        QTRY_COMPARE(md()->SQLPays->recordCount(), 0);
        w()->ActAddPay->trigger(); // no dialog opens
        w()->ActEditPay->trigger();
        emit w()->DBGridEh1->dblClick();
        emit w()->DBGridStudents->dblClick();
        QCOMPARE(md()->SQLPays->state(), Dataset::State::Browse);
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Browse);
        // Delete on an empty list asks with nothing after the text and fails as the data layer
        // says.
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        w()->ActDelStudent->trigger();
        QCOMPARE(MessageBoxes::lastRequest().text,
                 QStringLiteral("Cannot perform this operation on an empty dataset"));
        // The toolbar's edit starts a new student on an empty list.
        onNextModal([this](QWidget* dlg) {
            QCOMPARE(md()->SQLStudents->state(), Dataset::State::Insert);
            static_cast<QDialog*>(dlg)->reject();
        });
        w()->ActEditStudent->trigger();
    }

    // A shutdown signal arriving while a record dialog is open: what the dialog holds was never
    // confirmed and is dropped; a change made on the window's own data panel is kept.
    void shutdownCancelsAnOpenRecordDialog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("panelChange");
        QTest::newRow("new student") << "ActAddStudent" << false;
        QTest::newRow("existing student") << "ActEditStudent" << false;
        QTest::newRow("new payment, a panel change pending") << "ActAddPay" << true;
        QTest::newRow("existing payment") << "ActEditPay" << false;
    }

    void shutdownCancelsAnOpenRecordDialog()
    {
        QFETCH(QString, command);
        QFETCH(bool, panelChange);
        ShutdownSignals shutdown;
        // The shutdown signal is wired to closeForShutdown, as the running program has it.
        connect(&shutdown, &ShutdownSignals::requested, w(), &TfrmMain::closeForShutdown);
        if (panelChange)
            md()->SQLStudents->setValue("NAME_STUDENT", "Вероника");
        bool dialogClosed = false;
        onNextModal([&](QWidget* dlg) {
            if (command.endsWith(QLatin1String("Pay"))) {
                md()->SQLPays->setValue("STUDY_PAY", 777);
                md()->SQLPays->setValue("KURS_BY_DAY", 3);
            } else {
                md()->SQLStudents->setValue("FAMILY_STUDENT", "Несохранённый");
            }
            ::raise(SIGTERM);
            dialogClosed = QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000);
        });
        w()->findChild<QAction*>(command)->trigger();
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Browse);
        QCOMPARE(md()->SQLPays->state(), Dataset::State::Browse);

        // A restart reads what reached the database. The surnames are unchanged and the payment is
        // still 100. The name Вероника is kept only when the panel change was made.
        m_app.reset();
        start();
        QStringList names = surnames(md());
        names.sort();
        QCOMPARE(names, (QStringList{"Абрамов", "Чернова", "Яковлев"}));
        QVERIFY(md()->SQLStudents->locate("ID", 1));
        QCOMPARE(md()->SQLStudents->asString("NAME_STUDENT"),
                 panelChange ? QStringLiteral("Вероника") : QStringLiteral("Анна"));
        md()->SQLPays->syncWithMaster();
        QCOMPARE(md()->SQLPays->recordCount(), 1);
        QCOMPARE(md()->SQLPays->value("STUDY_PAY").toDouble(), 100.0);
        QVERIFY(dialogClosed);
    }

    // A shutdown whose saves fail (the database gone, the disk full) still ends: the failures
    // go to the log, no message box waits for a button nobody will press.
    void shutdownWithFailingSavesAsksNothing()
    {
        // The exception and the trigger make every write of a grid layout fail with a disk-full
        // text. The check constraint makes posting the pending name Плохое fail.
        m_db->exec("CREATE EXCEPTION E_FULL 'I/O error: No space left on device'\n^\n"
                   "CREATE TRIGGER TST_FULL FOR TBL_GRID_PARAMS BEFORE INSERT OR UPDATE AS\n"
                   "BEGIN\n  EXCEPTION E_FULL;\nEND\n^\n"
                   "ALTER TABLE TBL_STUDENTS ADD CONSTRAINT CHK_NAME CHECK (NAME_STUDENT <> "
                   "'Плохое')");
        md()->SQLStudents->setValue("NAME_STUDENT", "Плохое");
        const int shown = MessageBoxes::requestCount();
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        // QTest::ignoreMessage also fails the test when the warning never comes, so both failures
        // must reach the log as warnings.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CHK_NAME"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No space left on device"));
        w()->closeForShutdown();
        // An unchanged box count shows that the shutdown asked nothing. The queued Ok was never
        // taken and is cleared so that cleanup passes.
        QCOMPARE(MessageBoxes::requestCount(), shown);
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Browse);
        MessageBoxes::clearAnswers();
    }

    // Student 2 has no payments, so the delete command must ask nothing. The queued No stays
    // unused and is cleared.
    void deletePaymentOnAnEmptyListAsksNothing()
    {
        QVERIFY(md()->SQLStudents->locate("ID", 2));
        md()->SQLPays->syncWithMaster();
        QCOMPARE(md()->SQLPays->recordCount(), 0);
        const int asked = MessageBoxes::requestCount();
        MessageBoxes::setNextAnswer(QMessageBox::No);
        w()->ActDelPay->trigger();
        QCOMPARE(MessageBoxes::requestCount(), asked);
        MessageBoxes::clearAnswers();
        // A student with a payment is still asked about it.
        QVERIFY(md()->SQLStudents->locate("ID", 1));
        MessageBoxes::setNextAnswer(QMessageBox::No);
        w()->ActDelPay->trigger();
        // The date in the question is the seeded 2024-09-01 written day first. No keeps the
        // payment.
        QCOMPARE(MessageBoxes::lastRequest().text, QStringLiteral("Удалить оплату от 01.09.2024?"));
        md()->SQLPays->syncWithMaster();
        QCOMPARE(md()->SQLPays->recordCount(), 1);
    }

    // A stored filter key that is not in its list (a faculty or country deleted since) lists
    // every student instead of none.
    void storedFilterKeyMissingFromItsList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("faculty");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("students");
        QTest::newRow("faculty gone") << "FilterFaculties"
                                      << "9" << 0 << 0 << 3;
        QTest::newRow("country gone") << "FilterCountries"
                                      << "-5" << 0 << 0 << 3;
        QTest::newRow("faculty still there") << "FilterFaculties"
                                             << "2" << 2 << 0 << 2;
        QTest::newRow("country still there") << "FilterCountries"
                                             << "1" << 0 << 1 << 2;
    }

    void storedFilterKeyMissingFromItsList()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(int, faculty);
        QFETCH(int, country);
        QFETCH(int, students);
        // The window is closed before the value is written, so the closing window does not save
        // its own filter over the row the test stores.
        QVERIFY(m_app->close());
        m_app.reset();
        storeFilterAndStart(name, stored);
        QCOMPARE(w()->edtFilterFaculties->key().toInt(), faculty);
        QCOMPARE(w()->edtFilterCountries->key().toInt(), country);
        // A current index of 0 or more means the combo shows one of its entries and not a blank
        // box.
        QVERIFY(w()->edtFilterFaculties->currentIndex() >= 0);
        QVERIFY(w()->edtFilterCountries->currentIndex() >= 0);
        QCOMPARE(md()->SQLStudents->recordCount(), students);
    }

    // Cancel on the unsaved-changes question keeps the window open and the row in Edit, and Cancel
    // is the default button. No then closes it and drops the change, so the surname is Яковлев
    // again.
    void closeQueryAnswers()
    {
        md()->SQLStudents->setValue("FAMILY_STUDENT", "Изменённый");
        MessageBoxes::setNextAnswer(QMessageBox::Cancel);
        QVERIFY(!m_app->close());
        QCOMPARE(MessageBoxes::lastRequest().text,
                 QStringLiteral("Измененные данные не сохранены. Сохранить?"));
        QCOMPARE(MessageBoxes::lastRequest().defaultButton, QMessageBox::Cancel);
        QCOMPARE(md()->SQLStudents->state(), Dataset::State::Edit);
        MessageBoxes::setNextAnswer(QMessageBox::No);
        QVERIFY(m_app->close());
        QCOMPARE(md()->SQLStudents->asString("FAMILY_STUDENT"), QStringLiteral("Яковлев"));
    }

    // With faculty 2 chosen, row 1 is Чернова. The Yes queued before the change answers the
    // question asked at close and saves the new name. After the restart the filter, the current
    // student, the data page and both contract dates must all come back, and the students page
    // stays in front.
    void stateSurvivesARestart()
    {
        w()->edtFilterFaculties->setKey(2);
        emit w()->edtFilterFaculties->closeUp();
        md()->SQLStudents->setCurrentRow(1);
        w()->pcStudentData->setCurrentIndex(2);
        w()->dsDogovorFrom->setDate(QDate(2010, 9, 1));
        w()->dsDogovorTo->setDate(QDate());
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        md()->SQLStudents->setValue("NAME_STUDENT", "Вероника"); // asked and saved at close
        QVERIFY(m_app->close());
        m_app.reset();
        start();
        QCOMPARE(w()->edtFilterFaculties->key().toInt(), 2);
        QCOMPARE(md()->SQLStudents->asString("FAMILY_STUDENT"), QStringLiteral("Чернова"));
        QCOMPARE(md()->SQLStudents->asString("NAME_STUDENT"), QStringLiteral("Вероника"));
        QCOMPARE(w()->pcStudentData->currentIndex(), 2);
        QCOMPARE(w()->pcMain->currentIndex(), 0);
        QCOMPARE(w()->dsDogovorFrom->date(), QDate(2010, 9, 1));
        QVERIFY(!w()->dsDogovorTo->date().isValid());
        // The empty course row is stored and comes back.
        w()->edtFilterCourses->setKey(QVariant());
        emit w()->edtFilterCourses->closeUp();
        QVERIFY(m_app->close());
        m_app.reset();
        start();
        QVERIFY(w()->edtFilterCourses->key().isNull());
        QCOMPARE(surnames(md()), (QStringList{"Чернова"}));
    }

    // All stored settings are removed, from the database and from the parameters file with its
    // .bak copy. Then three invalid values are stored: the impossible date 31.02.2020 falls back
    // to today, country abc falls back to key 0, and page 7 falls back to page 0.
    void defaultsWithoutSettingsAndBadValues()
    {
        QVERIFY(m_app->close());
        m_app.reset();
        m_db->exec("DELETE FROM TBL_PROG_PARAMS");
        QFile::remove(QDir(m_db->dir()).filePath("sel_vora.prm"));
        QFile::remove(QDir(m_db->dir()).filePath("sel_vora.prm.bak"));
        m_db->exec(
            "INSERT INTO TBL_PROG_PARAMS VALUES ('FilterMain', 'DogDateFrom', '31.02.2020')\n^\n"
            "INSERT INTO TBL_PROG_PARAMS VALUES ('FilterMain', 'FilterCountries', 'abc')\n^\n"
            "INSERT INTO TBL_PROG_PARAMS VALUES ('FormParams', 'SelectedPageData', '7')");
        start();
        QCOMPARE(w()->dsDogovorFrom->date(), QDate::currentDate());
        QCOMPARE(w()->dsDogovorTo->date(), QDate::currentDate());
        QCOMPARE(w()->edtFilterCountries->key().toInt(), 0);
        QCOMPARE(w()->edtFilterCourses->key().toInt(), -1);
        QCOMPARE(w()->pcStudentData->currentIndex(), 0);
        QCOMPARE(md()->SQLStudents->currentRow(), 0);
        QCOMPARE(md()->SQLStudents->recordCount(), 3);
    }

    // The student grid has six columns. Its hidden column and 140-pixel width come back for
    // PC-TEST, while PC-OTHER gets the default width of 78 and all columns visible.
    void gridLayoutComesBackPerComputer()
    {
        DataGrid* g = w()->DBGridStudents;
        QCOMPARE(g->columnCount(), 6);
        g->column(1)->setVisible(false);
        g->column(0)->setWidth(140);
        QVERIFY(m_app->close());
        m_app.reset();
        start();
        g = w()->DBGridStudents;
        QCOMPARE(g->columnCount(), 6);
        QVERIFY(!g->column(1)->isVisible());
        QCOMPARE(g->column(0)->width(), 140);
        QCOMPARE(g->column(1)->titleCaption(), QStringLiteral("Имя"));
        // Another computer on the same database keeps its own layout.
        QVERIFY(m_app->close());
        m_app.reset();
        start(QStringLiteral("PC-OTHER"));
        QVERIFY(w()->DBGridStudents->column(1)->isVisible());
        QCOMPARE(w()->DBGridStudents->column(0)->width(), 78);
        // The payment grid keeps its design columns.
        QCOMPARE(w()->DBGridEh1->columnCount(), 5);
    }

    // A stored layout with values the grid cannot show is read bounded, and closing without
    // changing the layout leaves the stored document as it was.
    void hostileStoredLayoutKeptUntilChanged()
    {
        QVERIFY(m_app->close());
        m_app.reset();
        const QString text = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n"
            "<DBGridStudents ДвойнаяВысотаСтроки=\"1\" РазмерШрифта=\"2147483647\">\r\n"
            "  <Column_0>\r\n"
            "    <Наименование_поля>FAMILY_STUDENT</Наименование_поля>\r\n"
            "    <Ширина>-500</Ширина>\r\n"
            "  </Column_0>\r\n"
            "</DBGridStudents>\r\n");
        // The layout row is keyed by computer name and by window and grid name. PC-TEST is the
        // name start() uses by default.
        m_db->exec(
            QStringLiteral("UPDATE OR INSERT INTO TBL_GRID_PARAMS (COMP_NAME, GRID_NAME, GRID_XML) "
                           "VALUES ('PC-TEST', 'TfrmMain_DBGridStudents', '%1')")
                .arg(text));
        start();
        DataGrid* g = w()->DBGridStudents;
        QCOMPARE(g->columnCount(), 1);
        QCOMPARE(g->font().pointSize(), 72);
        QCOMPARE(g->rowHeight(), 84);
        QVERIFY(g->column(0)->width() > 0);
        QCOMPARE(md()->LoadGridXML(w(), g), text);
        QVERIFY(m_app->close());
        m_app.reset();
        start();
        QCOMPARE(md()->LoadGridXML(w(), w()->DBGridStudents), text);
        // A layout the user changes is saved, bounded.
        w()->DBGridStudents->column(0)->setWidth(120);
        QVERIFY(m_app->close());
        m_app.reset();
        start();
        const QString saved = md()->LoadGridXML(w(), w()->DBGridStudents);
        // Once the user changes the width, the saved document holds the bounded font size, 72, and
        // the new width, 120.
        QVERIFY(saved.contains(QStringLiteral("РазмерШрифта=\"72\"")));
        QVERIFY(saved.contains(QStringLiteral("<Ширина>120</Ширина>")));
    }

    // With the database disconnected, saving the layout fails. The critical box is answered Ok,
    // and close still succeeds.
    void failedLayoutSaveStillCloses()
    {
        // The database goes away under the window: the error is shown, the window closes.
        md()->DB->disconnect();
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        QVERIFY(m_app->close());
        QCOMPARE(MessageBoxes::lastRequest().icon, QMessageBox::Critical);
    }

    void printListsTheFilteredStudents()
    {
        w()->edtFilterFaculties->setKey(2);
        emit w()->edtFilterFaculties->closeUp();
        // The print is triggered twice over the faculty-2 list, and the result must still be a
        // single page. QTRY waits because the preview fills in steps after the command returns.
        for (int i = 0; i < 2; ++i)
            w()->ActPrint->trigger();
        QCOMPARE(w()->pcMain->currentWidget()->objectName(), QStringLiteral("tsPays"));
        // The list is read on in steps after the command returns.
        QTRY_VERIFY(!w()->frxPreview1->isWorking());
        QCOMPARE(w()->frxPreview1->pageCount(), 1);
        QStringList texts;
        for (const ReportTextObject& o : w()->frxPreview1->document().pages.first().objects)
            texts << o.text;
        QVERIFY(texts.contains(QStringLiteral("Список отфильтрованных студентов")));
        QVERIFY(texts.contains(QStringLiteral("Абрамов")));
        QVERIFY(!texts.contains(QStringLiteral("Яковлев")));
        // The footer counts the printed rows: faculty 2 has two students.
        QVERIFY(texts.contains(QStringLiteral("Всего студентов: 2")));
        // An empty list still brings the reports page to the front.
        w()->pcMain->setCurrentIndex(0);
        // A search matching no one leaves the list empty. Printing must still bring the reports
        // page, tsPays, to the front.
        w()->edtFindName->setText("нет такого");
        QTest::keyClick(w()->edtFindName, Qt::Key_Return);
        w()->ActPrint->trigger();
        QCOMPARE(w()->pcMain->currentWidget()->objectName(), QStringLiteral("tsPays"));
    }

    // The update server is set to a local port with nothing listening, so the update attempt must
    // end in the no-connection message. The window and its connection must stay as they were, and
    // Selvora.exo must not appear in the folder.
    void updateWithoutServerChangesNothing()
    {
        md()->SaveParam("Update", "Host", "127.0.0.1");
        md()->SaveParam("Update", "Port", "9"); // nothing listens there
        md()->setExecutablePath(QDir(m_db->dir()).filePath("Selvora"));
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        w()->sBitBtn1->click();
        QVERIFY2(MessageBoxes::lastRequest().text.contains("Нет связи с сервером обновлений"),
                 qPrintable(MessageBoxes::lastRequest().text));
        QVERIFY(w()->isVisible());
        QVERIFY(md()->DB->connected());
        QVERIFY(!QFile::exists(QDir(m_db->dir()).filePath("Selvora.exo")));
        QVERIFY(m_app->close());
    }

    // Setting the splitter sizes stores the data panel's width under DataPanelWidth. The toggle
    // narrows the panel to 30 pixels, clears the button text and hides the pages, yet leaves the
    // stored width alone. Toggling again restores exactly that width.
    void dataPanelWidthAndToggle()
    {
        QSplitter* split = w()->studentSplitter;
        split->setSizes({700, 400});
        QCoreApplication::processEvents();
        const int width = w()->sPanel2->width();
        QVERIFY(width > 30);
        QCOMPARE(md()->GetParam("FormParams", "DataPanelWidth", "0").toInt(), width);
        w()->sbVisiblePays->click();
        QCOMPARE(w()->sPanel2->width(), 30);
        QCOMPARE(w()->sbVisiblePays->text(), QString());
        QVERIFY(!w()->pcStudentData->isVisible());
        QCOMPARE(md()->GetParam("FormParams", "DataPanelWidth", "0").toInt(), width);
        w()->sbVisiblePays->click();
        QCOMPARE(w()->sPanel2->width(), width);
        QCOMPARE(w()->sbVisiblePays->text(), QStringLiteral("Скрыть панель данных"));
        QVERIFY(w()->pcStudentData->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot in order, with init and cleanup
// around each test and each data row.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
