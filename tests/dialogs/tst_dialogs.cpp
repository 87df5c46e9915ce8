/*
 * Drives the student card and payment dialogs through their modal loops against a fixture
 * database, checking bindings, captions, layout, tab order, how each way of closing ends, and the
 * rules that keep a dialog open. One TestDb, one data module and one instance of each dialog are
 * built in initTestCase and shared by every test. Before each test, init puts the student cursor
 * on ID 1, resyncs the payments and routes DbErrorReport messages into m_reports; cleanup cancels
 * both datasets and fails on any report left over. Each test sets a dataset to edit or insert,
 * then runs a dialog with execWith and a lambda that types or clicks while it is shown and records
 * what it saw in a Seen. The dialogs never post or cancel, so each test does that itself once the
 * loop returns.
 */
#include "DialogDriver.h"
#include "TestDb.h"
#include "data/TmdData.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/TfrmStudentData.h"
#include "platform/core/DataSource.h"
#include "platform/core/Dataset.h"
#include "platform/core/FieldType.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DbAttachedLabel.h"
#include "platform/widgets/DbCalcEdit.h"
#include "platform/widgets/DbCharsetValidator.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbErrorReport.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/DbText.h"
#include "platform/widgets/MessageBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

using DialogDriver::execWith;
using DialogDriver::pressKey;
using DialogDriver::typeText;

namespace {

// Rows loaded once in initTestCase. Student 1 has full data and the one payment: 100 tuition, 20
// housing, rate 90.5. Student 2 has no dates and points at faculty 99, which no row defines, for
// the unknown-faculty test. The generator is set to 2, so students appended later get keys after
// the fixture ones.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Наличные')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (2, 'Банковский перевод')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, SEC_NAME_STUDENT, BIRTH_DATE, DATA_DOGOVOR, NUM_DOGOVOR, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (1, 'Яковлева', 'Анна', 'Петровна', '2001-03-04', '2020-08-01', 'Д-1', 1, 1, 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (2, 'Абрамов', 'Борис', 99, 1, 2)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (1, '2024-09-01', 100, 20, 90.5, 1)
^
SET GENERATOR GEN_TBL_STUDENTS_ID TO 2
)";

// What a test saw while a dialog was up.
struct Seen
{
    QString focus;
    // Focus names in the order met: the first focus, then one entry after each Tab.
    QStringList focusOrder;
    // Texts keyed by an editor name or by a label the test picks, read back after the dialog
    // closes.
    QMap<QString, QString> texts;
    // -1 means the list size was never recorded.
    int listCount = -1;
    bool listOpen = false;
};

// 5 pixels left of the editor, or as close as the form's left edge allows, never cut.
void checkLabelPlace(QLabel* label, const QRect& editor)
{
    // Geometry is in the dialog's coordinates, the same ones the editor rectangle uses.
    const QRect l = label->geometry();
    // The label may touch the form's left edge but never start left of it; the failure message
    // names the label.
    QVERIFY2(l.left() >= 0, qPrintable(label->text()));
    QVERIFY(l.right() < editor.left());
    // The exact 5-pixel gap is required only when the label is not pushed against the left edge.
    // For an editor at x=100, right() is inclusive, so the label must end at 94: 94+1+5 = 100.
    if (l.left() > 0)
        QCOMPARE(l.right() + 1 + 5, editor.left());
    // A label exactly as wide as its size hint shows its whole text.
    QCOMPARE(l.width(), label->sizeHint().width());
}

// Used inside execWith lambdas, where the modal dialog holds the application focus.
QString nameOfFocus()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

} // namespace

// QTest runs the private slots in declaration order and wraps each one in init and cleanup. The
// members keep the database, the data module and both dialogs alive for the whole run, so one
// test's posted changes are what the next test sees.
class TstDialogs : public QObject
{
    Q_OBJECT

    // Types the tuition, housing and rate into the open payment dialog, each replacing what the
    // editor held; an empty text clears it.
    void typeSums(const QString& study, const QString& live, const QString& rate)
    {
        // The editors in the order the clerk fills them: tuition, housing, rate.
        const QList<QPair<DbCalcEdit*, QString>> typing{
            {m_pay->edtSumma, study}, {m_pay->sDBCalcEdit1, live}, {m_pay->sDBCalcEdit2, rate}};
        for (const auto& [editor, text] : typing) {
            // Focusing and then selecting all makes the typed text replace the stored value
            // instead of being added to it.
            editor->setFocus(Qt::TabFocusReason);
            editor->selectAll();
            // Delete on a full selection empties the editor, so the three "no sum" and "no rate"
            // cases begin from blank editors.
            if (text.isEmpty())
                pressKey(nullptr, Qt::Key_Delete);
            else
                typeText(nullptr, text);
        }
    }

  private slots:
    // QtTest calls initTestCase once before the first test, init and cleanup around each test, and
    // cleanupTestCase after the last.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Each *_data slot builds the table of rows that the slot of the same name fetches with
    // QFETCH.
    void controlsAreBoundAndCaptioned_data();
    void controlsAreBoundAndCaptioned();
    void controlsFitAndDoNotOverlap_data();
    void controlsFitAndDoNotOverlap();
    void formsAreFixedAndCaptioned();
    void closing_data();
    void closing();
    void studentCardAddOpensEmptyWithFocusInSurname();
    void studentCardTabOrder();
    void studentCardTypingEditsTheSharedRow();
    void studentCardUnknownFacultyShowsEmptyAndKeepsKey();
    void studentCardListsFacultyAddedAfterStart();
    void paymentNewShowsNoAmountsAndNoSums();
    void paymentTabOrder();
    void paymentRulesKeepTheDialogOpen_data();
    void paymentRulesKeepTheDialogOpen();
    void paymentSumsKeepStoredValuesWhileTyping();
    void paymentListsSourceAddedAfterStartAndClosesItsList();
    void headingKeepsItsBlanks();
    void paymentAmountsAndRateAreLimited_data();
    void paymentAmountsAndRateAreLimited();
    void overflowingPaymentIsListedAndCanBeCorrectedOrDeleted_data();
    void overflowingPaymentIsListedAndCanBeCorrectedOrDeleted();
    void studentCardRefusesTextTheDatabaseCannotHold();
    void studentCardRulesKeepTheDialogOpen_data();
    void studentCardRulesKeepTheDialogOpen();

  private:
    void openStudents();
    void execSql(const QString& sql);
    QWidget* dialogByName(const QString& name) const;

    // Owns the database the fixture is loaded into; it is released last, when the test object is
    // destroyed.
    std::unique_ptr<TestDb> m_db;
    // The data module whose datasets and transaction both dialogs are bound to.
    std::unique_ptr<TmdData> m_md;
    std::unique_ptr<TfrmStudentData> m_card;
    std::unique_ptr<TfrmEditPay> m_pay;
    // Messages caught by the DbErrorReport handler during the current test.
    QStringList m_reports;
};

void TstDialogs::initTestCase()
{
    // Stop the whole run at once if the database could not be created, since every test needs it.
    m_db = std::make_unique<TestDb>(false);
    QVERIFY(m_db->isValid());
    // The fixture is loaded before the data module connects, so its first queries already see
    // these rows.
    m_db->exec(QString::fromUtf8(kFixture));
    m_md = std::make_unique<TmdData>(m_db->dir());
    m_md->connectAndStart();
    // Students are open and the payments follow the current student before either dialog is built.
    openStudents();
    // Created once, after the data module has connected, and reused by every test.
    m_card = std::make_unique<TfrmStudentData>(m_md.get());
    m_pay = std::make_unique<TfrmEditPay>(m_md.get());
}

void TstDialogs::cleanupTestCase()
{
    // The dialogs go first because they refer to the data module; the data module goes before the
    // database that m_db still holds.
    m_pay.reset();
    m_card.reset();
    m_md.reset();
}

void TstDialogs::openStudents()
{
    // Reopens the students query, so rows written through execSql show up.
    m_md->openStudents({});
    // The payments follow whichever student is current.
    m_md->SQLPays->syncWithMaster();
}

void TstDialogs::init()
{
    // Reports from the previous test must not count against this one.
    m_reports.clear();
    // Error reports reach this lambda and are collected, so a test can inspect them and cleanup
    // can fail on any it did not expect.
    DbErrorReport::setHandler([this](QWidget*, const QString& message) { m_reports << message; });
    // Every test starts on student 1, whose only payment is the fixture's, unless a test posted
    // changes to it.
    QVERIFY(m_md->SQLStudents->locate(QStringLiteral("ID"), 1));
    m_md->SQLPays->syncWithMaster();
}

// Runs even after a failed test, so the next test never starts with a row still in edit or insert.
void TstDialogs::cleanup()
{
    // What the commands would do after a Cancel.
    m_md->SQLPays->cancel();
    // Payments are cancelled before students, the detail before its master.
    m_md->SQLStudents->cancel();
    // An empty handler removes the collector so no report lands in a stale list.
    DbErrorReport::setHandler({});
    // Any unexpected report fails the test and its text is printed. A test that expects a report
    // must clear m_reports itself, as paymentAmountsAndRateAreLimited does.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
}

void TstDialogs::execSql(const QString& sql)
{
    // Runs one statement on the data module's own database and transaction, outside any dataset.
    SqlStatement st;
    st.setDatabase(m_md->DB);
    st.setTransaction(m_md->Tr);
    st.setSql(sql);
    st.execQuery();
    st.close();
    // commitRetaining commits the change and keeps the transaction open, so the datasets on it
    // stay usable and their next reads see the new rows.
    m_md->Tr->commitRetaining();
}

QWidget* TstDialogs::dialogByName(const QString& name) const
{
    // Every name other than the card gives the payment dialog, so the data rows must spell the
    // card's name exactly.
    if (name == QLatin1String("frmStudentData"))
        return m_card.get();
    return m_pay.get();
}

void TstDialogs::controlsAreBoundAndCaptioned_data()
{
    // form picks the dialog, component is the control's object name, caption is the expected label
    // or button text, and field is the bound column; an empty value means "none".
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");

    const QString card = QStringLiteral("frmStudentData");
    QTest::newRow("surname") << card << "sDBEdit1"
                             << "Фамилия"
                             << "FAMILY_STUDENT";
    QTest::newRow("first name") << card << "sDBEdit2"
                                << "Имя"
                                << "NAME_STUDENT";
    QTest::newRow("patronymic") << card << "sDBEdit3"
                                << "Отчество"
                                << "SEC_NAME_STUDENT";
    QTest::newRow("birth date") << card << "sDBDateEdit1"
                                << "Дата рождения"
                                << "BIRTH_DATE";
    QTest::newRow("contract") << card << "sDBEdit4"
                              << "Договор"
                              << "NUM_DOGOVOR";
    QTest::newRow("contract date") << card << "sDBDateEdit2"
                                   << "от"
                                   << "DATA_DOGOVOR";
    QTest::newRow("faculty") << card << "sDBLookupComboBox1"
                             << "Факультет"
                             << "FACULTY_ID";
    // Buttons have no bound field; the OK row is also the one expected to be the default button.
    QTest::newRow("card cancel") << card << "sBitBtn2"
                                 << "Cancel"
                                 << "";
    QTest::newRow("card ok") << card << "sBitBtn1"
                             << "OK"
                             << "";

    const QString pay = QStringLiteral("frmEditPay");
    QTest::newRow("tuition") << pay << "edtSumma"
                             << "обучение ($)"
                             << "STUDY_PAY";
    QTest::newRow("date") << pay << "sDBDateEdit1"
                          << "Дата"
                          << "DATA_PAY";
    QTest::newRow("pay ok") << pay << "sBitBtn1"
                            << "OK"
                            << "";
    QTest::newRow("pay cancel") << pay << "sBitBtn2"
                                << "Cancel"
                                << "";
    QTest::newRow("living") << pay << "sDBCalcEdit1"
                            << "проживание ($)"
                            << "LIVE_PAY";
    QTest::newRow("rate") << pay << "sDBCalcEdit2"
                          << "Курс"
                          << "KURS_BY_DAY";
    QTest::newRow("source") << pay << "sDBLookupComboBox1"
                            << "Источник"
                            << "PAY_FROM_ID";
    // The read-only totals have no caption of their own; their field is what gets checked.
    QTest::newRow("tuition in roubles") << pay << "sDBText2"
                                        << ""
                                        << "STUDY_PAY_RUB";
    QTest::newRow("living in roubles") << pay << "sDBText3"
                                       << ""
                                       << "LIVE_PAY_RUB";
    QTest::newRow("total") << pay << "sDBText1"
                           << ""
                           << "SUM_PAY";
    QTest::newRow("total label") << pay << "sLabel1"
                                 << "Общая сумма ($)"
                                 << "";
    // The speed button is checked only for state, icon and visibility.
    QTest::newRow("speed button") << pay << "sSpeedButton1"
                                  << ""
                                  << "";
    // The payment dialog must have no control of this name.
    QTest::newRow("no such control") << pay << "sDBEdit1"
                                     << ""
                                     << "";
}

void TstDialogs::controlsAreBoundAndCaptioned()
{
    QFETCH(QString, form);
    QFETCH(QString, component);
    QFETCH(QString, caption);
    QFETCH(QString, field);

    QWidget* dialog = dialogByName(form);
    // Only direct children are searched, so a control moved into a nested container would fail
    // here.
    auto* w = dialog->findChild<QWidget*>(component, Qt::FindDirectChildrenOnly);
    // This row passes only when the search finds nothing.
    if (QTest::currentDataTag() == QLatin1String("no such control")) {
        QVERIFY(!w);
        return;
    }
    QVERIFY(w);
    // The first cast that matches decides which checks run; a widget of none of these types passes
    // with only the existence check.
    if (auto* e = qobject_cast<DbEdit*>(w)) {
        QCOMPARE(e->dataField(), field);
        QVERIFY(e->label());
        QCOMPARE(e->label()->text(), caption);
        checkLabelPlace(e->label(), w->geometry());
    } else if (auto* c = qobject_cast<DbLookupCombo*>(w)) {
        QCOMPARE(c->dataField(), field);
        QCOMPARE(c->label()->text(), caption);
        checkLabelPlace(c->label(), w->geometry());
        // The lookups store the list's ID column into the bound field.
        QCOMPARE(c->keyField(), QStringLiteral("ID"));
    } else if (auto* t = qobject_cast<DbText*>(w)) {
        QCOMPARE(t->dataField(), field);
        // Totals are drawn bold and right-aligned, so figures line up under their heading.
        QVERIFY(t->font().bold());
        QVERIFY(t->alignment() & Qt::AlignRight);
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        QCOMPARE(b->text(), caption);
        QVERIFY(!b->icon().isNull());
        // Only the OK button is the default, which is what lets Enter in an editor accept the
        // dialog.
        QCOMPARE(b->isDefault(), caption == QLatin1String("OK"));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        QCOMPARE(l->text(), caption);
    } else if (auto* sb = qobject_cast<QToolButton*>(w)) {
        // The speed button is shown with an icon but can never be pressed.
        QVERIFY(!sb->isEnabled());
        QVERIFY(!sb->icon().isNull());
        QVERIFY(!sb->isHidden());
    }
}

void TstDialogs::controlsFitAndDoNotOverlap_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("card") << QStringLiteral("frmStudentData");
    QTest::newRow("payment") << QStringLiteral("frmEditPay");
}

void TstDialogs::controlsFitAndDoNotOverlap()
{
    // Whatever the positions, every control is whole inside the fixed window, and no editor,
    // button or editor caption covers another. (Read-only texts are right-aligned in boxes
    // that may run under a caption.)
    QFETCH(QString, form);
    QWidget* dialog = dialogByName(form);
    QList<QWidget*> controls;
    // Only the dialog's own top-level controls are gathered.
    for (QWidget* w : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden widgets and child windows such as popups are skipped because they are not part of
        // the form's layout.
        if (w->isHidden() || w->isWindow())
            continue;
        // contains() with a rectangle needs all of it inside, so a control cut by the window edge
        // fails with its name.
        QVERIFY2(dialog->rect().contains(w->geometry()), qPrintable(w->objectName()));
        if (!qobject_cast<DbText*>(w) && w->objectName() != QLatin1String("sLabel1"))
            controls << w;
    }
    // Guards against the search finding almost nothing, which would make the overlap loop pass
    // trivially.
    QVERIFY(controls.size() > 5);
    // Labels are named by their text in failure messages; other controls by object name.
    auto nameOf = [](QWidget* w) {
        auto* l = qobject_cast<QLabel*>(w);
        return l ? l->text() : w->objectName();
    };
    // Each pair is compared once, j running from i+1; with n controls that is n(n-1)/2 checks.
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                     qPrintable(nameOf(controls[i]) + QStringLiteral(" / ") + nameOf(controls[j])));
        }
    }
}

void TstDialogs::formsAreFixedAndCaptioned()
{
    // The names are the stored keys of the forms; the captions are the texts users see.
    QCOMPARE(m_card->objectName(), QStringLiteral("frmStudentData"));
    QCOMPARE(m_card->windowTitle(), QStringLiteral("Данные студента"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(m_card->minimumSize(), m_card->maximumSize());
    QCOMPARE(m_pay->objectName(), QStringLiteral("frmEditPay"));
    QCOMPARE(m_pay->windowTitle(), QStringLiteral("Оплата"));
    QCOMPARE(m_pay->minimumSize(), m_pay->maximumSize());
    // The card's faculty list is read when the card is made, on the data module's main
    // transaction, and feeds the faculty box; the payment's source box shows the sources.
    QVERIFY(m_card->SQLFacultiesList->isOpen());
    // Compared by pointer: the list must use the data module's transaction itself, not a second
    // one.
    QCOMPARE(m_card->SQLFacultiesList->transaction(), m_md->Tr);
    QCOMPARE(m_card->sDBLookupComboBox1->listSource(), m_card->DataFacultiesList);
    QCOMPARE(m_pay->sDBLookupComboBox1->listSource(), m_md->DataPaysFrom);
    QCOMPARE(m_pay->sDBLookupComboBox1->listField(), QStringLiteral("NAME_PAY_FROM"));
}

void TstDialogs::closing_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    // Six ways to close each of the two forms, twelve rows, tagged for example "frmEditPay Esc".
    for (const char* form : {"frmStudentData", "frmEditPay"}) {
        const QString f = QString::fromLatin1(form);
        QTest::addRow("%s Enter in an editor", form) << f << "enter" << int(QDialog::Accepted);
        QTest::addRow("%s OK button", form) << f << "ok" << int(QDialog::Accepted);
        QTest::addRow("%s Esc", form) << f << "escape" << int(QDialog::Rejected);
        QTest::addRow("%s Cancel button", form) << f << "cancel" << int(QDialog::Rejected);
        QTest::addRow("%s title bar close", form) << f << "close" << int(QDialog::Rejected);
        // Return on a focused Cancel must press Cancel, not the default OK, so the dialog is
        // rejected.
        QTest::addRow("%s Enter on focused Cancel", form)
            << f << "enter on cancel" << int(QDialog::Rejected);
    }
}

void TstDialogs::closing()
{
    QFETCH(QString, form);
    QFETCH(QString, how);
    QFETCH(int, result);

    // Both dialogs are handled through their RecordDialog base, so one body serves both forms.
    RecordDialog* dialog = form == QLatin1String("frmStudentData")
                               ? static_cast<RecordDialog*>(m_card.get())
                               : static_cast<RecordDialog*>(m_pay.get());
    // The dataset each form edits, used to check that closing leaves its state alone.
    Dataset* ds = form == QLatin1String("frmStudentData") ? m_md->SQLStudents : m_md->SQLPays;
    // findChild searches all descendants here, unlike the control checks above.
    auto* cancelButton = dialog->findChild<QPushButton*>(QStringLiteral("sBitBtn2"));
    auto* okButton = dialog->findChild<QPushButton*>(QStringLiteral("sBitBtn1"));
    // The row is put in edit first, as the callers of these dialogs do before showing them.
    ds->edit();
    // execWith runs the lambda while the dialog is modal and returns the dialog's exec result.
    const int got = execWith(dialog, [&](QWidget* modal) {
        // The widget handed to the lambda must be the dialog itself, not some other modal window.
        QCOMPARE(modal, dialog);
        if (how == QLatin1String("enter")) {
            pressKey(nullptr, Qt::Key_Return);
        } else if (how == QLatin1String("ok")) {
            QTest::mouseClick(okButton, Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            pressKey(nullptr, Qt::Key_Escape);
        } else if (how == QLatin1String("cancel")) {
            QTest::mouseClick(cancelButton, Qt::LeftButton);
        } else if (how == QLatin1String("close")) {
            // close() goes through the same close event as the title bar button.
            dialog->close();
        } else {
            // The remaining case, "enter on cancel", moves focus to Cancel before pressing Return.
            cancelButton->setFocus(Qt::TabFocusReason);
            pressKey(nullptr, Qt::Key_Return);
        }
    });
    QCOMPARE(got, result);
    // Whatever the way out, the dialog must be hidden when exec returns.
    QVERIFY(!dialog->isVisible());
    // The dialogs never post or cancel: the row is still being edited for the caller.
    QCOMPARE(ds->state(), Dataset::State::Edit);
    // The payment dialog has the payment sources open only while it is shown; every way of closing
    // must close them again.
    if (dialog == m_pay.get())
        QVERIFY(!m_md->SQLPaysFrom->isOpen());
}

void TstDialogs::studentCardAddOpensEmptyWithFocusInSurname()
{
    Dataset* s = m_md->SQLStudents;
    // Kept to prove that cancelling the append leaves no extra row behind.
    const int before = s->recordCount();
    s->append();
    Seen seen;
    const int result = execWith(m_card.get(), [&](QWidget*) {
        seen.focus = nameOfFocus();
        for (auto* e : m_card->findChildren<DbEdit*>())
            seen.texts[e->objectName()] = e->displayText();
        seen.texts[QStringLiteral("faculty")] = m_card->sDBLookupComboBox1->currentText();
        // Nothing is focused first, so the text goes to the card's first focus, the surname
        // editor.
        typeText(nullptr, QStringLiteral("Ёлкина"));
        // Read from the dataset while the dialog is still up: typing writes into the row at once,
        // not on OK.
        seen.texts[QStringLiteral("typed")] = s->value(QStringLiteral("FAMILY_STUDENT")).toString();
        pressKey(nullptr, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(seen.focus, QStringLiteral("sDBEdit1"));
    for (const char* name : {"sDBEdit1", "sDBEdit2", "sDBEdit3", "sDBEdit4"})
        QCOMPARE(seen.texts.value(QString::fromLatin1(name)), QString());
    // An empty date editor shows its dd.mm.yyyy mask with blanks in place of the digits.
    QCOMPARE(seen.texts.value(QStringLiteral("sDBDateEdit1")), QStringLiteral("  .  .    "));
    QCOMPARE(seen.texts.value(QStringLiteral("sDBDateEdit2")), QStringLiteral("  .  .    "));
    // The new row's FACULTY_ID is the declared default -1, which no faculty has.
    QCOMPARE(seen.texts.value(QStringLiteral("faculty")), QString());
    QCOMPARE(seen.texts.value(QStringLiteral("typed")), QStringLiteral("Ёлкина"));
    // Escape rejects the dialog but leaves the append in progress for the caller.
    QCOMPARE(s->state(), Dataset::State::Insert);
    s->cancel();
    QCOMPARE(s->recordCount(), before);
}

void TstDialogs::studentCardTabOrder()
{
    m_md->SQLStudents->edit();
    Seen seen;
    execWith(m_card.get(), [&](QWidget*) {
        seen.focusOrder << nameOfFocus();
        // Nine Tabs pass through the card's nine focusable controls, and the last one wraps back
        // to the surname, giving ten names.
        for (int i = 0; i < 9; ++i) {
            pressKey(nullptr, Qt::Key_Tab);
            seen.focusOrder << nameOfFocus();
        }
        pressKey(nullptr, Qt::Key_Escape);
    });
    // Cancel comes before OK in the card's order.
    const QStringList expected{"sDBEdit1", "sDBEdit2",     "sDBEdit3",           "sDBDateEdit1",
                               "sDBEdit4", "sDBDateEdit2", "sDBLookupComboBox1", "sBitBtn2",
                               "sBitBtn1", "sDBEdit1"};
    QCOMPARE(seen.focusOrder, expected);
}

void TstDialogs::studentCardTypingEditsTheSharedRow()
{
    Dataset* s = m_md->SQLStudents;
    s->edit();
    Seen seen;
    const int result = execWith(m_card.get(), [&](QWidget*) {
        seen.texts[QStringLiteral("surname")] = m_card->sDBEdit1->text();
        seen.texts[QStringLiteral("birth")] = m_card->sDBDateEdit1->displayText();
        seen.texts[QStringLiteral("faculty")] = m_card->sDBLookupComboBox1->currentText();
        // The birth date is focused and fully selected, so the digits replace the stored date.
        m_card->sDBDateEdit1->setFocus(Qt::TabFocusReason);
        m_card->sDBDateEdit1->selectAll();
        // Only digits are typed; the mask places them as 05.06.2002, which the row holds as 5 June
        // 2002.
        typeText(nullptr, QStringLiteral("05062002"));
        m_card->sDBLookupComboBox1->setFocus(Qt::TabFocusReason);
        // Down moves the faculty box from faculty 1 to the next one in the list, faculty 2.
        pressKey(nullptr, Qt::Key_Down);
        // Return in the lookup accepts through the default OK.
        pressKey(nullptr, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(seen.texts.value(QStringLiteral("surname")), QStringLiteral("Яковлева"));
    QCOMPARE(seen.texts.value(QStringLiteral("birth")), QStringLiteral("04.03.2001"));
    QCOMPARE(seen.texts.value(QStringLiteral("faculty")), QStringLiteral("Физический"));
    QCOMPARE(s->value(QStringLiteral("BIRTH_DATE")).toDate(), QDate(2002, 6, 5));
    QCOMPARE(s->value(QStringLiteral("FACULTY_ID")), QVariant(2));
    // The caller posts on OK.
    s->post();
    // After the post the faculty name column matches the new key 2.
    QCOMPARE(s->value(QStringLiteral("NAME_FACULTY")).toString(), QStringLiteral("Химический"));
}

void TstDialogs::studentCardUnknownFacultyShowsEmptyAndKeepsKey()
{
    Dataset* s = m_md->SQLStudents;
    // Student 2 has FACULTY_ID 99, which matches no row in the list.
    QVERIFY(s->locate(QStringLiteral("ID"), 2));
    s->edit();
    Seen seen;
    const int result = execWith(m_card.get(), [&](QWidget*) {
        seen.texts[QStringLiteral("faculty")] = m_card->sDBLookupComboBox1->currentText();
        // The list is still filled although no item matches the row's key.
        seen.listCount = m_card->sDBLookupComboBox1->count();
        // Entering the surname selects it, so typing would replace it; add to it instead.
        seen.texts[QStringLiteral("selected")] = m_card->sDBEdit1->selectedText();
        // End drops the selection and puts the cursor after the last letter, so the typed letters
        // are added to the surname.
        pressKey(nullptr, Qt::Key_End);
        typeText(nullptr, QStringLiteral("ич"));
        pressKey(nullptr, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(seen.texts.value(QStringLiteral("faculty")), QString());
    QCOMPARE(seen.texts.value(QStringLiteral("selected")), QStringLiteral("Абрамов"));
    // At least the fixture's two faculties are listed.
    QVERIFY(seen.listCount >= 2);
    s->post();
    QCOMPARE(s->value(QStringLiteral("FAMILY_STUDENT")).toString(), QStringLiteral("Абрамович"));
    // The unmatched key stays 99 through typing and posting; showing an empty box does not clear
    // it.
    QCOMPARE(s->value(QStringLiteral("FACULTY_ID")), QVariant(99));
}

void TstDialogs::studentCardListsFacultyAddedAfterStart()
{
    m_md->SQLStudents->edit();
    QStringList first, second;
    // Builds a lambda for execWith that copies the faculty box's item texts into out and closes
    // the card.
    auto listNames = [this](QStringList& out) {
        return [this, &out](QWidget*) {
            for (int i = 0; i < m_card->sDBLookupComboBox1->count(); ++i)
                out << m_card->sDBLookupComboBox1->itemText(i);
            pressKey(nullptr, Qt::Key_Escape);
        };
    };
    // The first showing, before the new faculty exists.
    execWith(m_card.get(), listNames(first));
    QVERIFY(!first.contains(QStringLiteral("Ядерной физики")));
    // Added after the card was built, on the same transaction, and committed with retaining.
    execSql(QStringLiteral(
        "insert into TBL_FACULTIES (ID, NAME_FACULTY) values (0, 'Ядерной физики')"));
    // The second showing must list it, so the list is read again when the card is shown, not only
    // when the card is made.
    execWith(m_card.get(), listNames(second));
    // Ordered by key, then name.
    QCOMPARE(second.first(), QStringLiteral("Ядерной физики"));
    // Key 0 sorts before every fixture faculty; the rest of the list is unchanged.
    QCOMPARE(second.mid(1), first);
}

void TstDialogs::paymentNewShowsNoAmountsAndNoSums()
{
    Dataset* p = m_md->SQLPays;
    // A new payment row linked to the current student, as a caller would create it.
    p->append();
    p->setValue(QStringLiteral("STUDENT_ID"), m_md->SQLStudents->value(QStringLiteral("ID")));
    Seen seen;
    const int result = execWith(m_pay.get(), [&](QWidget*) {
        seen.focus = nameOfFocus();
        seen.texts[QStringLiteral("edtSumma")] = m_pay->edtSumma->text();
        seen.texts[QStringLiteral("sDBCalcEdit1")] = m_pay->sDBCalcEdit1->text();
        seen.texts[QStringLiteral("sDBCalcEdit2")] = m_pay->sDBCalcEdit2->text();
        seen.texts[QStringLiteral("date")] = m_pay->sDBDateEdit1->displayText();
        seen.texts[QStringLiteral("source")] = m_pay->sDBLookupComboBox1->currentText();
        for (DbText* t : {m_pay->sDBText1, m_pay->sDBText2, m_pay->sDBText3})
            seen.texts[t->objectName()] = t->text();
        // Typed into the first focus, the tuition editor.
        typeText(nullptr, QStringLiteral("250"));
        // The total stays empty while typing, because the sums are not worked out until the row is
        // posted.
        seen.texts[QStringLiteral("total while typing")] = m_pay->sDBText1->text();
        pressKey(nullptr, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(seen.focus, QStringLiteral("edtSumma"));
    for (const char* name : {"edtSumma", "sDBCalcEdit1", "sDBCalcEdit2", "sDBText1", "sDBText2",
                             "sDBText3", "total while typing"})
        QCOMPARE(seen.texts.value(QString::fromLatin1(name)), QString());
    // The schema declares defaults for these two: today and "no source".
    QCOMPARE(seen.texts.value(QStringLiteral("date")),
             QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(seen.texts.value(QStringLiteral("source")), QStringLiteral("<без источника>"));
    // The typed tuition reached the row even though the dialog was then rejected.
    QCOMPARE(p->value(QStringLiteral("STUDY_PAY")).toDouble(), 250.0);
}

void TstDialogs::paymentTabOrder()
{
    m_md->SQLPays->edit();
    Seen seen;
    execWith(m_pay.get(), [&](QWidget*) {
        seen.focusOrder << nameOfFocus();
        // Seven Tabs over seven controls, ending back on tuition: eight names in all.
        for (int i = 0; i < 7; ++i) {
            pressKey(nullptr, Qt::Key_Tab);
            seen.focusOrder << nameOfFocus();
        }
        pressKey(nullptr, Qt::Key_Escape);
    });
    // The editors as they stand, top to bottom, then OK and Cancel, and round again.
    const QStringList expected{"edtSumma", "sDBCalcEdit1", "sDBLookupComboBox1", "sDBCalcEdit2",
                               "sBitBtn1", "sBitBtn2",     "sDBDateEdit1",       "edtSumma"};
    QCOMPARE(seen.focusOrder, expected);
}

void TstDialogs::paymentSumsKeepStoredValuesWhileTyping()
{
    Dataset* p = m_md->SQLPays;
    // Only the fixture payment belongs to student 1 when this test runs.
    QCOMPARE(p->recordCount(), 1);
    p->edit();
    Seen seen;
    const int result = execWith(m_pay.get(), [&](QWidget*) {
        // A whole number is shown without decimals: 100, not 100.00.
        seen.texts[QStringLiteral("amount")] = m_pay->edtSumma->text();
        seen.texts[QStringLiteral("source")] = m_pay->sDBLookupComboBox1->currentText();
        seen.texts[QStringLiteral("before")] =
            m_pay->sDBText1->text() + '|' + m_pay->sDBText2->text() + '|' + m_pay->sDBText3->text();
        m_pay->edtSumma->selectAll();
        // The decimal comma is typed as the clerk would: 300,5 means 300.5.
        typeText(nullptr, QStringLiteral("300,5"));
        m_pay->sDBCalcEdit2->setFocus(Qt::TabFocusReason);
        m_pay->sDBCalcEdit2->selectAll();
        // The rate is changed to 100 before the sums are read again.
        typeText(nullptr, QStringLiteral("100"));
        seen.texts[QStringLiteral("after")] =
            m_pay->sDBText1->text() + '|' + m_pay->sDBText2->text() + '|' + m_pay->sDBText3->text();
        pressKey(nullptr, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(seen.texts.value(QStringLiteral("amount")), QStringLiteral("100"));
    QCOMPARE(seen.texts.value(QStringLiteral("source")), QStringLiteral("Наличные"));
    // From the stored row: 100+20 = 120.00, 100×90.5 = 9050.00 and 20×90.5 = 1810.00.
    QCOMPARE(seen.texts.value(QStringLiteral("before")), QStringLiteral("120.00|9050.00|1810.00"));
    // Typing new amounts and a new rate leaves all three sums as they were.
    QCOMPARE(seen.texts.value(QStringLiteral("after")), seen.texts.value(QStringLiteral("before")));
    // Once the caller posts, the row is read again and the sums follow.
    p->post();
    // 300.5+20 = 320.50, and 300.5×100 = 30050.00 roubles for tuition. This test leaves those
    // values posted for the tests after it.
    QCOMPARE(m_pay->sDBText1->text(), QStringLiteral("320.50"));
    QCOMPARE(m_pay->sDBText2->text(), QStringLiteral("30050.00"));
}

void TstDialogs::paymentListsSourceAddedAfterStartAndClosesItsList()
{
    m_md->SQLPays->edit();
    // The sources are closed until the payment dialog is shown.
    QVERIFY(!m_md->SQLPaysFrom->isOpen());
    QStringList first, second;
    bool openWhileShown = false;
    // Builds a lambda that records whether the sources are open while the dialog is shown, copies
    // the list and closes the dialog.
    auto listNames = [&](QStringList& out) {
        return [&](QWidget*) {
            openWhileShown = m_md->SQLPaysFrom->isOpen();
            for (int i = 0; i < m_pay->sDBLookupComboBox1->count(); ++i)
                out << m_pay->sDBLookupComboBox1->itemText(i);
            pressKey(nullptr, Qt::Key_Escape);
        };
    };
    execWith(m_pay.get(), listNames(first));
    QVERIFY(openWhileShown);
    // Closing with Escape closes the sources again.
    QVERIFY(!m_md->SQLPaysFrom->isOpen());
    // The no-source entry comes first and the real sources follow by name.
    QCOMPARE(first, (QStringList{"<без источника>", "Банковский перевод", "Наличные"}));
    // A new source committed after the dialog was built.
    execSql(QStringLiteral("insert into TBL_PAYS_FROM (ID, NAME_PAY_FROM) values (3, 'Грант')"));
    execWith(m_pay.get(), listNames(second));
    // The new source appears in its place by name, so the list is read again on each showing.
    QCOMPARE(second, (QStringList{"<без источника>", "Банковский перевод", "Грант", "Наличные"}));
    QVERIFY(!m_md->SQLPaysFrom->isOpen());
}

void TstDialogs::headingKeepsItsBlanks()
{
    const QString heading = m_pay->sLabel2->text();
    // The runs of blanks that spread the heading across the columns must survive as typed, not be
    // collapsed.
    QCOMPARE(heading, QStringLiteral("Оплата в                     долларах"
                                     "                            рублях"));
    // The position is fixed; only the width may grow with the font.
    QCOMPARE(m_pay->sLabel2->pos(), QPoint(26, 32));
    // Wide enough for the whole text in whatever font stands in for Tahoma.
    QVERIFY(m_pay->sLabel2->width() >= 291);
    // Never narrower than the text needs, so nothing is cut.
    QVERIFY(m_pay->sLabel2->width() >= m_pay->sLabel2->sizeHint().width());
    // The right edge is inclusive, so it must stay below the form's width.
    QVERIFY(m_pay->sLabel2->geometry().right() < m_pay->width());
}

void TstDialogs::paymentAmountsAndRateAreLimited_data()
{
    QTest::addColumn<QString>("study");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("refused"); // the range the refusal names; empty when taken

    // Digits are grouped by no-break spaces ('_' here).
    const QString amount = QStringLiteral("от -99_999_999,99 до 99_999_999,99")
                               .replace(QLatin1Char('_'), QChar(0x00A0));
    const QString rate =
        QStringLiteral("от -9_999,9999 до 9_999,9999").replace(QLatin1Char('_'), QChar(0x00A0));
    // Both amounts at 99,999,999.99 and the rate at 9,999.9999 are taken, so both ends of the
    // range are inclusive.
    QTest::newRow("largest amounts at the largest rate") << "99999999,99"
                                                         << "99999999,99"
                                                         << "9999,9999"
                                                         << "";
    QTest::newRow("smallest amounts at the smallest rate") << "0,01"
                                                           << "0,01"
                                                           << "0,0001"
                                                           << "";
    // 100,000,000 is 0.01 over the largest amount, so it is refused and the refusal names the
    // amount range.
    QTest::newRow("tuition just over") << "100000000"
                                       << "0"
                                       << "1" << amount;
    QTest::newRow("housing just under") << "0"
                                        << "-100000000"
                                        << "1" << amount;
    // 10,000 is 0.0001 over the largest rate.
    QTest::newRow("rate just over") << "1"
                                    << "0"
                                    << "10000" << rate;
    // Far beyond the range: the same refusal must appear, not an overflow.
    QTest::newRow("fifteen-digit tuition at rate 1") << "999999999999999"
                                                     << "0"
                                                     << "1" << amount;
    QTest::newRow("fifteen-digit rate") << "1"
                                        << "0"
                                        << "999999999999999" << rate;
}

void TstDialogs::paymentRulesKeepTheDialogOpen_data()
{
    QTest::addColumn<QString>("study");
    QTest::addColumn<QString>("live");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("marked"); // the editor the message sends the clerk to
    QTest::addColumn<QString>("message");
    // Both sums empty: the message asks for a sum and sends the clerk back to tuition.
    QTest::newRow("no sum at all") << ""
                                   << ""
                                   << "90"
                                   << "edtSumma"
                                   << "Укажите сумму оплаты";
    // Zero counts as no sum.
    QTest::newRow("zero sums") << "0"
                               << "0"
                               << "90"
                               << "edtSumma"
                               << "Укажите сумму оплаты";
    // Negative amounts are refused each with its own message and its own editor.
    QTest::newRow("negative tuition") << "-5"
                                      << "10"
                                      << "90"
                                      << "edtSumma"
                                      << "за обучение не может быть отрицательной";
    QTest::newRow("negative housing") << "5"
                                      << "-10"
                                      << "90"
                                      << "sDBCalcEdit1"
                                      << "за проживание не может быть отрицательной";
    // Tuition is given but the rate is empty, so the rate editor is marked.
    QTest::newRow("no rate") << "100"
                             << ""
                             << ""
                             << "sDBCalcEdit2"
                             << "курс доллара";
    // Housing alone is enough for a sum; the zero rate is what gets refused.
    QTest::newRow("zero rate") << ""
                               << "100"
                               << "0"
                               << "sDBCalcEdit2"
                               << "курс доллара";
}

void TstDialogs::paymentRulesKeepTheDialogOpen()
{
    QFETCH(QString, study);
    QFETCH(QString, live);
    QFETCH(QString, rate);
    QFETCH(QString, marked);
    QFETCH(QString, message);
    Dataset* p = m_md->SQLPays;
    const int before = p->recordCount();
    // A new payment for student 1 for each row.
    p->append();
    p->setValue(QStringLiteral("STUDENT_ID"), 1);
    // The rate is cleared so the rate editor starts empty and every row begins from the same blank
    // rate.
    p->setValue(QStringLiteral("KURS_BY_DAY"), QVariant());
    Seen seen;
    const int result = execWith(m_pay.get(), [&](QWidget*) {
        typeSums(study, live, rate);
        // Ok is set as the answer for the next message box, and the count before Return lets the
        // test check that exactly one message was asked.
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        const int asked = MessageBoxes::requestCount();
        pressKey(nullptr, Qt::Key_Return);
        seen.texts[QStringLiteral("asked")] = QString::number(MessageBoxes::requestCount() - asked);
        seen.texts[QStringLiteral("message")] = MessageBoxes::lastRequest().text;
        // Focus must land on the editor the message names.
        seen.texts[QStringLiteral("focus")] = nameOfFocus();
        seen.texts[QStringLiteral("visible")] = m_pay->isVisible() ? "yes" : "no";
        // Everything typed is still there to correct.
        seen.texts[QStringLiteral("typed")] = m_pay->edtSumma->text() + '|' +
                                              m_pay->sDBCalcEdit1->text() + '|' +
                                              m_pay->sDBCalcEdit2->text();
        pressKey(nullptr, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(seen.texts.value(QStringLiteral("asked")), QStringLiteral("1"));
    QVERIFY2(seen.texts.value(QStringLiteral("message")).contains(message),
             qPrintable(seen.texts.value(QStringLiteral("message"))));
    QCOMPARE(seen.texts.value(QStringLiteral("focus")), marked);
    QCOMPARE(seen.texts.value(QStringLiteral("visible")), QStringLiteral("yes"));
    QCOMPARE(seen.texts.value(QStringLiteral("typed")).count('|'), 2);
    p->cancel();
    // Cancelling the append leaves the count as before.
    QCOMPARE(p->recordCount(), before);
}

void TstDialogs::paymentAmountsAndRateAreLimited()
{
    QFETCH(QString, study);
    QFETCH(QString, live);
    QFETCH(QString, rate);
    QFETCH(QString, refused);

    Dataset* p = m_md->SQLPays;
    const int before = p->recordCount();
    p->append();
    p->setValue(QStringLiteral("STUDENT_ID"), 1);
    // Whether the dialog was still up after OK was clicked.
    bool stayed = false;
    const int result = execWith(m_pay.get(), [&](QWidget*) {
        typeSums(study, live, rate);
        // A mouse click on OK, not Return, checks the button path.
        QTest::mouseClick(m_pay->sBitBtn1, Qt::LeftButton);
        stayed = m_pay->isVisible();
        // Escape only if the dialog stayed; otherwise it has already closed and exec has returned.
        if (stayed)
            pressKey(nullptr, Qt::Key_Escape);
    });
    if (!refused.isEmpty()) {
        // Nothing beyond the range reaches the row, and OK keeps the dialog up to correct it.
        QVERIFY(stayed);
        QCOMPARE(result, int(QDialog::Rejected));
        // A refused value reaches the DbErrorReport handler once.
        QCOMPARE(m_reports.size(), 1);
        QVERIFY2(m_reports.at(0).contains(refused), qPrintable(m_reports.at(0)));
        // Cleared because this report was expected; cleanup would otherwise fail the test.
        m_reports.clear();
        return;
    }
    QCOMPARE(result, int(QDialog::Accepted));
    // The caller posts; the row is read back with its sum and rouble amounts.
    p->post();
    QCOMPARE(p->recordCount(), before + 1);
    const double s = study.replace(',', '.').toDouble();
    const double l = live.replace(',', '.').toDouble();
    const double k = rate.replace(',', '.').toDouble();
    // For the smallest row: sum 0.01+0.01 = 0.02, tuition in roubles 0.01×0.0001 = 0.000001, which
    // still fits the six decimals of the rouble columns.
    QCOMPARE(p->value(QStringLiteral("SUM_PAY")).toDouble(), s + l);
    QCOMPARE(p->value(QStringLiteral("STUDY_PAY_RUB")).toDouble(), s * k);
    QCOMPARE(p->value(QStringLiteral("LIVE_PAY_RUB")).toDouble(), l * k);
    // The posted row is deleted so later rows and tests see the count as before.
    p->remove();
    QCOMPARE(p->recordCount(), before);
}

void TstDialogs::overflowingPaymentIsListedAndCanBeCorrectedOrDeleted_data()
{
    QTest::addColumn<QString>(
        "values"); // STUDY_PAY, LIVE_PAY, KURS_BY_DAY as another program wrote them
    QTest::addColumn<bool>("sumShown");
    QTest::addColumn<bool>("studyRubShown");
    QTest::addColumn<bool>("liveRubShown");
    QTest::addColumn<QString>("action");

    for (const char* action : {"correct", "delete"}) {
        // 999999999999999 at rate 1: the sum needs about 1e17 hundredths and fits in 64 bits, but
        // tuition in roubles needs about 1e21 millionths and does not, so it comes back null.
        // Housing in roubles is 0.
        QTest::addRow("fifteen-digit tuition at rate 1, %s", action)
            << "999999999999999, 0, 1" << true << false << true << action;
        // A rate of 9e14 makes both rouble amounts, 9e20 and 1.8e21 millionths, too large; the sum
        // 3 is shown.
        QTest::addRow("fifteen-digit rate, %s", action)
            << "1, 2, 900000000000000" << true << false << false << action;
        // 5e16+5e16 = 1e17, which at two decimals is 1e19 units, more than a signed 64-bit integer
        // holds; at rate 0 both rouble amounts are 0 and shown.
        QTest::addRow("sum beyond 64 bits, %s", action)
            << "50000000000000000, 50000000000000000, 0" << false << true << true << action;
    }
}

void TstDialogs::overflowingPaymentIsListedAndCanBeCorrectedOrDeleted()
{
    QFETCH(QString, values);
    QFETCH(bool, sumShown);
    QFETCH(bool, studyRubShown);
    QFETCH(bool, liveRubShown);
    QFETCH(QString, action);

    Dataset* p = m_md->SQLPays;
    // A normal payment keeps its exact results and the types the grid formats by.
    const QVariant normalRub = p->value(QStringLiteral("STUDY_PAY_RUB"));
    // The fixture payment's rouble tuition is exactly tuition times rate.
    QCOMPARE(normalRub.toDouble(), p->value(QStringLiteral("STUDY_PAY")).toDouble() *
                                       p->value(QStringLiteral("KURS_BY_DAY")).toDouble());
    // The grid formats by these field types: the sum with two decimals and the rouble amounts with
    // six.
    for (const auto& [name, scale] : {std::pair{"SUM_PAY", -2}, std::pair{"STUDY_PAY_RUB", -6},
                                      std::pair{"LIVE_PAY_RUB", -6}}) {
        const FieldInfo f = p->field(p->fieldIndex(QString::fromLatin1(name)));
        QCOMPARE(f.type, FieldType::Bcd);
        QCOMPARE(f.scale, scale);
    }

    // values fills STUDY_PAY, LIVE_PAY and KURS_BY_DAY; the fixed ID 900 lets the row be deleted
    // at the end. Student 2 has no other payment.
    execSql(QStringLiteral("insert into TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, "
                           "KURS_BY_DAY, PAY_FROM_ID) values (900, 2, '2024-10-01', %1, 1)")
                .arg(values));
    // Moving to student 2 and resyncing makes the payments list show the new row.
    QVERIFY(m_md->SQLStudents->locate(QStringLiteral("ID"), 2));
    p->syncWithMaster();
    // The dataset must still open although some computed columns cannot be held.
    QVERIFY(p->isOpen());
    QCOMPARE(p->recordCount(), 1);
    QCOMPARE(p->value(QStringLiteral("ID")).toInt(), 900);
    QCOMPARE(p->value(QStringLiteral("STUDY_PAY")).toDouble(),
             values.section(',', 0, 0).trimmed().toDouble());
    // Each computed column is non-null exactly when its value fits; the rest read as null rather
    // than failing.
    QCOMPARE(!p->value(QStringLiteral("SUM_PAY")).isNull(), sumShown);
    QCOMPARE(!p->value(QStringLiteral("STUDY_PAY_RUB")).isNull(), studyRubShown);
    QCOMPARE(!p->value(QStringLiteral("LIVE_PAY_RUB")).isNull(), liveRubShown);

    if (action == QLatin1String("delete")) {
        // A row with null sums can still be deleted.
        p->remove();
        QCOMPARE(p->recordCount(), 0);
    } else {
        // Or edited through the dialog and replaced with ordinary values.
        p->edit();
        const int result = execWith(m_pay.get(), [&](QWidget*) {
            const QList<QPair<DbCalcEdit*, QString>> typing{{m_pay->edtSumma, "100"},
                                                            {m_pay->sDBCalcEdit1, "20"},
                                                            {m_pay->sDBCalcEdit2, "90,5"}};
            for (const auto& [editor, text] : typing) {
                editor->setFocus(Qt::TabFocusReason);
                editor->selectAll();
                typeText(nullptr, text);
            }
            pressKey(nullptr, Qt::Key_Return);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        p->post();
        QCOMPARE(p->recordCount(), 1);
        // 100+20 = 120, 100×90.5 = 9050 and 20×90.5 = 1810, as for the fixture payment.
        QCOMPARE(p->value(QStringLiteral("SUM_PAY")).toDouble(), 120.0);
        QCOMPARE(p->value(QStringLiteral("STUDY_PAY_RUB")).toDouble(), 9050.0);
        QCOMPARE(p->value(QStringLiteral("LIVE_PAY_RUB")).toDouble(), 1810.0);
    }
    // What the database holds afterwards, read anew.
    openStudents();
    QVERIFY(m_md->SQLStudents->locate(QStringLiteral("ID"), 2));
    p->syncWithMaster();
    QCOMPARE(p->recordCount(), action == QLatin1String("delete") ? 0 : 1);
    // Removes the test row if it is still there; in the delete case the statement matches nothing.
    execSql(QStringLiteral("delete from TBL_PAYS where ID = 900"));
}

void TstDialogs::studentCardRefusesTextTheDatabaseCannotHold()
{
    Dataset* s = m_md->SQLStudents;
    s->edit();
    QString afterPaste, afterTyping;
    QStringList notices;
    const int result = execWith(m_card.get(), [&](QWidget*) {
        // The surname editor carries a validator that refuses characters the database cannot
        // store.
        auto* validator = qobject_cast<const DbCharsetValidator*>(m_card->sDBEdit1->validator());
        QVERIFY(validator);
        // Every refusal is collected so the test can count them and check which character each
        // names.
        connect(validator, &DbCharsetValidator::refused,
                [&](const QString& message) { notices << message; });
        // The cursor goes to the end without selecting, so the paste would add to the surname.
        m_card->sDBEdit1->end(false);
        QApplication::clipboard()->setText(QStringLiteral("-Müller"));
        // The whole pasted "-Müller" is refused because of ü; none of it is inserted.
        QTest::keySequence(m_card->sDBEdit1, QKeySequence::Paste);
        afterPaste = m_card->sDBEdit1->text();
        // Typed characters are checked one by one: "-Нгуен " is taken and Đ is refused.
        typeText(nullptr, QStringLiteral("-Нгуен Đ"));
        afterTyping = m_card->sDBEdit1->text();
        pressKey(nullptr, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(afterPaste, QStringLiteral("Яковлева"));
    QCOMPARE(afterTyping, QStringLiteral("Яковлева-Нгуен "));
    // One notice for the paste and one for the typed character.
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices.at(0).contains(QStringLiteral("«ü»")), qPrintable(notices.at(0)));
    QVERIFY2(notices.at(1).contains(QStringLiteral("«Đ»")), qPrintable(notices.at(1)));
    s->post();
    // Read straight from the table to check the stored value, trailing blank included.
    SqlStatement st;
    st.setDatabase(m_md->DB);
    st.setTransaction(m_md->Tr);
    st.setSql(QStringLiteral("select FAMILY_STUDENT from TBL_STUDENTS where ID = 1"));
    st.execQuery();
    QCOMPARE(st.value(0).toString(), QStringLiteral("Яковлева-Нгуен "));
    st.close();
    // Back as the other tests expect it.
    execSql(QStringLiteral("update TBL_STUDENTS set FAMILY_STUDENT = 'Яковлева' where ID = 1"));
    openStudents();
}

// QTEST_MAIN supplies main and runs the slots; the included moc file holds the generated code for
// Q_OBJECT.
QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"

void TstDialogs::studentCardRulesKeepTheDialogOpen_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QDate>("born");
    QTest::addColumn<QDate>("contract");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("message");
    // Taken when the rows are built, so "tomorrow" is relative to the run date.
    const QDate today = QDate::currentDate();
    // The other dates are valid or empty so that only the surname breaks a rule.
    QTest::newRow("no surname") << "" << QDate(2001, 5, 2) << QDate() << "sDBEdit1"
                                << "Укажите фамилию";
    // A surname of blanks counts as missing.
    QTest::newRow("blank surname") << "   " << QDate() << QDate() << "sDBEdit1"
                                   << "Укажите фамилию";
    QTest::newRow("born tomorrow") << "Яковлев" << today.addDays(1) << QDate() << "sDBDateEdit1"
                                   << "Дата рождения";
    // A contract dated before the birth date is refused on the contract date editor.
    QTest::newRow("contract before birth")
        << "Яковлев" << QDate(2001, 5, 2) << QDate(2000, 9, 1) << "sDBDateEdit2"
        << "Дата договора";
}

void TstDialogs::studentCardRulesKeepTheDialogOpen()
{
    QFETCH(QString, surname);
    QFETCH(QDate, born);
    QFETCH(QDate, contract);
    QFETCH(QString, marked);
    QFETCH(QString, message);
    Dataset* s = m_md->SQLStudents;
    s->edit();
    // Values are set on the row directly rather than typed, so each case starts already breaking
    // its rule.
    s->setValue(QStringLiteral("FAMILY_STUDENT"), surname);
    // An invalid QDate stands for an empty date and is stored as null.
    s->setValue(QStringLiteral("BIRTH_DATE"), born.isValid() ? QVariant(born) : QVariant());
    s->setValue(QStringLiteral("DATA_DOGOVOR"),
                contract.isValid() ? QVariant(contract) : QVariant());
    QString shown, focus;
    bool visible = false;
    const int result = execWith(m_card.get(), [&](QWidget*) {
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        // Clicking OK runs the checks; the message box is answered Ok.
        QTest::mouseClick(m_card->sBitBtn1, Qt::LeftButton);
        shown = MessageBoxes::lastRequest().text;
        focus = nameOfFocus();
        visible = m_card->isVisible();
        pressKey(nullptr, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY2(shown.contains(message), qPrintable(shown));
    QCOMPARE(focus, marked);
    // The dialog must still be up after the refusal.
    QVERIFY(visible);
    // Everything typed is still in the row for the clerk to correct.
    QCOMPARE(s->asString(QStringLiteral("FAMILY_STUDENT")), surname);
    // The edited row is dropped so student 1 keeps its fixture values.
    s->cancel();
}
