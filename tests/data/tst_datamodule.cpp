/*
 * Drives TmdData against a database rebuilt from kFixture for every test. It covers the choice
 * lists, the student list's order, joins, filters and scrolling, and new rows with generator keys
 * and defaults. It also covers saves that fail on a full disk, a refused commit, a lock or a
 * concurrent update and then succeed, the payments list that follows the current student, and the
 * error for a missing file. init fills TestDb and opens the module before each test, and cleanup
 * releases the module before the database. Tests that change the schema or need another file
 * release m_md first and build their own module. OtherConnection reads through a transaction of
 * its own, so what it sees of a save has been committed.
 */
#include "TestDb.h"
#include "data/TmdData.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A small register: two faculties, two countries, students chosen to show order and joins.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_PAYS_FROM (ID, NAME_PAY_FROM) VALUES (1, 'Наличные')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (1, 'Яковлев', 'Анна', 1, 1, 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (2, 'Абрамов', 'Борис', 2, 1, 2)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (3, 'Чернов', 'Вера', -1, 7, NULL)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (1, '2024-09-01', 100, 20, 90.5, 1)
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY, PAY_FROM_ID) VALUES (1, '2025-02-01', 200, 0, 95, 0)
^
SET GENERATOR GEN_TBL_STUDENTS_ID TO 3
)";

// Fetches every row first, since recordCount counts only fetched rows, then reads one field per
// row as text; a NULL comes out as an empty string, which the course lists show.
QStringList column(Dataset* ds, const QString& field)
{
    QStringList out;
    ds->fetchAll();
    const int f = ds->fieldIndex(field);
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, f).toString();
    return out;
}

// Opens the student list the way the main window does.
void openStudents(TmdData& md, const StudentFilter& filter = {})
{
    md.openStudents(filter);
}

// The fields not set keep StudentFilter's defaults, which the list treats as no condition.
StudentFilter ofFaculty(int faculty)
{
    StudentFilter f;
    f.faculty = faculty;
    return f;
}

StudentFilter ofCourse(int course)
{
    StudentFilter f;
    f.course = course;
    return f;
}

// A second connection, as another program on the same database would have.
struct OtherConnection
{
    Database db;
    Transaction tr;
    explicit OtherConnection(const QString& path)
    {
        // Takes TmdData's own connection and transaction parameters, so its locks and what it sees
        // match the module's.
        db.setDatabaseName(path);
        db.setParams(TmdData::connectionParams());
        db.connect();
        tr.setDatabase(&db);
        tr.setParams(TmdData::transactionParams());
        tr.start();
    }
    // Returns the first column of the first row. Neither scalar nor exec commits, so a test calls
    // tr.commit or tr.rollback itself when it needs to.
    QVariant scalar(const QString& sql)
    {
        SqlStatement s;
        s.setDatabase(&db);
        s.setTransaction(&tr);
        s.setSql(sql);
        s.execQuery();
        return s.value(0);
    }
    void exec(const QString& sql)
    {
        SqlStatement s;
        s.setDatabase(&db);
        s.setTransaction(&tr);
        s.setSql(sql);
        s.execQuery();
    }
};

// A small file system of its own, mounted for a test and unmounted after it, that a test can
// fill to the last byte and free again.
struct SmallDisk
{
    QTemporaryDir dir;
    bool mounted = false;
    // Mounting a tmpfs needs root. mounted is true only if the directory exists and mount exited
    // with 0, and the tests skip otherwise.
    explicit SmallDisk(int megabytes)
    {
        mounted = dir.isValid() && QProcess::execute(QStringLiteral("mount"),
                                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                      QStringLiteral("-o"),
                                                      QStringLiteral("size=%1m").arg(megabytes),
                                                      QStringLiteral("tmpfs"), dir.path()}) == 0;
    }
    // The lazy unmount detaches the file system even if a file on it is still open, and only a
    // mount this object made is undone.
    ~SmallDisk()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir.path()});
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Copies a database file leaving its unused, zeroed pages as holes: the engine finds them
    // allocated but the disk must find room for them when they are first written.
    bool copyIn(const QString& file, const QString& name) const
    {
        return QProcess::execute(QStringLiteral("cp"),
                                 {QStringLiteral("--sparse=always"), file, path(name)}) == 0;
    }
    // Writes 64 KiB blocks until one falls short or will not flush, then single bytes, so no byte
    // is left free. Flushing each write makes the shortage show now rather than stay in a buffer.
    // If the filler cannot be opened, nothing is written.
    void fill() const
    {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, '\0');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, '\0');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }
    // Removing the filler gives its whole space back.
    void free() const { QFile::remove(path(QStringLiteral("filler"))); }
};

} // namespace

class TstDataModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TmdData> m_md;

  private slots:
    // Runs before every test and every data row, so each starts from kFixture unchanged, with the
    // choice lists already open.
    void init()
    {
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        m_md->openFilterLists();
    }
    void cleanup()
    {
        m_md.reset();
        m_db.reset();
    }

    // courses is a list of SQL literals for NUM_KURS. Each value in use appears once, in ascending
    // order, with NULL as the empty first entry and the integer's limits kept whole. The
    // all-courses entry sorts between −3 and 0, where −1, the filters' any-course value, falls.
    void courseListsHoldEveryYearInUse_data()
    {
        QTest::addColumn<QString>("courses");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no NULL") << "1, 2" << QStringList{"<Все курсы>", "1", "2"};
        QTest::newRow("gaps, repeats and the integer's ends")
            << "2147483647, -2147483648, 5, 5, NULL, 0, -3, 2147483647"
            << QStringList{"", "-2147483648", "-3", "<Все курсы>", "0", "5", "2147483647"};
        QTest::newRow("only NULL") << "NULL, NULL" << QStringList{"", "<Все курсы>"};
    }

    void courseListsHoldEveryYearInUse()
    {
        QFETCH(QString, courses);
        QFETCH(QStringList, expected);
        // The module is released before the rows go, and payments go before the students they
        // refer to; a new module then reads lists built from the new rows.
        m_md.reset();
        m_db->exec(QStringLiteral("DELETE FROM TBL_PAYS\n^\nDELETE FROM TBL_STUDENTS"));
        // Keys start at 101, clear of the fixture's students.
        int id = 100;
        for (const QString& course : courses.split(QStringLiteral(", ")))
            m_db->exec(QStringLiteral("INSERT INTO TBL_STUDENTS (ID, NUM_KURS) VALUES (%1, %2)")
                           .arg(++id)
                           .arg(course));
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        m_md->openFilterLists();
        QCOMPARE(column(m_md->SQLFilterCourses, "NUM_COURSE"), expected);
        openStudents(*m_md);
        // The card's course list is the filter list with the all-courses entry replaced, in the
        // same place, by the no-course entry.
        QStringList card = expected;
        card[card.indexOf(QStringLiteral("<Все курсы>"))] = QStringLiteral("<Без курса>");
        QCOMPARE(column(m_md->SQLCourse, "NUM_COURSE"), card);
    }

    void theStudentListWalksItsIndexesEitherWay()
    {
        // One row per read: every move of the window runs the statements, plans included,
        // that a large list runs.
        Dataset* s = m_md->SQLStudents;
        s->setFetchBlock(1);
        openStudents(*m_md);
        // Fetches backward until nothing is left, then forward to the end, so it returns the whole
        // list wherever the window started.
        auto ids = [s] {
            while (s->fetchBefore(1) > 0) {
            }
            s->fetchAll();
            QStringList out;
            for (int r = 0; r < s->recordCount(); ++r)
                out << s->value(r, s->fieldIndex(QStringLiteral("ID"))).toString();
            return out;
        };
        const QStringList byName{"1", "2", "3"};
        // seekLast must reach the last student by first name, ID 3, and the list read from there
        // must still be whole.
        s->seekLast();
        QCOMPARE(s->value(QStringLiteral("ID")).toString(), byName.last());
        QCOMPARE(ids(), byName);
        openStudents(*m_md);
        // seekKey starts the window at student 2, in the middle of the list.
        QVERIFY(s->seekKey(2));
        QCOMPARE(ids(), byName);
        // In surname order student 2 comes first and student 1 last; seeking and seekLast follow
        // the new order.
        s->sortBy(QStringLiteral("FAMILY_STUDENT"));
        QCOMPARE(s->sortField(), QStringLiteral("FAMILY_STUDENT"));
        const QStringList bySurname{"2", "3", "1"};
        QVERIFY(s->seekKey(1));
        QCOMPARE(ids(), bySurname);
        s->seekLast();
        QCOMPARE(s->value(QStringLiteral("ID")).toString(), bySurname.last());
    }

    // Each filter list starts with its all-entry, then the names in order. The card lookups stay
    // closed until the student list opens. SQLFaculty's IDs include −1, the value student 3 holds
    // and new rows take by default. SQLPaysFrom is opened by hand, with its placeholder ahead of
    // the one named source.
    void choiceLists()
    {
        QCOMPARE(column(m_md->SQLFilterFaculties, "NAME_FACULTY"),
                 (QStringList{"<Все факультеты>", "Физический", "Химический"}));
        // Students without a year add one empty row.
        QCOMPARE(column(m_md->SQLFilterCourses, "NUM_COURSE"),
                 (QStringList{"", "<Все курсы>", "1", "2"}));
        QCOMPARE(column(m_md->SQLFilterCountries, "NAME_COUNTRY"),
                 (QStringList{"<Все страны>", "Россия"}));
        QVERIFY(!m_md->SQLFaculty->isOpen());
        openStudents(*m_md);
        QVERIFY(m_md->SQLFaculty->isOpen() && m_md->SQLCountry->isOpen() &&
                m_md->SQLCourse->isOpen());
        QCOMPARE(column(m_md->SQLFaculty, "ID"), (QStringList{"-1", "1", "2"}));
        m_md->SQLPaysFrom->open();
        QCOMPARE(column(m_md->SQLPaysFrom, "NAME_PAY_FROM"),
                 (QStringList{"<без источника>", "Наличные"}));
    }

    // First-name order puts student 3 at row 2; its FACULTY_ID −1 and COUNTRY_ID 7 match no row in
    // their tables.
    void listOrderAndJoins()
    {
        openStudents(*m_md);
        // Sorted by first name, not by surname.
        QCOMPARE(column(m_md->SQLStudents, "NAME_STUDENT"), (QStringList{"Анна", "Борис", "Вера"}));
        // No faculty and an unknown country show empty names and stay listed.
        m_md->SQLStudents->setCurrentRow(2);
        QCOMPARE(m_md->SQLStudents->asString("NAME_FACULTY"), QString());
        QCOMPARE(m_md->SQLStudents->asString("NAME_COUNTRY"), QString());
        QVERIFY(m_md->SQLStudents->value("NUM_KURS").isNull());
    }

    // Country 7 has no row in TBL_COUNTRIES yet still filters. The name matches anywhere in the
    // surname and in any case, so an upper-case fragment from inside one finds it. A quote, a
    // percent sign or a space are matched as text and find nobody, and a 300-character name gives
    // an empty list, not an error.
    void filterAndNameCondition_data()
    {
        QTest::addColumn<int>("faculty");
        QTest::addColumn<int>("country");
        QTest::addColumn<QVariant>("course"); // null: without a year of study
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("surnames");
        const QVariant all(-1);
        QTest::newRow("all") << 0 << 0 << all << "" << QStringList{"Яковлев", "Абрамов", "Чернов"};
        QTest::newRow("faculty") << 2 << 0 << all << "" << QStringList{"Абрамов"};
        QTest::newRow("country") << 0 << 7 << all << "" << QStringList{"Чернов"};
        QTest::newRow("course") << 0 << 0 << QVariant(1) << "" << QStringList{"Яковлев"};
        QTest::newRow("without a year") << 0 << 0 << QVariant() << "" << QStringList{"Чернов"};
        QTest::newRow("without a year, other faculty")
            << 2 << 0 << QVariant() << "" << QStringList{};
        QTest::newRow("name any case, inside") << 0 << 0 << all << "РНО" << QStringList{"Чернов"};
        QTest::newRow("name and faculty") << 1 << 0 << all << "ов" << QStringList{"Яковлев"};
        QTest::newRow("quote and percent are text") << 0 << 0 << all << "'%" << QStringList{};
        QTest::newRow("blank is a condition") << 0 << 0 << all << " " << QStringList{};
        QTest::newRow("longer than the column")
            << 0 << 0 << all << QString(300, 'a') << QStringList{};
    }
    void filterAndNameCondition()
    {
        QFETCH(int, faculty);
        QFETCH(int, country);
        QFETCH(QVariant, course);
        QFETCH(QString, name);
        // The initializer sets faculty, country, course and name in that order. course starts as
        // nullopt, meaning without a year, and becomes a number, −1 for all, only when the row
        // gives one.
        StudentFilter filter{faculty, country, std::nullopt, name};
        if (!course.isNull())
            filter.course = course.toInt();
        openStudents(*m_md, filter);
        QTEST(column(m_md->SQLStudents, "FAMILY_STUDENT"), "surnames");
        // Switched off, the select is the stored one again.
        openStudents(*m_md);
        QCOMPARE(m_md->SQLStudents->recordCount(), 3);
    }

    void nameSearchTakesYoForYe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("е finds ё") << "федоров";
        QTest::newRow("ё finds е") << "Фёдоров";
        QTest::newRow("capital Ё") << "ФЁДОР";
    }
    // Three students are added: a search for the surname spelled with е or ё, in either case, must
    // find both spellings and not the surname that only begins with Ё. The list orders by first
    // name, which these rows do not set, so the found surnames are sorted here.
    void nameSearchTakesYoForYe()
    {
        QFETCH(QString, name);
        m_db->exec("INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT) VALUES (4, 'Фёдоров')\n^\n"
                   "INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT) VALUES (5, 'Федорова')\n^\n"
                   "INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT) VALUES (6, 'ЁЛКИН')");
        openStudents(*m_md, StudentFilter{0, 0, -1, name});
        QStringList found = column(m_md->SQLStudents, "FAMILY_STUDENT");
        found.sort();
        QCOMPARE(found, (QStringList{"Федорова", "Фёдоров"}));
    }

    void savedStudentOutsideTheFilterKeepsItsNames()
    {
        // The list's refresh cannot find a student outside the filter; the names of its keys
        // come from the choice lists instead of staying empty.
        openStudents(*m_md, ofCourse(1));
        // The new student has no course, so after post the course-1 list's refresh cannot find it.
        Dataset* s = m_md->SQLStudents;
        s->append();
        s->setValue("FAMILY_STUDENT", "Петров");
        s->setValue("FACULTY_ID", 2);
        s->setValue("COUNTRY_ID", 1);
        s->post();
        QVERIFY(!s->lastRefreshFound());
        QCOMPARE(s->asString("NAME_FACULTY"), QStringLiteral("Химический"));
        QCOMPARE(s->asString("NAME_COUNTRY"), QStringLiteral("Россия"));
    }

    // kFixture sets the generator to 3, so append draws 4 at once and fills FACULTY_ID's default.
    // cancel does not give the number back, so the next append draws 5. A successful post returns
    // to Browse and reads the row back with its joined names.
    void newStudentTakesGeneratorKeyAndDefaults()
    {
        openStudents(*m_md);
        m_md->SQLStudents->append();
        QCOMPARE(m_md->SQLStudents->state(), Dataset::State::Insert);
        QCOMPARE(m_md->SQLStudents->currentRow(), 3); // after the last student
        QCOMPARE(m_md->SQLStudents->asInteger("ID"), 4);
        QCOMPARE(m_md->SQLStudents->asInteger("FACULTY_ID"), -1); // the column's declared default
        m_md->SQLStudents->cancel();
        QCOMPARE(m_md->SQLStudents->recordCount(), 3);
        m_md->SQLStudents->append();
        QCOMPARE(m_md->SQLStudents->asInteger("ID"), 5); // a cancelled row used its number
        m_md->SQLStudents->setValue("FAMILY_STUDENT", "Новиков");
        m_md->SQLStudents->setValue("NAME_STUDENT", "Глеб");
        m_md->SQLStudents->setValue("FACULTY_ID", 2);
        m_md->SQLStudents->setValue("COUNTRY_ID", 1);
        m_md->SQLStudents->setValue("SEC_NAME_STUDENT", "");
        m_md->SQLStudents->post();
        QCOMPARE(m_md->SQLStudents->state(), Dataset::State::Browse);
        // Read again after the post: the joined name arrives.
        QVERIFY(m_md->SQLStudents->lastRefreshFound());
        QCOMPARE(m_md->SQLStudents->asString("NAME_FACULTY"), QStringLiteral("Химический"));
        // Committed at once, empty text stored as NULL.
        OtherConnection other(m_db->path());
        QCOMPARE(other.scalar("select family_student from tbl_students where id=5").toString(),
                 QStringLiteral("Новиков"));
        QVERIFY(other.scalar("select sec_name_student from tbl_students where id=5").isNull());
    }

    // A save that fails because the disk is full keeps what the clerk typed, names the cause,
    // and goes through once there is room again; the key drawn for a new row stays its own.
    void saveOnAFullDiskSucceedsOnceThereIsRoom_data()
    {
        QTest::addColumn<bool>("newRow");
        QTest::newRow("new student") << true;
        QTest::newRow("changed student") << false;
    }

    // m_md is released, and the test works on a copy in an 8 MB tmpfs opened by its own module.
    // The disk is filled only after the values are typed, so only the post meets the shortage.
    void saveOnAFullDiskSucceedsOnceThereIsRoom()
    {
        QFETCH(bool, newRow);
        if (m_db->onServer())
            QSKIP("the database lies on the server's disk, not on one this test can fill");
        m_md.reset();
        SmallDisk disk(8);
        if (!disk.mounted)
            QSKIP("a tmpfs cannot be mounted here (the test needs to run as root)");
        // Without students, the first one saved needs a page the full disk has no room for.
        m_db->exec(newRow ? "DELETE FROM TBL_PAYS\n^\nDELETE FROM TBL_STUDENTS"
                          : "DELETE FROM TBL_PAYS\n^\nDELETE FROM TBL_STUDENTS WHERE ID <> 1");
        QVERIFY(disk.copyIn(m_db->path(), QStringLiteral("Selvora.FDB")));
        {
            // The block ends the module and the OtherConnection before disk unmounts the file
            // system under them.
            TmdData md(disk.dir.path());
            md.connectAndStart();
            md.openFilterLists();
            openStudents(md);
            Dataset* s = md.SQLStudents;
            if (newRow) {
                s->append();
                s->setValue("FACULTY_ID", 2);
                s->setValue("COUNTRY_ID", 1);
            } else {
                s->edit();
            }
            const int id = s->asInteger("ID");
            s->setValue("FAMILY_STUDENT", QString(30, u'Щ'));
            s->setValue("NAME_STUDENT", "Глеб");
            disk.fill();
            // Two failed posts in a row must each keep the state, the typed surname and the key,
            // so retrying loses nothing.
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    s->post();
                    QFAIL("the post went through on a full disk");
                } catch (const DbError& e) {
                    QVERIFY2(e.message().contains("No space left on device"),
                             qPrintable(e.message()));
                }
                QCOMPARE(s->state(), newRow ? Dataset::State::Insert : Dataset::State::Edit);
                QCOMPARE(s->asString("FAMILY_STUDENT"), QString(30, u'Щ'));
                QCOMPARE(s->asInteger("ID"), id);
            }
            // With room again, the same post goes through under the key drawn before the failure.
            disk.free();
            s->post();
            QCOMPARE(s->state(), Dataset::State::Browse);
            QCOMPARE(s->asInteger("ID"), id);
            // The list and the lookups still work on the restarted transaction.
            openStudents(md);
            // One student remains either way: the new one, or student 1 renamed.
            QCOMPARE(column(s, "NAME_STUDENT"), QStringList{"Глеб"});
            QVERIFY(md.SQLFilterFaculties->recordCount() > 0);
            // The next new student gets a key of its own.
            s->append();
            QVERIFY(s->asInteger("ID") > id);
            s->setValue("FAMILY_STUDENT", "Второй");
            s->post();
            OtherConnection other(disk.path(QStringLiteral("Selvora.FDB")));
            // Two students are saved, the first under the key it kept.
            QCOMPARE(other.scalar("select count(*) from tbl_students").toInt(), 2);
            QCOMPARE(
                other
                    .scalar(
                        QStringLiteral("select name_student from tbl_students where id=%1").arg(id))
                    .toString(),
                QStringLiteral("Глеб"));
        }
    }

    // A commit the database refuses (here by a commit trigger while a row says so; a full disk
    // or a lost server do the same at that point) leaves the change pending in a transaction
    // that cannot commit it. The same post must go through once the refusal is gone, not meet
    // its own first attempt as a key violation, and the message is the refusal's own.
    void refusedCommitIsUndoneAndTheSameSaveSucceedsLater_data()
    {
        QTest::addColumn<bool>("newRow");
        QTest::newRow("new student") << true;
        QTest::newRow("changed student") << false;
    }

    // The schema is changed through TestDb while m_md is released, and a new module then opens on
    // it. faculties, with a fetch block of 1, has read one of its two rows, so reading the rest at
    // the end shows its cursor outlived the refused commits. The connection id is read over the
    // module's DB and Tr and added to the sequence from OtherConnection, which makes the trigger
    // refuse each commit of that connection.
    void refusedCommitIsUndoneAndTheSameSaveSucceedsLater()
    {
        QFETCH(bool, newRow);
        m_md.reset();
        // The refusal is a sequence holding the refused connection: a sequence is outside every
        // transaction, so even a snapshot begun while it was set sees it cleared.
        m_db->exec("CREATE SEQUENCE TST_REFUSED_CONNECTION\n^\n"
                   "CREATE EXCEPTION E_REFUSED 'I/O error: No space left on device'\n^\n"
                   "CREATE TRIGGER TST_REFUSE_COMMIT ON TRANSACTION COMMIT AS\n"
                   "BEGIN\n"
                   "  IF (GEN_ID(TST_REFUSED_CONNECTION, 0) = CURRENT_CONNECTION) THEN\n"
                   "    EXCEPTION E_REFUSED;\n"
                   "END");
        m_md = std::make_unique<TmdData>(m_db->dir());
        m_md->connectAndStart();
        m_md->openFilterLists();
        openStudents(*m_md);
        // A list read on demand over the same transaction keeps all its rows.
        Dataset faculties;
        faculties.setDatabase(m_md->DB);
        faculties.setTransaction(m_md->Tr);
        faculties.setSelectSql("select ID from TBL_FACULTIES order by ID");
        faculties.setFetchBlock(1);
        faculties.open();
        QCOMPARE(faculties.recordCount(), 1);

        SqlStatement connection;
        connection.setDatabase(m_md->DB);
        connection.setTransaction(m_md->Tr);
        connection.setSql("select current_connection from rdb$database");
        connection.execQuery();
        const qint64 refused = connection.value(0).toLongLong();
        connection.close();
        OtherConnection other(m_db->path());
        other.scalar(QStringLiteral("select gen_id(tst_refused_connection, %1) from rdb$database")
                         .arg(refused));
        Dataset* s = m_md->SQLStudents;
        if (newRow) {
            s->append();
            s->setValue("FACULTY_ID", 2);
            s->setValue("COUNTRY_ID", 1);
        } else {
            s->edit();
        }
        const int id = s->asInteger("ID");
        s->setValue("FAMILY_STUDENT", "Новиков");
        s->setValue("NAME_STUDENT", "Глеб");

        // Each refused post must leave the state, the typed values and the key as they were.
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                s->post();
                QFAIL("the post went through although its commit was refused");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains("No space left on device"), qPrintable(e.message()));
            }
            QCOMPARE(s->state(), newRow ? Dataset::State::Insert : Dataset::State::Edit);
            QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("Новиков"));
            QCOMPARE(s->asInteger("ID"), id);
        }
        // Subtracting the id sets the sequence back to 0 and lifts the refusal.
        other.scalar(QStringLiteral("select gen_id(tst_refused_connection, -%1) from rdb$database")
                         .arg(refused));
        s->post();
        QCOMPARE(s->state(), Dataset::State::Browse);
        QCOMPARE(s->asInteger("ID"), id);
        QCOMPARE(other
                     .scalar(QStringLiteral("select count(*) from tbl_students where id=%1 and "
                                            "family_student='Новиков' and name_student='Глеб'")
                                 .arg(id))
                     .toInt(),
                 1);
        // Only a new student adds a row: 3 + 1, or still 3.
        QCOMPARE(other.scalar("select count(*) from tbl_students").toInt(), newRow ? 4 : 3);
        QCOMPARE(column(&faculties, "ID").size(),
                 other.scalar("select count(*) from tbl_faculties").toInt());
        // The list, its lookups and the settings still work on the same transactions.
        openStudents(*m_md);
        QCOMPARE(s->recordCount(), newRow ? 4 : 3);
        s->append();
        // For an edit the key belongs to an existing student, so only a new row's key is compared.
        QVERIFY(s->asInteger("ID") > id || !newRow);
        s->setValue("FAMILY_STUDENT", "Второй");
        s->post();
        // Settings are saved and read back through the module as well, after the refusals.
        m_md->saveSetting(Settings::SelectedDataPage, QStringLiteral("2"));
        QCOMPARE(m_md->setting(Settings::SelectedDataPage), QStringLiteral("2"));
        QCOMPARE(other.scalar("select count(*) from tbl_students").toInt(), newRow ? 5 : 4);
    }

    // setValue from Browse starts Edit, cancel restores the stored surname, and post commits the
    // birth date. The state goes Browse to Edit, back to Browse, to Edit and back again, at least
    // four changes.
    void editUpdateAndCancel()
    {
        openStudents(*m_md);
        Dataset* s = m_md->SQLStudents;
        QSignalSpy states(s, &Dataset::stateChanged);
        s->setValue("FAMILY_STUDENT", "Яковлева"); // editing starts by itself
        QCOMPARE(s->state(), Dataset::State::Edit);
        s->cancel();
        QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("Яковлев"));
        s->edit();
        s->setValue("BIRTH_DATE", QDate(2001, 2, 3));
        s->post();
        OtherConnection other(m_db->path());
        QCOMPARE(other.scalar("select birth_date from tbl_students where id=1").toDate(),
                 QDate(2001, 2, 3));
        QVERIFY(states.count() >= 4);
    }

    void refreshNotFindingTheRowKeepsSavedValues()
    {
        // With a course chosen, a student moved to another course is not found again.
        openStudents(*m_md, ofCourse(1));
        // The course-1 list holds only student 1. Moving it to course 3 hides it from the refresh,
        // yet the row stays, showing the value saved.
        Dataset* s = m_md->SQLStudents;
        s->setValue("NUM_KURS", 3);
        s->post();
        QVERIFY(!s->lastRefreshFound());
        QCOMPARE(s->recordCount(), 1);
        QCOMPARE(s->asInteger("NUM_KURS"), 3);
    }

    // Faculty 1 holds student 1, who has payments; faculty 2 holds student 2, who has none and can
    // be deleted.
    void deleteRules()
    {
        openStudents(*m_md, ofFaculty(1));
        Dataset* s = m_md->SQLStudents;
        // A student with payments is kept by the foreign key; the database says why.
        try {
            s->remove();
            QFAIL("delete of a student with payments succeeded");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("FOREIGN KEY", Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        QCOMPARE(s->recordCount(), 1);
        openStudents(*m_md, ofFaculty(2));
        s->remove();
        QCOMPARE(s->recordCount(), 0);
        try {
            s->remove();
            QFAIL("delete on an empty list succeeded");
        } catch (const DbError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Cannot perform this operation on an empty dataset"));
        }
        // Editing an empty list starts a new row.
        s->edit();
        QCOMPARE(s->state(), Dataset::State::Insert);
        s->cancel();
    }

    // The first student by first name has two payments, newest first; SUM_PAY is STUDY_PAY plus
    // LIVE_PAY, 100 + 20 = 120 on the older one. Three quick moves of the current student cause no
    // reload at once. A single reload follows after a quiet spell, not sooner than 290 ms and
    // within 2 s, for row 1, the student chosen last, who has no payments.
    void paymentsFollowTheStudentAfterQuiet()
    {
        openStudents(*m_md);
        Dataset* p = m_md->SQLPays;
        QVERIFY(p->isOpen());
        QCOMPARE(column(p, "STUDY_PAY"), (QStringList{"200", "100"})); // newest first
        QCOMPARE(p->value(1, p->fieldIndex("SUM_PAY")).toDouble(), 120.0);
        QSignalSpy reloads(p, &Dataset::afterOpen);
        QElapsedTimer clock;
        clock.start();
        m_md->SQLStudents->setCurrentRow(1);
        m_md->SQLStudents->setCurrentRow(2);
        m_md->SQLStudents->setCurrentRow(1);
        QCOMPARE(reloads.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(reloads.count(), 1, 2000);
        QVERIFY(clock.elapsed() >= 290);
        QCOMPARE(p->recordCount(), 0);
    }

    // Unlike a student, a payment has no ID until post, and DATA_PAY defaults to today. After post
    // SUM_PAY is 10.5 + 2 = 12.5 and STUDY_PAY_RUB is 10.5 × KURS_BY_DAY 100 = 1050. The later
    // edit gives 13.5, and remove leaves the fixture's two payments in the table.
    void newPaymentGetsItsKeyAndSums()
    {
        openStudents(*m_md);
        Dataset* p = m_md->SQLPays;
        p->append();
        QVERIFY(p->value("ID").isNull());
        QCOMPARE(p->value("DATA_PAY").toDate(), QDate::currentDate()); // declared default
        p->setValue("STUDENT_ID", m_md->SQLStudents->asInteger("ID"));
        p->setValue("STUDY_PAY", 10.5);
        p->setValue("LIVE_PAY", 2);
        p->setValue("KURS_BY_DAY", 100);
        p->post();
        QVERIFY(p->asInteger("ID") > 0);
        QCOMPARE(p->value("SUM_PAY").toDouble(), 12.5);
        QCOMPARE(p->value("STUDY_PAY_RUB").toDouble(), 1050.0);
        // The new payment can be edited and deleted at once.
        p->setValue("LIVE_PAY", 3);
        p->post();
        QCOMPARE(p->value("SUM_PAY").toDouble(), 13.5);
        p->remove();
        OtherConnection other(m_db->path());
        QCOMPARE(other.scalar("select count(*) from tbl_pays").toInt(), 2);
    }

    // other holds an uncommitted change to student 1, so the module's update meets its lock. The
    // post must fail in under 2 s rather than wait, keep the edit, and go through once other rolls
    // back.
    void lockConflictFailsAtOnceAndKeepsTheEdit()
    {
        openStudents(*m_md);
        OtherConnection other(m_db->path());
        other.exec("update tbl_students set num_kurs=5 where id=1"); // not committed
        Dataset* s = m_md->SQLStudents;
        s->setValue("FAMILY_STUDENT", "Конфликтов");
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(DbError, s->post());
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(s->state(), Dataset::State::Edit);
        QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("Конфликтов"));
        other.tr.rollback();
        s->post();
        QCOMPARE(s->state(), Dataset::State::Browse);
    }

    // Editing begins before other commits, so the post finds the row changed since then and fails
    // instead of writing over it.
    void saveByAnotherConnectionAfterEditingBeganIsNotOverwritten()
    {
        openStudents(*m_md);
        Dataset* s = m_md->SQLStudents;
        s->setValue("FAMILY_STUDENT", "Второй"); // editing begins here
        OtherConnection other(m_db->path());
        other.exec("update tbl_students set name_student='Первая' where id=1");
        other.tr.commit();
        try {
            s->post();
            QFAIL("the second save overwrote the first");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("update conflicts with concurrent update"),
                     qPrintable(e.message()));
        }
        QCOMPARE(s->state(), Dataset::State::Edit);
        QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("Второй"));
        // Starting again from the saved row works and keeps the other save.
        s->cancel();
        // A fresh edit after cancel starts from the row as other saved it, so both changes end up
        // in the table.
        s->setValue("FAMILY_STUDENT", "Второй");
        QCOMPARE(s->asString("NAME_STUDENT"), QStringLiteral("Первая"));
        s->post();
        OtherConnection check(m_db->path());
        QCOMPARE(check
                     .scalar("select name_student || ' ' || family_student from tbl_students "
                             "where id=1")
                     .toString(),
                 QStringLiteral("Первая Второй"));
    }

    // 250 students join the three, 253 in all, and only the first block of 100 is fetched before a
    // post commits retaining. fetchAll must still read every row through the open cursor. locate
    // finds ID 259 with its own surname, and a failed locate leaves the current row where it was.
    void cursorSurvivesCommitRetainingWhileFetching()
    {
        QString script;
        for (int i = 10; i < 260; ++i)
            script += QStringLiteral("INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT) "
                                     "VALUES (%1, 'С%1', 'Я%1')\n^\n")
                          .arg(i);
        m_db->exec(script);
        m_md->SQLStudents->setFetchBlock(100);
        openStudents(*m_md);
        Dataset* s = m_md->SQLStudents;
        QCOMPARE(s->recordCount(), 100);
        QVERIFY(!s->allFetched());
        s->setValue("FAMILY_STUDENT", "Первый");
        s->post(); // commits retaining
        s->fetchAll();
        QCOMPARE(s->recordCount(), 253);
        QVERIFY(s->locate("ID", 259));
        QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("С259"));
        QVERIFY(!s->locate("ID", 99999));
        QCOMPARE(s->asInteger("ID"), 259);
    }

    void missingDatabaseFileReportsTheEngineText()
    {
        QTemporaryDir empty;
        // A module on an empty directory finds no Selvora.FDB there. connectAndStart must throw a
        // DbError naming the file and log the expected warning; a warning that never arrives fails
        // the test too.
        TmdData md(empty.path());
        // The failure leaves a line naming the database in the program's log.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot open the database .*") +
                                                QRegularExpression::escape(empty.path())));
        try {
            md.connectAndStart();
            QFAIL("connected to a missing file");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("Selvora.FDB"), qPrintable(e.message()));
        }
        QVERIFY(!md.DB->connected());
    }
};

// QTRY_COMPARE_WITH_TIMEOUT turns the event loop of the QCoreApplication this macro creates, so
// the delayed payments reload can run.
QTEST_GUILESS_MAIN(TstDataModule)
#include "tst_datamodule.moc"
