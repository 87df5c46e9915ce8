/*
 * Checks the per-student history window and the audit log window against the entries that the
 * fixture's inserts, updates and deletes leave in TBL_AUDIT. initTestCase first writes the fixture
 * through TestDb, whose changes the windows credit to SYSDBA. It then renames a faculty as KASSA1
 * through runAs, so the log has two authors. Only after that does it connect the shared TmdData,
 * so its transaction starts once every change is committed. Each test builds its own window over
 * that TmdData, calls reload and reads the AuditEntriesModel through text(row, column). The counts
 * below come from nine entries: two faculty inserts, two student inserts, the payment's insert,
 * update and delete, the student update and KASSA1's faculty rename.
 */
#include "ReportTestTools.h"
#include "TestDb.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "dialogs/AuditEntriesModel.h"
#include "dialogs/TfrmAuditLog.h"
#include "dialogs/TfrmHistory.h"
#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Students 1 and 2; payment 7 of student 1 is edited and deleted, student 1 renamed, a
// faculty renamed by another user, and one old entry moved 40 days back.
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Медицинский')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID) VALUES (1, 'Иванов', 'Иван', 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT) VALUES (2, 'Петров', 'Пётр')
^
INSERT INTO TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY) VALUES (7, 1, '2026-03-05', 100)
^
UPDATE TBL_PAYS SET STUDY_PAY = 150 WHERE ID = 7
^
DELETE FROM TBL_PAYS WHERE ID = 7
^
UPDATE TBL_STUDENTS SET FAMILY_STUDENT = 'Сидоров', FACULTY_ID = 2 WHERE ID = 1
^
GRANT ALL ON TBL_FACULTIES TO USER KASSA1
^
UPDATE TBL_AUDIT SET CHANGED_AT = DATEADD(-40 DAY TO CURRENT_TIMESTAMP) WHERE TABLE_NAME = 'TBL_STUDENTS' AND ROW_ID = 2
)SQL";

// Runs one statement in its own connection as the given user, with a role if one is given, inside
// a write concurrency transaction that is then committed. The audit therefore records that account
// rather than the one TestDb uses. The user replaces the first of the default parameters, so that
// entry must be the one naming the user.
void runAs(const QString& path, const QString& user, const QString& sql,
           const QString& role = QString())
{
    QStringList params = DatabaseCreator::defaultParams();
    params[0] = QStringLiteral("user_name=") + user;
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    Database db;
    db.setDatabaseName(path);
    db.setParams(params);
    db.connect();
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(sql);
    st.execQuery();
    st.close();
    tr.commit();
}

// Texts of one model column, top row first, as AuditEntriesModel::text formats them.
QStringList column(const AuditEntriesModel* m, int c)
{
    QStringList texts;
    for (int r = 0; r < m->rowCount(); ++r)
        texts << m->text(r, c);
    return texts;
}

// Combo box entries in their shown order, including the leading all-items entry.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class tst_auditwindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Shared data module for every window, connected in initTestCase only after the fixture and
    // KASSA1's change are written.
    std::unique_ptr<TmdData> m_md;
    // Scratch folder for the exported workbook, removed together with the test object.
    QTemporaryDir m_out;

  private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(false);
        // Eight of the nine entries come from this fixture and are credited to SYSDBA; the runAs
        // below adds the ninth as KASSA1.
        m_db->exec(QString::fromUtf8(kFixture));
        runAs(m_db->path(), QStringLiteral("KASSA1"),
              QStringLiteral("update TBL_FACULTIES set NAME_FACULTY = 'Юридический' where ID = 2"));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
    }
    void cleanupTestCase()
    {
        // The data module goes first, so its connection is released before TestDb is destroyed.
        m_md.reset();
        m_db.reset();
    }

    void historyShowsTheStudentAndTheirPaymentsNewestFirst()
    {
        // Student 1 has five entries: its own insert and update, and the insert, update and delete
        // of payment 7. Newest first, the rename tops the list and the student's insert ends it.
        TfrmHistory w(*m_md, 1);
        w.reload();
        QCOMPARE(w.objectName(), QStringLiteral("frmHistory"));
        QCOMPARE(w.tblHistory->objectName(), QStringLiteral("tblHistory"));
        // The title uses the student's current surname, Сидоров, not the Иванов stored at insert.
        QCOMPARE(w.windowTitle(), QStringLiteral("История изменений: Сидоров Иван"));
        const AuditEntriesModel* m = w.model();
        QCOMPARE(column(m, AuditEntriesModel::What),
                 QStringList({"Студент", "Оплата от 05.03.2026", "Оплата от 05.03.2026",
                              "Оплата от 05.03.2026", "Студент"}));
        QCOMPARE(column(m, AuditEntriesModel::Action),
                 QStringList({"Изменение", "Удаление", "Изменение", "Добавление", "Добавление"}));
        // Keys named as the lists name them now.
        QCOMPARE(m->text(0, AuditEntriesModel::Changes),
                 QStringLiteral("Фамилия: Иванов → Сидоров\nФакультет: Экономический → "
                                "Юридический"));
        // Row 2 is the payment update; amounts are shown with two decimals.
        QCOMPARE(m->text(2, AuditEntriesModel::Changes),
                 QStringLiteral("Оплата обучения: 100.00 → 150.00"));
        QCOMPARE(m->text(0, AuditEntriesModel::Who), QStringLiteral("SYSDBA"));
        QCOMPARE(w.lblHistoryCount->text(), QStringLiteral("Изменений: 5"));
        // Every line of the changes is visible in its row.
        QVERIFY(w.tblHistory->rowHeight(0) > w.tblHistory->rowHeight(2));
    }

    void historyOfAStudentWithoutEntries()
    {
        // No student has id 99, so the model is empty and the count label switches to its
        // no-entries wording.
        TfrmHistory w(*m_md, 99);
        w.reload();
        QCOMPARE(w.model()->rowCount(), 0);
        QCOMPARE(w.lblHistoryCount->text(), QStringLiteral("Изменений не записано"));
    }

    void logOpensOnTheLast30Days()
    {
        TfrmAuditLog w(*m_md);
        w.reload();
        QCOMPARE(w.objectName(), QStringLiteral("frmAuditLog"));
        QCOMPARE(w.edtAuditTo->date(), QDate::currentDate());
        QCOMPARE(w.edtAuditFrom->date(), QDate::currentDate().addDays(-30));
        // The user list holds the all-users entry, then KASSA1 and SYSDBA, the two accounts in the
        // entries. The table list also names tables with no entries here, such as Страны, so it
        // does not depend on the data.
        QCOMPARE(items(w.cbAuditUser), QStringList({"<Все пользователи>", "KASSA1", "SYSDBA"}));
        QCOMPARE(items(w.cbAuditTable), QStringList({"<Все таблицы>", "Студенты", "Оплаты",
                                                     "Факультеты", "Страны", "Источники оплаты"}));
        // Petrov's insert lies 40 days back.
        QCOMPARE(w.model()->rowCount(), 8);
        // KASSA1's faculty rename is the newest entry, so it comes first; the student rename
        // follows, labelled with the student's current name.
        QCOMPARE(w.model()->text(0, AuditEntriesModel::Who), QStringLiteral("KASSA1"));
        QCOMPARE(w.model()->text(1, AuditEntriesModel::What),
                 QStringLiteral("Студент: Сидоров Иван"));
        QCOMPARE(w.lblAuditCount->text(), QStringLiteral("Записей: 8"));
    }

    void logFilters_data()
    {
        QTest::addColumn<int>("fromDaysAgo");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        // Worked counts: KASSA1 made only the faculty rename; payments have an insert, an update
        // and a delete; SYSDBA touched faculties only through the two inserts; sixty days reach
        // Petrov's moved insert, giving two inserts plus the rename for students.
        QTest::newRow("user") << 30 << "KASSA1"
                              << "" << 1;
        QTest::newRow("table") << 30 << ""
                               << "Оплаты" << 3;
        QTest::newRow("user and table") << 30 << "SYSDBA"
                                        << "Факультеты" << 2;
        QTest::newRow("longer period") << 60 << ""
                                       << "Студенты" << 3;
    }

    void logFilters()
    {
        QFETCH(int, fromDaysAgo);
        QFETCH(QString, user);
        QFETCH(QString, table);
        QFETCH(int, rows);
        TfrmAuditLog w(*m_md);
        w.reload();
        // setDate applies at once here, unlike typing, which waits for Enter as the next test
        // shows.
        w.edtAuditFrom->setDate(QDate::currentDate().addDays(-fromDaysAgo));
        if (!user.isEmpty())
            w.cbAuditUser->setCurrentIndex(w.cbAuditUser->findText(user));
        if (!table.isEmpty())
            w.cbAuditTable->setCurrentIndex(w.cbAuditTable->findText(table));
        QCOMPARE(w.model()->rowCount(), rows);
    }

    void enterInADateAppliesItAndEscCloses()
    {
        TfrmAuditLog w(*m_md);
        w.reload();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.edtAuditFrom->setFocus();
        // Selecting the year section and typing next year's number moves the start past today, so
        // once applied the period holds no entries.
        w.edtAuditFrom->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(w.edtAuditFrom, QString::number(QDate::currentDate().year() + 1));
        // Typing alone reads nothing; Enter applies the date and leaves the window open.
        QCOMPARE(w.model()->rowCount(), 8);
        QTest::keyClick(w.edtAuditFrom, Qt::Key_Return);
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(w.isVisible());
        QTest::keyClick(w.edtAuditFrom, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void xlsxHoldsWhatIsShown()
    {
        TfrmAuditLog w(*m_md);
        w.reload();
        w.cbAuditTable->setCurrentIndex(w.cbAuditTable->findText(QStringLiteral("Студенты")));
        const QString path = m_out.filePath(QStringLiteral("log.xlsx"));
        QString suggested;
        // The static chooser hook stands in for the file dialog: it records the suggested name and
        // returns a path in the scratch folder. It is cleared right after the click so later tests
        // do not reuse it.
        TfrmAuditLog::setFileChooser([&](QWidget*, const QString& s, const QString&) {
            suggested = s;
            return path;
        });
        QTest::mouseClick(w.btnAuditXlsx, Qt::LeftButton);
        TfrmAuditLog::setFileChooser({});
        QVERIFY(suggested.startsWith(QStringLiteral("Журнал изменений ")));
        // Row 1 holds the headers. With the students filter, the last 30 days give two entries:
        // the rename in row 2, with its two-line changes in column F, and student 1's insert in
        // row 3 under the current name.
        const QMap<QString, QString> cells = ReportTestTools::xlsxCells(path);
        QCOMPARE(cells.value(QStringLiteral("A1")), QStringLiteral("Когда"));
        QCOMPARE(cells.value(QStringLiteral("F2")),
                 QStringLiteral("Фамилия: Иванов → Сидоров\nФакультет: Экономический → "
                                "Юридический"));
        QCOMPARE(cells.value(QStringLiteral("D3")), QStringLiteral("Студент: Сидоров Иван"));
        // One entry a row: nothing under the two students' entries.
        QVERIFY(!cells.contains(QStringLiteral("A4")));
    }

    // Pictures of both windows on the demo database after a day's work of three accounts:
    // SELVORA_AUDIT_SCREENSHOTS names the folder (history.png, audit-log.png).
    void screenshotsOfTheDemo()
    {
        const QString shots = qEnvironmentVariable("SELVORA_AUDIT_SCREENSHOTS");
        if (shots.isEmpty())
            QSKIP("SELVORA_AUDIT_SCREENSHOTS names no folder");
        TestDb demo(true);
        // Three accounts get roles; each runAs below then makes a change as one of them, so both
        // windows show several authors.
        demo.exec(QStringLiteral("GRANT SELVORA_ACCOUNTANT TO USER BUH1\n^\n"
                                 "GRANT SELVORA_CLERK TO USER KASSA1\n^\n"
                                 "GRANT SELVORA_ADMIN TO USER ADMIN1"));
        const QString db = demo.path();
        const QString sysdba = QStringLiteral("SYSDBA");
        runAs(db, sysdba,
              QStringLiteral("update TBL_STUDENTS set NUM_DOGOVOR = 'ДГ-2023/118', "
                             "DOGOVOR_TO = '2028-06-30' where ID = 1"));
        runAs(db, QStringLiteral("KASSA1"),
              QStringLiteral(
                  "insert into TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, "
                  "KURS_BY_DAY, PAY_FROM_ID) values (1, current_date, 1500, 300, 91.2, 4)"),
              QStringLiteral("SELVORA_CLERK"));
        runAs(db, QStringLiteral("BUH1"),
              QStringLiteral("update TBL_PAYS set STUDY_PAY = 1550, KURS_BY_DAY = 91.35 where "
                             "STUDENT_ID = 1 and DATA_PAY = current_date"),
              QStringLiteral("SELVORA_ACCOUNTANT"));
        runAs(db, QStringLiteral("BUH1"),
              QStringLiteral("update TBL_STUDENTS set NAME_STUDENT = 'Максим', FACULTY_ID = 2, "
                             "NUM_KURS = 3 where ID = 1"),
              QStringLiteral("SELVORA_ACCOUNTANT"));
        runAs(db, sysdba,
              QStringLiteral("delete from TBL_PAYS where STUDENT_ID = 1 and DATA_PAY = "
                             "'2023-09-08'"));
        runAs(db, QStringLiteral("ADMIN1"),
              QStringLiteral("update TBL_PAYS_FROM set NAME_PAY_FROM = NAME_PAY_FROM || ' (банк)' "
                             "where ID = 4"),
              QStringLiteral("SELVORA_ADMIN"));
        TmdData md(demo.dir());
        md.connectAndStart();
        {
            // The history window lives in its own block, so it is destroyed before the log window
            // is built.
            TfrmHistory w(md, 1);
            w.reload();
            w.resize(1100, 520);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.model()->rowCount() >= 4);
            QVERIFY(w.grab().save(QDir(shots).filePath(QStringLiteral("history.png"))));
        }
        TfrmAuditLog w(md);
        w.reload();
        w.resize(1200, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.model()->rowCount() >= 6);
        QVERIFY(w.grab().save(QDir(shots).filePath(QStringLiteral("audit-log.png"))));
    }
};

QTEST_MAIN(tst_auditwindows)
#include "tst_auditwindows.moc"
