// The engine's failures, each produced for real, against the words a clerk is shown.
#include "TestDb.h"
#include "data/ClerkMessage.h"
#include "db/DatabaseCreator.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One student with one payment: the payment blocks deleting the student, and faculty 1 is the key
// the unique case repeats.
const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT) VALUES (1, 'Яковлев')
^
INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY, LIVE_PAY, KURS_BY_DAY) VALUES (1, '2024-09-01', 100, 0, 90)
)";

// One connection with one transaction of its own, as another computer would hold it.
struct Connection
{
    Database db;
    Transaction tr;
    // Connects and starts tr at once, so a failing connect or start throws out of the constructor;
    // the missing-file case relies on that.
    Connection(const QString& location, const QStringList& trParams,
               const QStringList& params = DatabaseCreator::defaultParams())
    {
        db.setDatabaseName(location);
        db.setParams(params);
        db.connect();
        tr.setDatabase(&db);
        tr.setParams(trParams);
        tr.start();
    }
    // The statement runs inside tr and nothing here commits it, so a change stays pending until tr
    // commits; the lock case leaves one pending on purpose.
    void exec(const QString& sql)
    {
        SqlStatement st;
        st.setDatabase(&db);
        st.setTransaction(&tr);
        st.setSql(sql);
        st.execQuery();
        st.close();
    }
};

// With nowait, a write that meets another transaction's lock fails at once; both connections of
// the lock case run in one thread, so an update that waited would never return.
const QStringList kNoWait{"write", "concurrency", "nowait"};

} // namespace

class TstClerkMessage : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;

    // Runs act and returns the failure it met.
    static DbError failureOf(const std::function<void()>& act)
    {
        try {
            act();
        } catch (const DbError& e) {
            return e;
        }
        // With no exception the result is a DbError made from text alone, like the one
        // ownWordsStayAsTheyAre explains.
        return DbError(QStringLiteral("no failure"));
    }

  private slots:
    void init()
    {
        // init and cleanup run around every data row, so each failure meets a fresh database, and
        // the check constraint added in one row stays in that row's database.
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kFixture));
    }
    void cleanup() { m_db.reset(); }

    // Each row names a failure that engineFailuresInWords provokes on the database and a fragment
    // the clerk's text must contain; a lock and an update conflict share one sentence.
    void engineFailuresInWords_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("says");
        QTest::newRow("student with payments deleted")
            << "foreign key"
            << "Студента нельзя удалить: у него есть оплаты";
        QTest::newRow("key taken") << "unique"
                                   << "Такая запись уже есть";
        QTest::newRow("surname too long") << "too long"
                                          << "не более 50 символов";
        QTest::newRow("check refused") << "check"
                                       << "не прошли проверку";
        QTest::newRow("row being edited elsewhere")
            << "lock"
            << "изменяют или уже изменили на другом компьютере";
        QTest::newRow("row changed elsewhere meanwhile")
            << "update conflict"
            << "изменяют или уже изменили на другом компьютере";
        QTest::newRow("no rights") << "rights"
                                   << "Нет прав на это действие";
        QTest::newRow("read-only file") << "read-only"
                                        << "только для чтения";
        QTest::newRow("file missing") << "missing"
                                      << "не найден";
    }
    void engineFailuresInWords()
    {
        QFETCH(QString, failure);
        QFETCH(QString, says);
        const QString at = m_db->path();
        DbError error(QString{});
        if (failure == "foreign key") {
            error = failureOf([&] { Connection(at, kNoWait).exec("DELETE FROM TBL_STUDENTS"); });
        } else if (failure == "unique") {
            // ID 1 already belongs to the fixture's faculty.
            error = failureOf([&] {
                Connection(at, kNoWait)
                    .exec("INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Второй')");
            });
        } else if (failure == "too long") {
            error = failureOf([&] {
                // Sixty characters, more than the surname column takes.
                Connection(at, kNoWait)
                    .exec("UPDATE TBL_STUDENTS SET FAMILY_STUDENT = '" +
                          QString(60, QChar(0x0416)) + "'");
            });
        } else if (failure == "check") {
            // The constraint is added through TestDb before the connection opens, so the insert of
            // ID −5 breaks it.
            m_db->exec("ALTER TABLE TBL_STUDENTS ADD CONSTRAINT CHK_NAME CHECK (ID > 0)");
            error = failureOf([&] {
                Connection(at, kNoWait)
                    .exec("INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT) VALUES (-5, 'Икс')");
            });
        } else if (failure == "lock" || failure == "update conflict") {
            // Both transactions start before other writes. mine then either meets other's pending
            // lock or, once other commits, finds the row changed since its own snapshot began,
            // which the engine reports as an update conflict. Started after the commit, mine would
            // update the committed row without error.
            Connection other(at, kNoWait);
            Connection mine(at, kNoWait);
            other.exec("UPDATE TBL_STUDENTS SET FAMILY_STUDENT = 'Их' WHERE ID = 1");
            if (failure == "update conflict")
                other.tr.commit();
            error = failureOf(
                [&] { mine.exec("UPDATE TBL_STUDENTS SET FAMILY_STUDENT = 'Мой' WHERE ID = 1"); });
        } else if (failure == "rights") {
            if (m_db->onServer())
                QSKIP("the server checks the password of a user it does not know");
            QStringList params = DatabaseCreator::defaultParams();
            // Only the user_name entry changes; the other default params stay as they are.
            params.replaceInStrings(QRegularExpression("^user_name=.*"), "user_name=NOBODY");
            error =
                failureOf([&] { Connection(at, kNoWait, params).exec("DELETE FROM TBL_PAYS"); });
        } else if (failure == "read-only") {
            if (m_db->onServer())
                QSKIP("gfix works on the file here");
            // gfix must exit with 0, having marked the file read-only; ISC_USER picks the user,
            // SYSDBA when it is unset.
            QCOMPARE(QProcess::execute("gfix", {"-mode", "read_only", "-user",
                                                qEnvironmentVariable("ISC_USER", "SYSDBA"), at}),
                     0);
            error = failureOf([&] {
                // A read transaction is expected to work on such a file; the failure sought is the
                // write transaction's delete.
                Connection(at, {"read", "concurrency"}).exec("SELECT 1 FROM RDB$DATABASE");
                Connection(at, kNoWait).exec("DELETE FROM TBL_PAYS");
            });
        } else if (failure == "missing") {
            QTemporaryDir empty;
            // On a server the path names a file the server does not have; otherwise it names a
            // file in an empty temporary directory.
            const QString path = m_db->onServer()
                                     ? TestDb::server() + ":" + TestDb::serverDir() + "/none.fdb"
                                     : QDir(empty.path()).filePath("Selvora.FDB");
            // The constructor's connect throws, so no statement is needed.
            error = failureOf([&] { Connection(path, kNoWait); });
        }
        // Each row must have produced an error with a non-zero code; its message is printed
        // otherwise.
        QVERIFY2(error.code() != 0, qPrintable(error.message()));
        // explain maps the engine's error to the clerk's sentence, which is checked by a fragment
        // of it.
        const ClerkMessage m = ClerkMessage::explain(error);
        QVERIFY2(m.text.contains(says), qPrintable(m.text + " / " + error.message()));
        // The engine's own words are kept, behind the details.
        QCOMPARE(m.details, error.message());
    }

    void ownWordsStayAsTheyAre()
    {
        // A DbError made from text alone is shown word for word, with no details.
        const ClerkMessage m =
            ClerkMessage::explain(DbError(QStringLiteral("Набор данных не открыт")));
        QCOMPARE(m.text, QStringLiteral("Набор данных не открыт"));
        QVERIFY(m.details.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstClerkMessage)
#include "tst_clerkmessage.moc"
