/*
 * Tests the data-aware editors bound through a DataSource to a Dataset: text, date, calculator
 * number, lookup combo, read-only text, the charset validator and the attached label. initTestCase
 * loads the fixture once and connects with the WIN1251 character set. init starts a transaction,
 * builds a fresh host widget and opens both datasets; cleanup destroys the host and rolls back. A
 * row posted in one test therefore never reaches the next. DbErrorReport's handler collects
 * messages in m_reports instead of showing dialogs, so tests can count them.
 */
#include "DialogDriver.h"
#include "TestDb.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/Calculator.h"
#include "platform/widgets/DbAttachedLabel.h"
#include "platform/widgets/DbCalcEdit.h"
#include "platform/widgets/DbCharsetValidator.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbDatePopup.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbErrorReport.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/DbText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <memory>

using DialogDriver::pressKey;
using DialogDriver::typeText;

namespace {

// Three students, which tests address by row index 0, 1 and 2. The first has every field set, the
// second has a NULL birth date and sum, and the third has FACULTY_ID -1, which matches no faculty.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, BIRTH_DATE, FACULTY_ID, SUM_BY_YEAR) VALUES (1, 'Яковлев', '2001-03-04', 1, 1500.5)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, BIRTH_DATE, FACULTY_ID, SUM_BY_YEAR) VALUES (2, 'Абрамов', NULL, 2, NULL)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, BIRTH_DATE, FACULTY_ID, SUM_BY_YEAR) VALUES (3, 'Чернов', '1999-12-31', -1, 20)
)";

const char* kStudentsSelect =
    "select ID, FAMILY_STUDENT, BIRTH_DATE, FACULTY_ID, SUM_BY_YEAR from TBL_STUDENTS order by ID";
// Parameters carry the field names, and the row is found by :OLD_ID.
const char* kStudentsUpdate =
    "update TBL_STUDENTS set FAMILY_STUDENT = :FAMILY_STUDENT, BIRTH_DATE = :BIRTH_DATE, "
    "FACULTY_ID = :FACULTY_ID, SUM_BY_YEAR = :SUM_BY_YEAR where ID = :OLD_ID";

} // namespace

class TstDbEditors : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typingEntersEditStateAndShowsInOtherEditors();
    void editorsFollowTheCurrentRow();
    void closedDatasetLeavesEditorsEmptyAndReadOnly();
    void dateEditor_data();
    void dateEditor();
    void emptyDateIsStoredAsNull();
    void invalidDateIsKeptAndReportedOnLeaving();
    void enterWithInvalidDateStaysInTheEditor();
    void datePickerWritesThePickedDay();
    void calcEditor_data();
    void calcEditor();
    void calculator_data();
    void calculator();
    void calculatorPopupWritesItsResult();
    void numberOutOfRangeIsRefusedWithTheRange_data();
    void numberOutOfRangeIsRefusedWithTheRange();
    void storedValueOutOfRangeIsShownAndCanBeCorrected();
    void calculatorResultOutOfRangeIsRefused();
    void textTheDatabaseCannotHoldIsRefused_data();
    void textTheDatabaseCannotHoldIsRefused();
    void lookupShowsTextForKey_data();
    void lookupShowsTextForKey();
    void lookupChoiceWritesKeyAndUntouchedKeepsIt();
    void lookupCloseUpFiresOnEveryClose();
    void lookupArrowKeysChangeKeyWithoutCloseUp();
    void lookupListsRowsOfTheReopenedList();
    void dbTextShowsDisplayText();
    void writeErrorIsReportedNotThrown();
    void labelSitsFivePixelsLeftOfItsEditor();

  private:
    Dataset* makeSet(const QString& select, const QString& update = {});
    void showHost();
    // A calculator editor of the current student's sum per year, on the host.
    DbCalcEdit* sumByYearEditor();
    void leave(QWidget* editor);
    QVariant storedValue(const QString& column, int id);

    // Made once in initTestCase; the fixture rows live in it for the whole test case.
    std::unique_ptr<TestDb> m_testDb;
    Database m_db;
    // One transaction shared by both datasets and storedValue, so a value posted in a test can be
    // read back before any commit.
    Transaction m_tr;
    // Parent of every dataset, data source and editor a test makes, so resetting it in cleanup
    // deletes them all.
    std::unique_ptr<QWidget> m_host;
    Dataset* m_students = nullptr;
    DataSource* m_studentSource = nullptr;
    Dataset* m_faculties = nullptr;
    DataSource* m_facultySource = nullptr;
    // A focus target that leave() moves to, so an editor loses focus the way a user's Tab would
    // cause.
    DbEdit* m_otherEditor = nullptr;
    // Every message passed to DbErrorReport since init.
    QStringList m_reports;
};

void TstDbEditors::initTestCase()
{
    m_testDb = std::make_unique<TestDb>(false);
    QVERIFY(m_testDb->isValid());
    m_testDb->exec(QString::fromUtf8(kFixture));
    m_db.setDatabaseName(m_testDb->path());
    // The charset tests depend on this connection character set.
    m_db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251")});
    m_db.connect();
    m_tr.setDatabase(&m_db);
    m_tr.setParams({QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
                    QStringLiteral("read_committed"), QStringLiteral("rec_version")});
}

// The dataset is parented to the host, so cleanup deletes it. fetchAll loads every row, so
// setCurrentRow can reach any index at once.
Dataset* TstDbEditors::makeSet(const QString& select, const QString& update)
{
    auto* ds = new Dataset(m_host.get());
    ds->setDatabase(&m_db);
    ds->setTransaction(&m_tr);
    ds->setSelectSql(select);
    ds->setUpdateSql(update);
    ds->setFetchAll(true);
    return ds;
}

void TstDbEditors::init()
{
    // Started before the datasets open, because they read through it.
    m_tr.start();
    m_host = std::make_unique<QWidget>();
    m_host->resize(500, 300);
    m_students = makeSet(QString::fromUtf8(kStudentsSelect), QString::fromUtf8(kStudentsUpdate));
    m_studentSource = new DataSource(m_host.get());
    m_studentSource->setDataset(m_students);
    m_faculties = makeSet(QStringLiteral("select ID, NAME_FACULTY from TBL_FACULTIES order by ID"));
    m_facultySource = new DataSource(m_host.get());
    m_facultySource->setDataset(m_faculties);
    m_students->open();
    m_faculties->open();
    // Somewhere to move the focus to.
    m_otherEditor = new DbEdit(m_host.get());
    m_otherEditor->setGeometry(300, 250, 100, 21);
    m_reports.clear();
    // Stores messages instead of showing them, so tests can count and inspect reports.
    DbErrorReport::setHandler([this](QWidget*, const QString& message) { m_reports << message; });
}

void TstDbEditors::cleanup()
{
    // Cleared before the host is destroyed, so nothing reported during teardown calls into a test
    // that has ended.
    DbErrorReport::setHandler({});
    m_host.reset();
    // Rolls back anything a test posted or inserted, so the fixture is the same for every test.
    if (m_tr.active())
        m_tr.rollback();
}

DbCalcEdit* TstDbEditors::sumByYearEditor()
{
    auto* sum = new DbCalcEdit(m_host.get());
    sum->setDataSource(m_studentSource);
    sum->setDataField(QStringLiteral("SUM_BY_YEAR"));
    return sum;
}

void TstDbEditors::showHost()
{
    m_host->show();
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
}

// Tab is used on purpose: a focus change for another reason, such as the window becoming active,
// is not counted as leaving, as invalidDateIsKeptAndReportedOnLeaving shows.
void TstDbEditors::leave(QWidget* editor)
{
    QVERIFY(editor->hasFocus());
    m_otherEditor->setFocus(Qt::TabFocusReason);
    QVERIFY(m_otherEditor->hasFocus());
}

// Reads through the shared transaction, so posted but uncommitted values are seen. The column name
// is put straight into the SQL text, and only the key is a parameter.
QVariant TstDbEditors::storedValue(const QString& column, int id)
{
    SqlStatement st;
    st.setDatabase(&m_db);
    st.setTransaction(&m_tr);
    st.setSql(QStringLiteral("select %1 from TBL_STUDENTS where ID = :ID").arg(column));
    st.setParam(QStringLiteral("ID"), id);
    st.execQuery();
    const QVariant v = st.value(0);
    st.close();
    return v;
}

void TstDbEditors::typingEntersEditStateAndShowsInOtherEditors()
{
    auto* edit = new DbEdit(m_host.get());
    edit->setDataSource(m_studentSource);
    edit->setDataField(QStringLiteral("FAMILY_STUDENT"));
    auto* twin = new DbText(m_host.get());
    twin->setDataSource(m_studentSource);
    twin->setDataField(QStringLiteral("FAMILY_STUDENT"));
    showHost();
    QCOMPARE(edit->text(), QStringLiteral("Яковлев"));
    QCOMPARE(edit->maxLength(), 50);

    edit->setFocus();
    // Puts the cursor at the end, so the typed text is appended to the stored name.
    edit->end(false);
    QCOMPARE(m_students->state(), Dataset::State::Browse);
    // The first accepted keystroke moves the dataset from Browse to Edit, and the change reaches
    // the other editor bound to the same field at once.
    typeText(edit, QStringLiteral("а-Ёж"));
    QCOMPARE(m_students->state(), Dataset::State::Edit);
    QCOMPARE(m_students->value(QStringLiteral("FAMILY_STUDENT")).toString(),
             QStringLiteral("Яковлева-Ёж"));
    QCOMPARE(twin->text(), QStringLiteral("Яковлева-Ёж"));
    QCOMPARE(edit->cursorPosition(), edit->text().size());

    // Clearing the text writes NULL; the editor never posts by itself.
    edit->selectAll();
    pressKey(edit, Qt::Key_Delete);
    QVERIFY(m_students->value(QStringLiteral("FAMILY_STUDENT")).isNull());
    QCOMPARE(m_students->state(), Dataset::State::Edit);
    // Cancel brings back the stored value in both editors.
    m_students->cancel();
    QCOMPARE(edit->text(), QStringLiteral("Яковлев"));
    QCOMPARE(twin->text(), QStringLiteral("Яковлев"));
    QVERIFY(m_reports.isEmpty());
}

void TstDbEditors::editorsFollowTheCurrentRow()
{
    auto* edit = new DbEdit(m_host.get());
    edit->setDataSource(m_studentSource);
    edit->setDataField(QStringLiteral("FAMILY_STUDENT"));
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    DbCalcEdit* sum = sumByYearEditor();
    auto* faculty = new DbLookupCombo(m_host.get());
    faculty->setListSource(m_facultySource);
    faculty->setKeyField(QStringLiteral("ID"));
    faculty->setListField(QStringLiteral("NAME_FACULTY"));
    faculty->setDataSource(m_studentSource);
    faculty->setDataField(QStringLiteral("FACULTY_ID"));

    QCOMPARE(date->displayText(), QStringLiteral("04.03.2001"));
    QCOMPARE(sum->text(), QStringLiteral("1500.5"));
    QCOMPARE(faculty->currentText(), QStringLiteral("Физический"));
    // Moving the current row refreshes every bound editor. On the second row the NULL date shows
    // as the empty mask and the NULL sum as empty text.
    m_students->setCurrentRow(1);
    QCOMPARE(edit->text(), QStringLiteral("Абрамов"));
    QCOMPARE(date->displayText(), QString::fromLatin1(DbDateEdit::kEmptyText));
    QCOMPARE(sum->text(), QString());
    QCOMPARE(faculty->currentText(), QStringLiteral("Химический"));
    m_students->setCurrentRow(2);
    QCOMPARE(date->displayText(), QStringLiteral("31.12.1999"));
    QCOMPARE(sum->text(), QStringLiteral("20"));
    // The key -1 matches no faculty, so no item is selected.
    QCOMPARE(faculty->currentIndex(), -1);

    // A value set from code shows in the editors at once.
    m_students->setValue(QStringLiteral("BIRTH_DATE"), QDate(2000, 1, 2));
    m_students->setValue(QStringLiteral("FACULTY_ID"), 1);
    QCOMPARE(date->displayText(), QStringLiteral("02.01.2000"));
    QCOMPARE(faculty->currentText(), QStringLiteral("Физический"));
}

void TstDbEditors::closedDatasetLeavesEditorsEmptyAndReadOnly()
{
    auto* edit = new DbEdit(m_host.get());
    edit->setDataSource(m_studentSource);
    edit->setDataField(QStringLiteral("FAMILY_STUDENT"));
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    auto* missing = new DbEdit(m_host.get());
    missing->setDataSource(m_studentSource);
    missing->setDataField(QStringLiteral("NO_SUCH_FIELD"));
    QVERIFY(!edit->isReadOnly());
    // A field the dataset lacks makes its editor read-only even while the dataset is open.
    QVERIFY(missing->isReadOnly());

    // Closing empties the editors and makes them read-only, and disables the picker; reopening
    // undoes all of it.
    m_students->close();
    QCOMPARE(edit->text(), QString());
    QVERIFY(edit->isReadOnly());
    QVERIFY(date->isReadOnly());
    QVERIFY(!date->pickerButton()->isEnabled());
    m_students->open();
    QCOMPARE(edit->text(), QStringLiteral("Яковлев"));
    QVERIFY(!edit->isReadOnly());
    QVERIFY(date->pickerButton()->isEnabled());
}

void TstDbEditors::dateEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QVariant>("field");

    QTest::newRow("full date") << "25122003"
                               << "25.12.2003" << true << QVariant(QDate(2003, 12, 25));
    QTest::newRow("leap day") << "29022004"
                              << "29.02.2004" << true << QVariant(QDate(2004, 2, 29));
    // With nothing typed the mask stays empty and counts as valid, which means NULL.
    QTest::newRow("nothing typed") << ""
                                   << "  .  .    " << true << QVariant();
    QTest::newRow("impossible day") << "31022003"
                                    << "31.02.2003" << false << QVariant();
    QTest::newRow("half typed") << "0501"
                                << "05.01.    " << false << QVariant();
    // The mask takes digits only, so letters change nothing and the dataset stays in Browse.
    QTest::newRow("letters are refused") << "ab"
                                         << "  .  .    " << true << QVariant();
    QTest::newRow("first day taken") << "01011900"
                                     << "01.01.1900" << true << QVariant(QDate(1900, 1, 1));
    QTest::newRow("last day taken") << "31122100"
                                    << "31.12.2100" << true << QVariant(QDate(2100, 12, 31));
    // Dates outside 1900–2100 are real dates but refused; these rows show that the range, not the
    // calendar, rejects them.
    QTest::newRow("year mistyped, too early") << "01091024"
                                              << "01.09.1024" << false << QVariant();
    QTest::newRow("year mistyped, too late") << "01092204"
                                             << "01.09.2204" << false << QVariant();
}

void TstDbEditors::dateEditor()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, valid);
    QFETCH(QVariant, field);

    // The second row starts with a NULL date, so each row begins from the empty mask.
    m_students->setCurrentRow(1); // BIRTH_DATE is NULL
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    showHost();
    QCOMPARE(date->displayText(), QStringLiteral("  .  .    "));
    date->setFocus();
    date->home(false);
    typeText(date, typed);
    QCOMPARE(date->displayText(), shown);
    QCOMPARE(date->hasInvalidInput(), !valid);
    // The field takes the typed date; input that is no date leaves it as it was.
    QCOMPARE(m_students->value(QStringLiteral("BIRTH_DATE")), field);
    // Only input that changed the text puts the dataset into Edit.
    QCOMPARE(m_students->state(),
             typed.isEmpty() || typed == "ab" ? Dataset::State::Browse : Dataset::State::Edit);
    leave(date);
    QCOMPARE(m_reports.size(), valid ? 0 : 1);
    // A real date outside the years taken says which years are.
    if (!valid && QDate::fromString(shown, QStringLiteral("dd.MM.yyyy")).isValid())
        QVERIFY2(m_reports.first().contains(QStringLiteral("от 01.01.1900 до 31.12.2100")),
                 qPrintable(m_reports.first()));
    // Leaving keeps the typed text, even when it was refused.
    QCOMPARE(date->displayText(), shown);
}

void TstDbEditors::emptyDateIsStoredAsNull()
{
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    showHost();
    QCOMPARE(date->displayText(), QStringLiteral("04.03.2001"));
    date->setFocus();
    // Selecting all and erasing clears the whole mask, which the field takes as NULL.
    date->selectAll();
    pressKey(date, Qt::Key_Backspace);
    QCOMPARE(date->displayText(), QStringLiteral("  .  .    "));
    QCOMPARE(date->text().size() <= 10, true);
    QCOMPARE(m_students->state(), Dataset::State::Edit);
    QVERIFY(m_students->value(QStringLiteral("BIRTH_DATE")).isNull());
    leave(date);
    QVERIFY(m_reports.isEmpty());
    // Posting writes NULL, and the editor still shows the empty mask.
    m_students->post();
    QVERIFY(storedValue(QStringLiteral("BIRTH_DATE"), 1).isNull());
    QCOMPARE(date->displayText(), QStringLiteral("  .  .    "));
}

void TstDbEditors::invalidDateIsKeptAndReportedOnLeaving()
{
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    auto* name = new DbEdit(m_host.get());
    name->setDataSource(m_studentSource);
    name->setDataField(QStringLiteral("FAMILY_STUDENT"));
    QSignalSpy reported(date, &DbEdit::errorReported);
    showHost();
    date->setFocus();
    date->home(false);
    // On the way "31.03.2001" is a date; the field still ends at the value before the typing.
    typeText(date, QStringLiteral("3102"));
    QCOMPARE(date->displayText(), QStringLiteral("31.02.2001"));
    QCOMPARE(m_students->value(QStringLiteral("BIRTH_DATE")).toDate(), QDate(2001, 3, 4));
    QCOMPARE(m_students->state(), Dataset::State::Edit);
    QVERIFY(m_reports.isEmpty());

    // Typing in another editor of the row does not wipe the pending input.
    name->setFocus(Qt::TabFocusReason);
    // Leaving by Tab reports the invalid date once, both through the signal and through the
    // handler, with the same message.
    QCOMPARE(reported.size(), 1);
    QVERIFY(reported.at(0).at(0).toString().contains(QStringLiteral("31.02.2001")));
    QCOMPARE(m_reports, QStringList{reported.at(0).at(0).toString()});
    typeText(name, QStringLiteral("ю"));
    QCOMPARE(date->displayText(), QStringLiteral("31.02.2001"));
    QCOMPARE(m_students->value(QStringLiteral("BIRTH_DATE")).toDate(), QDate(2001, 3, 4));

    // A popup of the editor's own, or another window, is not leaving it.
    date->setFocus(Qt::TabFocusReason);
    m_otherEditor->setFocus(Qt::ActiveWindowFocusReason);
    QCOMPARE(reported.size(), 1);

    // Cancelling the row shows the field again.
    m_students->cancel();
    QCOMPARE(date->displayText(), QStringLiteral("04.03.2001"));
    QVERIFY(!date->hasInvalidInput());
}

void TstDbEditors::enterWithInvalidDateStaysInTheEditor()
{
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    showHost();
    date->setFocus();
    date->home(false);
    // "99" makes the day 99, which is no date.
    typeText(date, QStringLiteral("99"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(date, &enter);
    // An accepted Enter means the editor kept the key and reported, instead of letting a dialog
    // close on an invalid date.
    QVERIFY(enter.isAccepted());
    QCOMPARE(m_reports.size(), 1);

    // With a real date Enter is passed on (to a dialog's default button).
    date->home(false);
    // Typing "01" over the day gives a valid date again.
    typeText(date, QStringLiteral("01"));
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(date, &enter2);
    QVERIFY(!enter2.isAccepted());
    QCOMPARE(m_reports.size(), 1);
}

void TstDbEditors::datePickerWritesThePickedDay()
{
    m_students->setCurrentRow(1);
    auto* date = new DbDateEdit(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    date->setGeometry(10, 10, 86, 21);
    showHost();
    date->setFocus();
    date->pickerButton()->click();
    QVERIFY(date->popup());
    QTRY_VERIFY(date->popup()->isVisible());
    // For a NULL field the calendar opens on today.
    QCOMPARE(date->popup()->calendar()->selectedDate(), QDate::currentDate());
    // Emitting clicked stands for a user picking that day; the popup closes and the field takes
    // the date.
    emit date->popup()->calendar()->clicked(QDate(2002, 7, 15));
    QVERIFY(!date->popup()->isVisible());
    QCOMPARE(date->displayText(), QStringLiteral("15.07.2002"));
    QCOMPARE(m_students->value(QStringLiteral("BIRTH_DATE")).toDate(), QDate(2002, 7, 15));
    QCOMPARE(m_students->state(), Dataset::State::Edit);

    // The calendar opens on the editor's date.
    date->pickerButton()->click();
    QTRY_VERIFY(date->popup()->isVisible());
    QCOMPARE(date->popup()->calendar()->selectedDate(), QDate(2002, 7, 15));
    date->popup()->hide();
}

void TstDbEditors::calcEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("field");
    QTest::addColumn<bool>("valid");

    QTest::newRow("comma") << "1250,75"
                           << "1250,75" << QVariant(1250.75) << true;
    QTest::newRow("point") << "1250.75"
                           << "1250.75" << QVariant(1250.75) << true;
    QTest::newRow("negative") << "-3"
                              << "-3" << QVariant(-3.0) << true;
    QTest::newRow("empty") << ""
                           << "" << QVariant() << true;
    QTest::newRow("sign only") << "-"
                               << "-" << QVariant() << false;
    // "x" is refused, and so is a second decimal separator, whether comma or point: "1x2,5.6"
    // becomes "12,56", which is 12.56.
    QTest::newRow("letters and second separator refused") << "1x2,5.6"
                                                          << "12,56" << QVariant(12.56) << true;
}

void TstDbEditors::calcEditor()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QVariant, field);
    QFETCH(bool, valid);

    m_students->setCurrentRow(1); // SUM_BY_YEAR is NULL
    DbCalcEdit* sum = sumByYearEditor();
    showHost();
    sum->setFocus();
    typeText(sum, typed);
    QCOMPARE(sum->text(), shown);
    QCOMPARE(m_students->value(QStringLiteral("SUM_BY_YEAR")), field);
    QCOMPARE(sum->hasInvalidInput(), !valid);
    leave(sum);
    QCOMPARE(m_reports.size(), valid ? 0 : 1);
    // Only a valid, non-empty entry is posted and read back; the second row has ID 2.
    if (valid && !typed.isEmpty()) {
        m_students->post();
        QCOMPARE(storedValue(QStringLiteral("SUM_BY_YEAR"), 2), field);
    }
}

void TstDbEditors::calculator_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("error");

    QTest::newRow("sum") << "12+30=" << 0.0 << "42" << false;
    // No operator precedence: keys work in the order pressed, so 2+3*4 is (2+3)*4 = 20.
    QTest::newRow("in the order pressed") << "2+3*4=" << 0.0 << "20" << false;
    // A second operator shows the running result, here 10-4 = 6.
    QTest::newRow("running result") << "10-4-" << 0.0 << "6" << false;
    QTest::newRow("decimals") << "1.5*3=" << 0.0 << "4.5" << false;
    QTest::newRow("comma key") << "7,25-0,25=" << 0.0 << "7" << false;
    QTest::newRow("divide") << "1/8=" << 0.0 << "0.125" << false;
    // The calculator starts from the value it was given: 1500.5 * 2 = 3001.
    QTest::newRow("starts from the editor's number") << "*2=" << 1500.5 << "3001" << false;
    QTest::newRow("new number replaces the start") << "9" << 1500.5 << "9" << false;
    // Of two operators in a row, the last one counts: 6*2 = 12.
    QTest::newRow("operator pressed twice") << "6+*2=" << 0.0 << "12" << false;
    QTest::newRow("clear") << "55+1C" << 0.0 << "0" << false;
    QTest::newRow("divide by zero") << "5/0=" << 0.0 << "Ошибка" << true;
    // After an error, digits and operators change nothing until Clear.
    QTest::newRow("error holds until clear") << "5/0=3+" << 0.0 << "Ошибка" << true;
}

void TstDbEditors::calculator()
{
    QFETCH(QString, keys);
    QFETCH(double, start);
    QFETCH(QString, display);
    QFETCH(bool, error);

    Calculator calc;
    calc.setValue(start);
    QSignalSpy accepted(&calc, &Calculator::accepted);
    // A comma or point needs the "." button. Even digits are clicked and everything else is typed,
    // so both ways of input are exercised in one row.
    for (const QChar c : keys) {
        if (c == u',' || c == u'.')
            QVERIFY(calc.button(QStringLiteral(".")));
        // Half by button, half by key: both must work.
        if (c.isDigit() && c.digitValue() % 2 == 0)
            calc.button(QString(c))->click();
        else
            typeText(&calc, QString(c));
    }
    QCOMPARE(calc.displayText(), display);
    QCOMPARE(calc.hasError(), error);
    // OK emits accepted only when the display holds no error.
    calc.button(QStringLiteral("OK"))->click();
    QCOMPARE(accepted.size(), error ? 0 : 1);
}

void TstDbEditors::calculatorPopupWritesItsResult()
{
    DbCalcEdit* sum = sumByYearEditor();
    sum->setGeometry(10, 10, 121, 21);
    showHost();
    sum->setFocus();
    sum->calculatorButton()->click();
    QVERIFY(sum->calculator());
    QTRY_VERIFY(sum->calculator()->isVisible());
    // The popup starts from the field's value.
    QCOMPARE(sum->calculator()->displayText(), QStringLiteral("1500.5"));
    typeText(sum->calculator(), QStringLiteral("+0,25"));
    // Return closes the calculator and writes its result, 1500.5 + 0.25 = 1500.75, into the field,
    // which puts the dataset into Edit.
    pressKey(sum->calculator(), Qt::Key_Return);
    QVERIFY(!sum->calculator()->isVisible());
    QCOMPARE(sum->text(), QStringLiteral("1500.75"));
    QCOMPARE(m_students->value(QStringLiteral("SUM_BY_YEAR")).toDouble(), 1500.75);
    QCOMPARE(m_students->state(), Dataset::State::Edit);

    // Esc closes it and changes nothing.
    sum->calculatorButton()->click();
    QTRY_VERIFY(sum->calculator()->isVisible());
    typeText(sum->calculator(), QStringLiteral("7"));
    // Esc closes without writing, so the 7 typed is lost.
    pressKey(sum->calculator(), Qt::Key_Escape);
    QVERIFY(!sum->calculator()->isVisible());
    QCOMPARE(sum->text(), QStringLiteral("1500.75"));
}

namespace {

// A range as the messages write it: groups of digits apart by no-break spaces.
QString rangeText(const char* text)
{
    // "99_999" becomes "99", a no-break space, then "999".
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x00A0));
}

} // namespace

void TstDbEditors::numberOutOfRangeIsRefusedWithTheRange_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored"); // the field's value afterwards
    QTest::addColumn<QString>("range");   // in the message; empty when the input is taken

    // SUM_BY_YEAR is NUMERIC(15,2), row 1 holds 1500.5, row 2 NULL; FACULTY_ID is INTEGER.
    const QString amount = rangeText("от -99_999_999,99 до 99_999_999,99");
    QTest::newRow("largest amount")
        << "calc"
        << "SUM_BY_YEAR" << 1 << "99999999,99" << QVariant(99999999.99) << "";
    QTest::newRow("smallest amount")
        << "calc"
        << "SUM_BY_YEAR" << 1 << "-99999999.99" << QVariant(-99999999.99) << "";
    QTest::newRow("just over the largest")
        << "calc"
        << "SUM_BY_YEAR" << 1 << "100000000" << QVariant() << amount;
    QTest::newRow("just under the smallest")
        << "calc"
        << "SUM_BY_YEAR" << 1 << "-100000000" << QVariant() << amount;
    QTest::newRow("a thousandth over")
        << "calc"
        << "SUM_BY_YEAR" << 1 << "99999999,999" << QVariant() << amount;
    // This row uses the first student, whose sum is 1500.5, to show that refused input leaves an
    // existing value in place rather than clearing it.
    QTest::newRow("fifteen digits")
        << "calc"
        << "SUM_BY_YEAR" << 0 << "999999999999999" << QVariant(1500.5) << amount;
    QTest::newRow("text editor on an amount")
        << "text"
        << "SUM_BY_YEAR" << 1 << "12,5" << QVariant(12.5) << "";
    QTest::newRow("text editor over the amount")
        << "text"
        << "SUM_BY_YEAR" << 1 << "1e9" << QVariant() << amount;
    // The range shown is symmetric, with the same magnitude on both sides.
    const QString integer = rangeText("от -2_147_483_647 до 2_147_483_647");
    QTest::newRow("largest integer")
        << "text"
        << "FACULTY_ID" << 1 << "2147483647" << QVariant(2147483647) << "";
    QTest::newRow("integer just over")
        << "text"
        << "FACULTY_ID" << 1 << "2147483648" << QVariant(2) << integer;
    QTest::newRow("integer far over")
        << "text"
        << "FACULTY_ID" << 1 << "99999999999" << QVariant(2) << integer;
    // DbNumberRange(9999.9999, 4) narrows the editor below the column's own range.
    const QString rate = rangeText("от -9_999,9999 до 9_999,9999");
    QTest::newRow("within a narrowed range")
        << "rate"
        << "SUM_BY_YEAR" << 1 << "9999,99" << QVariant(9999.99) << "";
    QTest::newRow("just over a narrowed range")
        << "rate"
        << "SUM_BY_YEAR" << 1 << "10000" << QVariant() << rate;
}

void TstDbEditors::numberOutOfRangeIsRefusedWithTheRange()
{
    QFETCH(QString, editor);
    QFETCH(QString, field);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, range);

    m_students->setCurrentRow(row);
    // DbCalcEdit derives from DbEdit, so one pointer serves both; "rate" uses a calculator editor
    // with a narrowed range.
    DbEdit* edit =
        editor == QLatin1String("text") ? new DbEdit(m_host.get()) : new DbCalcEdit(m_host.get());
    if (editor == QLatin1String("rate"))
        edit->setRange(DbNumberRange(9999.9999, 4));
    edit->setDataSource(m_studentSource);
    edit->setDataField(field);
    edit->setGeometry(10, 10, 121, 21);
    showHost();
    edit->setFocus();
    edit->selectAll();
    typeText(edit, typed);
    // Refused input stays in the editor as typed; only the field keeps its old value.
    QCOMPARE(edit->text(), typed);
    QCOMPARE(edit->hasInvalidInput(), !range.isEmpty());
    // Both the number and its nullness are compared, since a NULL value also reads as 0.0.
    QCOMPARE(m_students->value(field).toDouble(), stored.toDouble());
    QCOMPARE(m_students->value(field).isNull(), stored.isNull());
    if (!range.isEmpty()) {
        // Told at once, while typing, and again on leaving.
        QVERIFY2(QToolTip::text().contains(range), qPrintable(QToolTip::text()));
        QVERIFY(QToolTip::text().contains(typed));
    }
    leave(edit);
    // Hidden so no tooltip is left over from this row.
    QToolTip::hideText();
    if (range.isEmpty()) {
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join('\n')));
        m_students->post();
        QCOMPARE(storedValue(field, m_students->value(QStringLiteral("ID")).toInt()).toDouble(),
                 stored.toDouble());
        return;
    }
    // Leaving reports once, naming the range and saying the field kept its previous value.
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).contains(range), qPrintable(m_reports.at(0)));
    QVERIFY(m_reports.at(0).contains(QStringLiteral("Поле сохранило прежнее значение")));
}

void TstDbEditors::storedValueOutOfRangeIsShownAndCanBeCorrected()
{
    // Written by another program, beyond what the editor takes.
    SqlStatement st;
    st.setDatabase(&m_db);
    st.setTransaction(&m_tr);
    st.setSql(QStringLiteral("update TBL_STUDENTS set SUM_BY_YEAR = 999999999999999 where ID = 3"));
    st.execQuery();
    st.close();
    // Reopening reloads the rows, so the dataset sees the value just written.
    m_students->close();
    m_students->open();
    QVERIFY(m_students->locate(QStringLiteral("ID"), 3));
    DbCalcEdit* sum = sumByYearEditor();
    showHost();
    QCOMPARE(sum->text(), QStringLiteral("999999999999999"));
    // Passing through it leaves it as it is and says nothing.
    sum->setFocus();
    // A stored value beyond the range is shown as it is and not marked invalid until the user
    // edits it.
    QVERIFY(!sum->hasInvalidInput());
    leave(sum);
    QVERIFY(m_reports.isEmpty());
    // Passing through writes nothing, so the row stays in Browse.
    QCOMPARE(m_students->state(), Dataset::State::Browse);

    sum->setFocus();
    sum->selectAll();
    typeText(sum, QStringLiteral("2500"));
    leave(sum);
    QVERIFY(m_reports.isEmpty());
    m_students->post();
    QCOMPARE(storedValue(QStringLiteral("SUM_BY_YEAR"), 3).toDouble(), 2500.0);
}

void TstDbEditors::calculatorResultOutOfRangeIsRefused()
{
    DbCalcEdit* sum = sumByYearEditor();
    sum->setGeometry(10, 10, 121, 21);
    showHost();
    sum->setFocus();
    sum->calculatorButton()->click();
    QTRY_VERIFY(sum->calculator()->isVisible());
    // 1500.5 × 1000000 = 1500500000, far above 99999999.99.
    typeText(sum->calculator(), QStringLiteral("*1000000"));
    pressKey(sum->calculator(), Qt::Key_Return);
    QVERIFY(!sum->calculator()->isVisible());
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.at(0).contains(rangeText("до 99_999_999,99")), qPrintable(m_reports.at(0)));
    // The refused result is not written; the editor and the field keep 1500.5.
    QCOMPARE(sum->text(), QStringLiteral("1500.5"));
    QCOMPARE(m_students->value(QStringLiteral("SUM_BY_YEAR")).toDouble(), 1500.5);
}

void TstDbEditors::textTheDatabaseCannotHoldIsRefused_data()
{
    QTest::addColumn<QString>("editor"); // a data-aware editor, or a plain search box
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");      // the editor's text afterwards
    QTest::addColumn<QStringList>("named"); // the characters each notice names

    for (const char* editor : {"data", "search"}) {
        const QString e = QString::fromLatin1(editor);
        // Each typed character that is refused gives its own notice, and the others are kept: "M",
        // "ller" and no "ü" or "王".
        QTest::addRow("%s: typed umlaut and CJK", editor)
            << e << "type"
            << "Müller王"
            << "ЯковлевMller" << QStringList{"«ü»", "«王»"};
        // A paste with any refused character is dropped whole and gives one notice naming every
        // refused character.
        QTest::addRow("%s: pasted umlaut and CJK", editor) << e << "paste"
                                                           << "Müller王"
                                                           << "Яковлев" << QStringList{"«ü», «王»"};
        QTest::addRow("%s: pasted Vietnamese", editor) << e << "paste"
                                                       << "Nguyễn Đức"
                                                       << "Яковлев" << QStringList{"«ễ», «Đ», «ứ»"};
        QTest::addRow("%s: pasted emoji", editor) << e << "paste"
                                                  << "😀😀"
                                                  << "Яковлев" << QStringList{"«😀»"};
        // A character with no visible shape is named by its code point, not shown.
        QTest::addRow("%s: invisible joiner named by its code", editor)
            << e << "paste"
            << "a\u200Db"
            << "Яковлев" << QStringList{"U+200D"};
        // Characters the code page holds pass with no notice at all.
        QTest::addRow("%s: Windows-1251 signs typed", editor) << e << "type"
                                                              << "ёЁ№€"
                                                              << "ЯковлевёЁ№€" << QStringList{};
        QTest::addRow("%s: Windows-1251 text pasted", editor) << e << "paste"
                                                              << "-Ёж «№5»"
                                                              << "Яковлев-Ёж «№5»" << QStringList{};
    }
}

void TstDbEditors::textTheDatabaseCannotHoldIsRefused()
{
    QFETCH(QString, editor);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QStringList, named);

    QLineEdit* edit = nullptr;
    if (editor == QLatin1String("data")) {
        auto* e = new DbEdit(m_host.get());
        e->setDataSource(m_studentSource);
        e->setDataField(QStringLiteral("FAMILY_STUDENT"));
        edit = e;
    } else {
        edit = new QLineEdit(QStringLiteral("Яковлев"), m_host.get());
        // Only construction with the box as parent is done here; the check below expects a
        // DbCharsetValidator on this box just as on DbEdit.
        new DbCharsetValidator(edit);
    }
    // QLineEdit::validator() returns a const pointer, so the const is cast away to connect the
    // spy.
    auto* validator = qobject_cast<DbCharsetValidator*>(const_cast<QValidator*>(edit->validator()));
    QVERIFY(validator);
    QSignalSpy refused(validator, &DbCharsetValidator::refused);
    edit->setGeometry(10, 10, 200, 21);
    showHost();
    edit->setFocus();
    edit->end(false);
    if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(input);
        QTest::keySequence(edit, QKeySequence::Paste);
    } else {
        typeText(edit, input);
    }
    QCOMPARE(edit->text(), text);
    QCOMPARE(refused.size(), named.size());
    for (qsizetype i = 0; i < named.size(); ++i) {
        const QString message = refused.at(i).at(0).toString();
        // Each name must be followed by a space in the message, so "«ü»" does not match inside a
        // longer list.
        QVERIFY2(message.contains(named.at(i) + QLatin1Char(' ')), qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("Windows-1251")));
    }
    // The clerk sees the last notice where he typed, without a window to close.
    if (!named.isEmpty())
        QCOMPARE(QToolTip::text(), refused.last().at(0).toString());
    // Hidden so the next row starts with no tooltip.
    QToolTip::hideText();
    QVERIFY(m_reports.isEmpty());
    if (editor != QLatin1String("data"))
        return;
    // What reaches the database is what the editor shows, never a "?".
    if (text != QStringLiteral("Яковлев"))
        m_students->post();
    // An unchanged row was never put into Edit, so it is not posted; either way the stored name
    // equals the editor's text.
    QCOMPARE(storedValue(QStringLiteral("FAMILY_STUDENT"), 1).toString(), text);
}

void TstDbEditors::lookupShowsTextForKey_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("first") << QVariant(1) << "Физический";
    QTest::newRow("second") << QVariant(2) << "Химический";
    // The key "2" given as text still finds the integer ID 2.
    QTest::newRow("key as text") << QVariant(QStringLiteral("2")) << "Химический";
    QTest::newRow("unknown key") << QVariant(-1) << "";
    QTest::newRow("no key") << QVariant() << "";
}

void TstDbEditors::lookupShowsTextForKey()
{
    QFETCH(QVariant, key);
    QFETCH(QString, text);

    DbLookupCombo box(m_host.get());
    box.setListSource(m_facultySource);
    box.setKeyField(QStringLiteral("ID"));
    box.setListField(QStringLiteral("NAME_FACULTY"));
    QCOMPARE(box.count(), 2);
    QSignalSpy changed(&box, &DbLookupCombo::keyChanged);
    box.setKey(key);
    QCOMPARE(box.currentText(), text);
    QCOMPARE(box.currentIndex() >= 0, !text.isEmpty());
    // The key is kept as set, found or not.
    QCOMPARE(box.key(), key);
    // keyChanged fires for each non-null key, even one that matches no row, and not for a null
    // key.
    QCOMPARE(changed.size(), key.isNull() ? 0 : 1);
}

void TstDbEditors::lookupChoiceWritesKeyAndUntouchedKeepsIt()
{
    m_students->setCurrentRow(2); // FACULTY_ID -1, no such faculty
    auto* box = new DbLookupCombo(m_host.get());
    box->setListSource(m_facultySource);
    box->setKeyField(QStringLiteral("ID"));
    box->setListField(QStringLiteral("NAME_FACULTY"));
    box->setDataSource(m_studentSource);
    box->setDataField(QStringLiteral("FACULTY_ID"));
    showHost();
    QCOMPARE(box->currentText(), QString());
    QCOMPARE(box->key(), QVariant(-1));

    // Reopening the list leaves the stored key alone.
    m_faculties->close();
    m_faculties->open();
    // Reopening the list neither edits the row nor replaces the unmatched key.
    QCOMPARE(m_students->state(), Dataset::State::Browse);
    QCOMPARE(m_students->value(QStringLiteral("FACULTY_ID")), QVariant(-1));

    box->setFocus();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    // Picking a row in the popup and pressing Return writes that row's key into the field.
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    pressKey(box->view(), Qt::Key_Return);
    QCOMPARE(box->currentText(), QStringLiteral("Химический"));
    QCOMPARE(m_students->state(), Dataset::State::Edit);
    QCOMPARE(m_students->value(QStringLiteral("FACULTY_ID")), QVariant(2));
    m_students->post();
    QCOMPARE(storedValue(QStringLiteral("FACULTY_ID"), 3), QVariant(2));
}

void TstDbEditors::lookupCloseUpFiresOnEveryClose()
{
    auto* box = new DbLookupCombo(m_host.get());
    box->setListSource(m_facultySource);
    box->setKeyField(QStringLiteral("ID"));
    box->setListField(QStringLiteral("NAME_FACULTY"));
    box->setKey(1);
    showHost();
    QList<QVariant> keysAtCloseUp;
    // Records the key at each closeUp, to show which key the combo holds when it closes.
    connect(box, &DbLookupCombo::closeUp, this, [&] { keysAtCloseUp << box->key(); });

    // Closed without a change.
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    box->hidePopup();
    // QTRY waits, because closeUp may arrive after the popup has hidden.
    QTRY_COMPARE(keysAtCloseUp.size(), 1);
    QCOMPARE(keysAtCloseUp.last(), QVariant(1));

    // Closed by Esc.
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    pressKey(box->view(), Qt::Key_Escape);
    QTRY_COMPARE(keysAtCloseUp.size(), 2);

    // Closed by a pick: the key is already the new one.
    QSignalSpy changed(box, &DbLookupCombo::keyChanged);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    pressKey(box->view(), Qt::Key_Return);
    // After a pick, the key has changed by the time closeUp fires.
    QTRY_COMPARE(keysAtCloseUp.size(), 3);
    QCOMPARE(keysAtCloseUp.last(), QVariant(2));
    QCOMPARE(changed.size(), 1);
}

void TstDbEditors::lookupArrowKeysChangeKeyWithoutCloseUp()
{
    auto* box = new DbLookupCombo(m_host.get());
    box->setListSource(m_facultySource);
    box->setKeyField(QStringLiteral("ID"));
    box->setListField(QStringLiteral("NAME_FACULTY"));
    box->setKey(1);
    showHost();
    box->setFocus();
    QSignalSpy closeUp(box, &DbLookupCombo::closeUp);
    QSignalSpy changed(box, &DbLookupCombo::keyChanged);
    // Down on the closed combo selects the next row and changes the key without opening the popup.
    pressKey(box, Qt::Key_Down);
    QCOMPARE(box->key(), QVariant(2));
    QCOMPARE(box->currentText(), QStringLiteral("Химический"));
    QCOMPARE(changed.size(), 1);
    // Gives any queued closeUp time to arrive before checking that none came.
    QTest::qWait(50);
    QCOMPARE(closeUp.size(), 0);
}

void TstDbEditors::lookupListsRowsOfTheReopenedList()
{
    DbLookupCombo box(m_host.get());
    box.setListSource(m_facultySource);
    box.setKeyField(QStringLiteral("ID"));
    box.setListField(QStringLiteral("NAME_FACULTY"));
    // Key 7 matches no row yet; the combo keeps it unmatched.
    box.setKey(7);
    QCOMPARE(box.currentText(), QString());
    SqlStatement insert;
    insert.setDatabase(&m_db);
    insert.setTransaction(&m_tr);
    insert.setSql(
        QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values (7, 'Ядерный')"));
    insert.execQuery();
    // The combo lists rows from the open dataset, so the inserted row appears only after a reopen,
    // and closing empties the list.
    QCOMPARE(box.count(), 2);
    m_faculties->close();
    QCOMPARE(box.count(), 0);
    m_faculties->open();
    QCOMPARE(box.count(), 3);
    // The kept key 7 is found once the reopened list holds it.
    QCOMPARE(box.currentText(), QStringLiteral("Ядерный"));
}

void TstDbEditors::dbTextShowsDisplayText()
{
    auto* text = new DbText(m_host.get());
    text->setDataSource(m_studentSource);
    text->setDataField(QStringLiteral("SUM_BY_YEAR"));
    text->setBold(true);
    text->setRightAligned(true);
    QVERIFY(text->font().bold());
    QVERIFY(text->alignment() & Qt::AlignRight);
    // The read-only text shows the amount with two decimals, unlike the editor's "1500.5".
    QCOMPARE(text->text(), QStringLiteral("1500.50"));
    m_students->setCurrentRow(1);
    // NULL shows as empty text, as does a closed dataset.
    QCOMPARE(text->text(), QString());
    auto* date = new DbText(m_host.get());
    date->setDataSource(m_studentSource);
    date->setDataField(QStringLiteral("BIRTH_DATE"));
    m_students->setCurrentRow(2);
    QCOMPARE(date->text(), QStringLiteral("31.12.1999"));
    QCOMPARE(text->text(), QStringLiteral("20.00"));
    m_students->close();
    QCOMPARE(text->text(), QString());
}

void TstDbEditors::writeErrorIsReportedNotThrown()
{
    // An empty list whose new rows draw their key from a generator the database lacks:
    // the first keystroke starts a row, and the database refuses.
    Dataset* empty =
        makeSet(QStringLiteral("select ID, FAMILY_STUDENT from TBL_STUDENTS where ID < 0"));
    empty->setGeneratorKey(QStringLiteral("ID"), QStringLiteral("GEN_NOT_THERE"));
    empty->open();
    DataSource source;
    source.setDataset(empty);
    auto* edit = new DbEdit(m_host.get());
    edit->setDataSource(&source);
    edit->setDataField(QStringLiteral("FAMILY_STUDENT"));
    QSignalSpy reported(edit, &DbEdit::errorReported);
    showHost();
    edit->setFocus();
    typeText(edit, QStringLiteral("Ю"));
    // The database error is caught and reported once, through both the signal and the handler; no
    // exception leaves the keystroke.
    QCOMPARE(reported.size(), 1);
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.first().contains(QStringLiteral("GEN_NOT_THERE")),
             qPrintable(m_reports.first()));
    // The failed insert is undone to Browse, while the editor keeps what was typed.
    QCOMPARE(empty->state(), Dataset::State::Browse);
    QCOMPARE(edit->text(), QStringLiteral("Ю"));
}

void TstDbEditors::labelSitsFivePixelsLeftOfItsEditor()
{
    auto* edit = new DbEdit(m_host.get());
    edit->setGeometry(96, 16, 297, 21);
    edit->setLabelText(QStringLiteral("Фамилия"));
    auto* label = edit->label();
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), m_host.get());
    QCOMPARE(label->buddy(), edit);
    // right() + 1 is the first pixel after the label, and five more reach the editor's left edge
    // at 96.
    QCOMPARE(label->geometry().right() + 1 + 5, 96);
    // Vertical centres may differ by at most one pixel, which allows for rounding.
    QVERIFY(qAbs(label->geometry().center().y() - edit->geometry().center().y()) <= 1);
    showHost();
    QVERIFY(label->isVisible());
    // The label follows when the editor moves, when its text changes, and when the editor is
    // hidden or shown.
    edit->move(150, 40);
    QCOMPARE(label->geometry().right() + 1 + 5, 150);
    edit->setLabelText(QStringLiteral("Дата рождения"));
    QCOMPARE(label->text(), QStringLiteral("Дата рождения"));
    QCOMPARE(label->geometry().right() + 1 + 5, 150);
    edit->hide();
    QVERIFY(!label->isVisible());
    edit->show();
    QVERIFY(label->isVisible());
}

QTEST_MAIN(TstDbEditors)
#include "tst_dbeditors.moc"
