/*
 * Checks the database's audit log as read through AuditQuery and rendered through AuditText. Each
 * test gets a fresh database filled from a small fixture, whose inserts are themselves logged, and
 * a Connection that writes in its own write transaction. Tests commit or roll back changes, then
 * read a student's history or the filtered log, and compare actions, changed columns and their
 * before and after texts. The decoding of the stored change text and the captions built from key
 * names are also checked directly.
 */
#include "TestDb.h"
#include "data/AuditQuery.h"
#include "data/AuditText.h"
#include "db/AuditSchema.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QtTest>

#include <memory>

namespace {

// Statements are separated by lines holding a single ^. Because the inserts are logged, each
// student starts with one Insert entry and the whole log starts with four entries.
const char* const kFixture =
    R"SQL(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Экономический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Медицинский')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, BIRTH_DATE, FACULTY_ID, NUM_KURS, SUM_BY_YEAR) VALUES (1, 'Иванов', 'Иван', '2001-03-05', 1, 2, 3000.5)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT) VALUES (2, 'Петров', 'Пётр')
)SQL";

// Holds a Database and a Transaction opened on the test file, optionally as another user. This
// lets writes from a second user run in a session of their own.
struct Connection
{
    explicit Connection(const QString& path, const QString& user = QString())
    {
        QStringList params = DatabaseCreator::defaultParams();
        if (!user.isEmpty())
            params[0] = QStringLiteral("user_name=") + user;
        db.setDatabaseName(path);
        db.setParams(params);
        db.connect();
        tr.setDatabase(&db);
        // With nowait, a lock conflict fails at once instead of waiting; concurrency gives the
        // transaction one consistent view.
        tr.setParams({QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
                      QStringLiteral("concurrency")});
    }

    // Runs sql with params in the transaction, started when needed and left running.
    void run(const QString& sql, const QVariantHash& params = {})
    {
        tr.startIfNeeded();
        SqlStatement st;
        st.setDatabase(&db);
        st.setTransaction(&tr);
        st.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.setParam(it.key(), it.value());
        // A failing statement throws DbError, as the tests catch it, and skips close. The
        // transaction is still running, so the caller decides between commit and rollback.
        st.execQuery();
        st.close();
    }
    // Runs and commits in one call, so nothing is left pending before the next read.
    void commit(const QString& sql, const QVariantHash& params = {})
    {
        run(sql, params);
        tr.commit();
    }

    // Declared before tr, which keeps a pointer to it; members are destroyed in reverse order, so
    // tr goes first.
    Database db;
    Transaction tr;
};

// Returns a pointer into e.changes for the named column, or nullptr when the entry holds no such
// column; the pointer is valid only while e lives.
const AuditSchema::ColumnChange* find(const AuditEntry& e, const char* column)
{
    for (const AuditSchema::ColumnChange& c : e.changes) {
        if (c.column == QLatin1String(column))
            return &c;
    }
    return nullptr;
}

} // namespace

// Lets data rows carry an absent before or after value, which stands for a null column.
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_audit : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void insertRecordsTheValuesThatAreSet();
    void editRecordsOnlyTheChangedColumn_data();
    void editRecordsOnlyTheChangedColumn();
    void saveWithoutChangeRecordsNothing();
    void deleteRecordsTheOldValues();
    void rolledBackChangeLeavesNoEntry();
    void paymentShowsInItsStudentsHistoryAfterDelete();
    void textsAreRecordedLiterally_data();
    void textsAreRecordedLiterally();
    void tooLongTextIsRefusedWithoutEntry();
    void userWithoutRightsOnTheLogIsRecorded();
    void logFilters_data();
    void logFilters();
    void readsAreCapped();
    void damagedTextEndsTheList_data();
    void damagedTextEndsTheList();
    void changeLinesNameKeysAndCaptions();

  private:
    // At most 100 entries of one student's history, newest first; the tests read entries[0] as the
    // latest change.
    AuditPage history(int student) { return AuditQuery(&m_c->db).studentHistory(student, 100); }

    std::unique_ptr<TestDb> m_testDb;
    std::unique_ptr<Connection> m_c;
};

void tst_audit::init()
{
    // A new database per test, so entries made by one test never appear in another.
    m_testDb = std::make_unique<TestDb>(false);
    QVERIFY(m_testDb->isValid());
    m_testDb->exec(QString::fromUtf8(kFixture));
    m_c = std::make_unique<Connection>(m_testDb->path());
}

void tst_audit::cleanup()
{
    // The connection is released before the database file it is opened on.
    m_c.reset();
    m_testDb.reset();
}

void tst_audit::insertRecordsTheValuesThatAreSet()
{
    // Student 1 was only inserted by the fixture, so that Insert is its one entry.
    const AuditPage page = history(1);
    QCOMPARE(page.entries.size(), 1);
    const AuditEntry& e = page.entries[0];
    QCOMPARE(e.action, AuditAction::Insert);
    QCOMPARE(e.table, QStringLiteral("TBL_STUDENTS"));
    QCOMPARE(e.rowId, 1);
    QCOMPARE(e.studentId.toInt(), 1);
    QCOMPARE(e.user, QStringLiteral("SYSDBA"));
    // The timestamp is only checked to be within ten minutes of now.
    QVERIFY(qAbs(e.changedAt.secsTo(QDateTime::currentDateTime())) < 600);
    QStringList columns;
    for (const auto& c : e.changes) {
        QVERIFY(!c.before.has_value());
        columns << c.column;
    }
    // The key is the entry's own; null columns (FACULTY_ID's default aside) are left out.
    QCOMPARE(columns, QStringList({"FAMILY_STUDENT", "NAME_STUDENT", "BIRTH_DATE", "FACULTY_ID",
                                   "NUM_KURS", "COUNTRY_ID", "SUM_BY_YEAR"}));
    QCOMPARE(*find(e, "FAMILY_STUDENT")->after, QStringLiteral("Иванов"));
    QCOMPARE(*find(e, "BIRTH_DATE")->after, QStringLiteral("05.03.2001"));
    QCOMPARE(*find(e, "SUM_BY_YEAR")->after, QStringLiteral("3000.50"));
    // COUNTRY_ID was not named in the insert yet is recorded as -1, so a column default counts as
    // a set value.
    QCOMPARE(*find(e, "COUNTRY_ID")->after, QStringLiteral("-1"));
}

void tst_audit::editRecordsOnlyTheChangedColumn_data()
{
    // Each row gives a column, a new value and the expected texts. Dates are written
    // day.month.year, numbers with two decimals (4000.0 gives 4000.00), and a null side is an
    // empty optional.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<QString>>("before");
    QTest::addColumn<std::optional<QString>>("after");
    QTest::newRow("text") << "FAMILY_STUDENT" << QVariant(QStringLiteral("Сидоров"))
                          << std::optional<QString>("Иванов") << std::optional<QString>("Сидоров");
    QTest::newRow("date") << "BIRTH_DATE" << QVariant(QDate(1999, 12, 31))
                          << std::optional<QString>("05.03.2001")
                          << std::optional<QString>("31.12.1999");
    QTest::newRow("number") << "SUM_BY_YEAR" << QVariant(4000.0)
                            << std::optional<QString>("3000.50")
                            << std::optional<QString>("4000.00");
    QTest::newRow("to null") << "NUM_KURS" << QVariant() << std::optional<QString>("2")
                             << std::optional<QString>();
    QTest::newRow("from null") << "NUM_DOGOVOR" << QVariant(QStringLiteral("Д-7"))
                               << std::optional<QString>() << std::optional<QString>("Д-7");
}

void tst_audit::editRecordsOnlyTheChangedColumn()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(std::optional<QString>, before);
    QFETCH(std::optional<QString>, after);
    // The program's own save writes every column; only the one that differs is recorded.
    m_c->commit(
        QStringLiteral("update TBL_STUDENTS set SEC_NAME_STUDENT = "
                       "SEC_NAME_STUDENT, DATA_DOGOVOR = DATA_DOGOVOR, %1 = :V where ID = 1")
            .arg(column),
        {{QStringLiteral("V"), value}});
    // Two entries: the fixture's Insert, then this Update in front of it.
    const AuditPage page = history(1);
    QCOMPARE(page.entries.size(), 2);
    const AuditEntry& e = page.entries[0];
    QCOMPARE(e.action, AuditAction::Update);
    QCOMPARE(e.changes.size(), 1);
    QCOMPARE(e.changes[0].column, column);
    QCOMPARE(e.changes[0].before, before);
    QCOMPARE(e.changes[0].after, after);
}

void tst_audit::saveWithoutChangeRecordsNothing()
{
    // The surname is set to the value it already holds, so the count stays at the fixture's single
    // entry.
    m_c->commit(QStringLiteral("update TBL_STUDENTS set FAMILY_STUDENT = 'Иванов' where ID = 1"));
    QCOMPARE(history(1).entries.size(), 1);
}

void tst_audit::deleteRecordsTheOldValues()
{
    m_c->commit(QStringLiteral("delete from TBL_STUDENTS where ID = 2"));
    const AuditPage page = history(2);
    // The fixture's Insert plus the Delete, newest first.
    QCOMPARE(page.entries.size(), 2);
    const AuditEntry& e = page.entries[0];
    QCOMPARE(e.action, AuditAction::Delete);
    QCOMPARE(e.rowId, 2);
    QCOMPARE(*find(e, "FAMILY_STUDENT")->before, QStringLiteral("Петров"));
    // A deleted row has no after value.
    QVERIFY(!find(e, "FAMILY_STUDENT")->after);
    // Gone from the table, the name still comes from what was recorded.
    QCOMPARE(e.studentName, QStringLiteral("Петров Пётр"));
}

void tst_audit::rolledBackChangeLeavesNoEntry()
{
    m_c->run(QStringLiteral("update TBL_STUDENTS set FAMILY_STUDENT = 'Отменённый' where ID = 1"));
    m_c->run(QStringLiteral("insert into TBL_PAYS (STUDENT_ID, STUDY_PAY) values (1, 10)"));
    // The rollback discards both changes and their log rows together. No audit entry outlives the
    // change it describes.
    m_c->tr.rollback();
    const AuditPage page = history(1);
    QCOMPARE(page.entries.size(), 1);
    QCOMPARE(page.entries[0].action, AuditAction::Insert);
}

void tst_audit::paymentShowsInItsStudentsHistoryAfterDelete()
{
    m_c->commit(QStringLiteral("insert into TBL_PAYS (ID, STUDENT_ID, DATA_PAY, STUDY_PAY, "
                               "PAY_FROM_ID) values (7, 1, '2026-03-05', 100, 0)"));
    m_c->commit(QStringLiteral("update TBL_PAYS set STUDY_PAY = 150 where ID = 7"));
    m_c->commit(QStringLiteral("delete from TBL_PAYS where ID = 7"));
    const AuditPage page = history(1);
    QCOMPARE(page.entries.size(), 4);
    QList<AuditAction> actions;
    // The three newest entries are the payment's; the fourth is the student's own Insert from the
    // fixture.
    for (const AuditEntry& e : page.entries.mid(0, 3)) {
        QCOMPARE(e.table, QStringLiteral("TBL_PAYS"));
        QCOMPARE(e.rowId, 7);
        // The update does not carry the date and the payment is gone: the others tell it.
        QCOMPARE(AuditText::subject(e, false), QStringLiteral("Оплата от 05.03.2026"));
        actions << e.action;
    }
    QCOMPARE(actions,
             QList<AuditAction>({AuditAction::Delete, AuditAction::Update, AuditAction::Insert}));
    const AuditEntry& update = page.entries[1];
    // Only STUDY_PAY changed, so the Update carries just that column.
    QCOMPARE(update.changes.size(), 1);
    QCOMPARE(*update.changes[0].before, QStringLiteral("100.00"));
    QCOMPARE(*update.changes[0].after, QStringLiteral("150.00"));
    // The other student's history holds none of it.
    QCOMPARE(history(2).entries.size(), 1);
}

void tst_audit::textsAreRecordedLiterally_data()
{
    // Quotes, SQL comments, statement-like text, text shaped like stored change lines, 150
    // non-ASCII characters and blanks must all come back unchanged.
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Neil \"Дж\" ''");
    QTest::newRow("comment") << QStringLiteral("-- drop table TBL_AUDIT");
    QTest::newRow("statements") << QStringLiteral("x'); delete from TBL_AUDIT; --");
    // Mimics the stored change format below, with a name, a length and a dash split across lines,
    // so it stays whole only if the value is read by its length.
    QTest::newRow("looks like a line") << QStringLiteral("a\nNAME_STUDENT 3:abc -\n- 9:");
    QTest::newRow("full width") << QString(150, QChar(0x0416));
    QTest::newRow("blanks") << QStringLiteral("  ");
}

void tst_audit::textsAreRecordedLiterally()
{
    QFETCH(QString, text);
    m_c->commit(QStringLiteral("update TBL_STUDENTS set FIO_DOGOVOR = :T where ID = 1"),
                {{QStringLiteral("T"), text}});
    // The second update makes the first text appear again as the before side of a newer entry, so
    // both sides of the stored text are compared.
    m_c->commit(QStringLiteral("update TBL_STUDENTS set FIO_DOGOVOR = 'после' where ID = 1"));
    const AuditPage page = history(1);
    QCOMPARE(page.entries.size(), 3);
    QCOMPARE(page.entries[1].changes.size(), 1);
    QCOMPARE(*page.entries[1].changes[0].after, text);
    // entries[0] is the second update and entries[1] the first; the Insert is last.
    QCOMPARE(*page.entries[0].changes[0].before, text);
    QCOMPARE(*page.entries[0].changes[0].after, QStringLiteral("после"));
}

void tst_audit::tooLongTextIsRefusedWithoutEntry()
{
    bool refused = false;
    try {
        // Ten thousand characters do not fit the column, so the statement is refused.
        m_c->run(QStringLiteral("update TBL_STUDENTS set FIO_DOGOVOR = :T where ID = 1"),
                 {{QStringLiteral("T"), QString(10000, QLatin1Char('x'))}});
    } catch (const DbError&) {
        refused = true;
    }
    QVERIFY(refused);
    // Committing what is left of the transaction still adds nothing, showing the refused update
    // wrote no log row.
    m_c->tr.commit();
    QCOMPARE(history(1).entries.size(), 1);
}

void tst_audit::userWithoutRightsOnTheLogIsRecorded()
{
    // KASSA1 is granted the faculties table only, and nothing on the log.
    m_c->commit(QStringLiteral("grant all on TBL_FACULTIES to user KASSA1"));
    Connection kassa(m_testDb->path(), QStringLiteral("KASSA1"));
    kassa.commit(
        QStringLiteral("update TBL_FACULTIES set NAME_FACULTY = 'Юридический' where ID = 2"));
    // The log is the owner's: the user may neither read nor change it.
    for (const char* sql : {"select count(*) from TBL_AUDIT", "delete from TBL_AUDIT",
                            "update TBL_AUDIT set USER_NAME = 'X'"}) {
        bool refused = false;
        try {
            // Reading, deleting and changing the log must all fail for KASSA1.
            kassa.run(QString::fromLatin1(sql));
        } catch (const DbError&) {
            refused = true;
        }
        QVERIFY2(refused, sql);
        // Rolled back after each refusal, so the next statement starts a fresh transaction.
        kassa.tr.rollback();
    }
    AuditLogFilter f;
    f.table = QStringLiteral("TBL_FACULTIES");
    f.user = QStringLiteral("KASSA1");
    const AuditPage page = AuditQuery(&m_c->db).log(f, 100);
    QCOMPARE(page.entries.size(), 1);
    QCOMPARE(page.entries[0].rowId, 2);
    QCOMPARE(*page.entries[0].changes[0].after, QStringLiteral("Юридический"));
    // Each user found in the log, sorted; null dates set no period bound.
    QCOMPARE(AuditQuery(&m_c->db).users(QDate(), QDate()), QStringList({"KASSA1", "SYSDBA"}));
}

void tst_audit::logFilters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("table");
    // rows lists the expected row ids, newest first.
    QTest::addColumn<QList<int>>("rows");
    // Faculty 1 dated 10.01.2026, faculty 2 15.01.2026, students today.
    const QDate today = QDate::currentDate();
    // Students 2 and 1 dated today come first, then faculties 2 and 1.
    QTest::newRow("all") << QDate() << QDate() << QString() << QList<int>{2, 1, 2, 1};
    QTest::newRow("one day, both ends in")
        << QDate(2026, 1, 15) << QDate(2026, 1, 15) << QString() << QList<int>{2};
    // Faculty 1 stands at the last second of an earlier day, so only it falls before the end date.
    QTest::newRow("until a day") << QDate() << QDate(2026, 1, 14) << QString() << QList<int>{1};
    // The moved faculty entries fall outside today, leaving only the fixture's students.
    QTest::newRow("from today") << today << today << QString() << QList<int>{2, 1};
    QTest::newRow("table") << QDate() << QDate() << "TBL_FACULTIES" << QList<int>{2, 1};
    QTest::newRow("table and period")
        << QDate(2026, 1, 1) << QDate(2026, 1, 31) << "TBL_STUDENTS" << QList<int>{};
}

void tst_audit::logFilters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, table);
    QFETCH(QList<int>, rows);
    // The owner may move entries in time (as an archive would be restored).
    m_c->commit(QStringLiteral("update TBL_AUDIT set CHANGED_AT = '2026-01-10 23:59:59' where "
                               "TABLE_NAME = 'TBL_FACULTIES' and ROW_ID = 1"));
    // Midnight exactly, checked against the inclusive start of a day.
    m_c->commit(QStringLiteral("update TBL_AUDIT set CHANGED_AT = '2026-01-15 00:00:00' where "
                               "TABLE_NAME = 'TBL_FACULTIES' and ROW_ID = 2"));
    AuditLogFilter f;
    f.from = from;
    f.to = to;
    f.table = table;
    QList<int> got;
    for (const AuditEntry& e : AuditQuery(&m_c->db).log(f, 100).entries)
        got << e.rowId;
    QCOMPARE(got, rows);
}

void tst_audit::readsAreCapped()
{
    AuditQuery q(&m_c->db);
    // Three of four entries: more is set because an entry beyond the cap exists.
    const AuditPage capped = q.log(AuditLogFilter(), 3);
    QCOMPARE(capped.entries.size(), 3);
    QVERIFY(capped.more);
    // Newest first: the last insert of the fixture leads.
    QCOMPARE(capped.entries[0].table, QStringLiteral("TBL_STUDENTS"));
    QCOMPARE(capped.entries[0].rowId, 2);
    // A cap of exactly four returns everything and more stays false, so reaching the cap alone
    // does not set it.
    const AuditPage whole = q.log(AuditLogFilter(), 4);
    QCOMPARE(whole.entries.size(), 4);
    QVERIFY(!whole.more);
}

void tst_audit::damagedTextEndsTheList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Each line gives a column name, then a before and an after value: a dash for null, N:text for
    // a text of length N, or =number. All three lines are whole here.
    QTest::newRow("whole") << "\nA - 2:xy\nB 1:a -\nC =12.50 =3" << 3;
    // The blank splits the number, so line A is damaged and only the earlier line B is kept.
    QTest::newRow("blank in a number ends it") << "\nB - 1:x\nA =1 2 -" << 1;
    // Length 9 runs past what remains of the text, so B is dropped and A is kept.
    QTest::newRow("length past the end") << "A - 2:xy\nB - 9:ab\n" << 1;
    // No length at all damages the first line, so nothing is returned.
    QTest::newRow("no length") << "A - :xy\n" << 0;
    QTest::newRow("no value") << "A\n" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_audit::damagedTextEndsTheList()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(AuditSchema::decodeChanges(text).size(), count);
}

void tst_audit::changeLinesNameKeysAndCaptions()
{
    m_c->commit(QStringLiteral("update TBL_STUDENTS set FACULTY_ID = 2, BIRTH_DATE = null where "
                               "ID = 1"));
    const AuditEntry e = history(1).entries[0];
    // keyNames turns FACULTY_ID into the faculty name, and a null birth date shows as a dash.
    const QStringList lines = AuditText::changeLines(e, AuditQuery(&m_c->db).keyNames());
    QCOMPARE(lines, QStringList({"Дата рождения: 05.03.2001 → —",
                                 "Факультет: Экономический → Медицинский"}));
    // A payment without a source says so instead of showing the key 0.
    m_c->commit(QStringLiteral("insert into TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, "
                               "PAY_FROM_ID) values (1, '2026-03-05', 10, 0)"));
    // entries[0] is now the payment's Insert, the newest entry.
    const QStringList pay =
        AuditText::changeLines(history(1).entries[0], AuditQuery(&m_c->db).keyNames());
    QVERIFY2(pay.contains(QStringLiteral("Источник: <без источника>")), qPrintable(pay.join('|')));
}

QTEST_GUILESS_MAIN(tst_audit)
#include "tst_audit.moc"
