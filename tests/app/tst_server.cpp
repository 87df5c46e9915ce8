// Several copies of the program on one database served by a Firebird server. Runs when
// SELVORA_TEST_SERVER names the server (ctest's server/app/tst_server entry); the test that
// stops the server needs its init script on this computer.
#include "AppFixture.h"
#include "TestDb.h"
#include "app/TfrmMain.h"
#include "data/TmdData.h"
#include "db/DatabaseCreator.h"
#include "dialogs/TfrmConflict.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/FbClient.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

const char* kFixture = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (2, 'Химический')
^
INSERT INTO TBL_COUNTRIES (ID, NAME_COUNTRY) VALUES (1, 'Россия')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (1, 'Яковлев', 'Анна', 1, 1, 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (2, 'Абрамов', 'Борис', 2, 1, 2)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID, COUNTRY_ID, NUM_KURS) VALUES (3, 'Чернова', 'Вера', 2, 1, NULL)
^
SET GENERATOR GEN_TBL_STUDENTS_ID TO 3
)";

const QString kInitScript = QStringLiteral("/etc/init.d/firebird3.0");

QStringList surnames(TmdData* md)
{
    QStringList out;
    Dataset* s = md->SQLStudents;
    for (int r = 0; r < s->recordCount(); ++r)
        out << s->value(r, s->fieldIndex("FAMILY_STUDENT")).toString();
    return out;
}

// One value read over a connection of its own, as a third computer would see it.
QVariant readBack(const QString& location, const QString& sql)
{
    Database db;
    db.setDatabaseName(location);
    db.setParams(TmdData::connectionParams());
    db.connect();
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams(TmdData::transactionParams());
    tr.start();
    SqlStatement s;
    s.setDatabase(&db);
    s.setTransaction(&tr);
    s.setSql(sql);
    s.execQuery();
    const QVariant v = s.eof() ? QVariant() : s.value(0);
    s.close();
    tr.commit();
    return v;
}

// Runs f on the modal window named name once it is the active one.
void onModalNamed(const QString& name, std::function<void(QWidget*)> f)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, f] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        f(modal);
        if (auto* dlg = qobject_cast<QDialog*>(modal); dlg && dlg->isVisible())
            dlg->reject();
    });
    timer->start();
}

// Sets an environment variable for one scope.
class EnvOverride
{
  public:
    EnvOverride(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~EnvOverride()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

  private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TstServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // The second computer's program folder; its parameters file names the same database.
    std::unique_ptr<QTemporaryDir> m_otherDir;
    std::unique_ptr<AppFixture> m_a;
    std::unique_ptr<AppFixture> m_b;
    bool m_serverStopped = false;
    // A folder of this test's user only: the server's user may not look into it.
    QTemporaryDir m_closed;

    void startA()
    {
        m_a = std::make_unique<AppFixture>(m_db->dir(), QStringLiteral("PC-A"));
        m_a->show();
    }
    void startB()
    {
        m_b = std::make_unique<AppFixture>(m_otherDir->path(), QStringLiteral("PC-B"));
        m_b->show();
    }

    static bool serverControl(const QString& action)
    {
        QProcess p;
        p.start(kInitScript, {action});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    // Starts the stopped server and waits until it takes connections again.
    bool restartServer()
    {
        if (!serverControl(QStringLiteral("start")))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            try {
                readBack(m_db->path(), QStringLiteral("select 1 from rdb$database"));
                m_serverStopped = false;
                return true;
            } catch (const DbError&) {
                QTest::qWait(200);
            }
        }
        return false;
    }

    // Opens the student card on app's current student, lets during() run while it is open
    // (as another computer working meanwhile), then types surname and accepts.
    static void editSurname(AppFixture& app, const QString& surname,
                            std::function<void()> during = {})
    {
        onNextModal([&app, surname, during](QWidget* dlg) {
            if (during)
                during();
            app.md()->SQLStudents->setValue(QStringLiteral("FAMILY_STUDENT"), surname);
            static_cast<QDialog*>(dlg)->accept();
        });
        app.main->ActEditStudent->trigger();
    }

  private slots:
    void initTestCase()
    {
        if (TestDb::server().isEmpty())
            QSKIP("SELVORA_TEST_SERVER is not set: these tests need a Firebird server");
        QCoreApplication::setApplicationName(QStringLiteral("Прием оплат"));
    }
    void init()
    {
        MessageBoxes::clearAnswers();
        TfrmConflict::clearChoices();
        m_db = std::make_unique<TestDb>(false);
        QVERIFY(m_db->onServer());
        m_db->exec(QString::fromUtf8(kFixture));
        m_otherDir = std::make_unique<QTemporaryDir>();
        TestDb::writeLocation(m_otherDir->path(), m_db->path());
    }
    void cleanup()
    {
        if (m_serverStopped)
            QVERIFY(restartServer());
        // Closing after a failed test may report errors; they are not what is tested here.
        MessageBoxes::clearAnswers();
        for (int i = 0; i < 4; ++i)
            MessageBoxes::setNextAnswer(QMessageBox::Ok);
        m_a.reset();
        m_b.reset();
        MessageBoxes::clearAnswers();
        m_otherDir.reset();
        m_db.reset();
    }

    void eachComputerKeepsItsLayoutAndTheFilterIsShared()
    {
        startA();
        startB();
        QVERIFY(m_a->main->isConnected());
        QVERIFY(m_b->main->isConnected());
        QCOMPARE(m_a->md()->databasePath(), m_db->path());
        QCOMPARE(m_b->md()->databasePath(), m_db->path());
        DataGrid* gridA = m_a->main->DBGridStudents;
        DataGrid* gridB = m_b->main->DBGridStudents;
        gridA->column(0)->setWidth(150);
        gridA->column(4)->setVisible(false);
        gridB->column(0)->setWidth(60);
        // B closes first: its filter (everything) is stored, then A's replaces it.
        QVERIFY(m_b->close());
        m_b.reset();
        m_a->main->edtFilterFaculties->setKey(2);
        emit m_a->main->edtFilterFaculties->closeUp();
        QCOMPARE(surnames(m_a->md()), (QStringList{"Абрамов", "Чернова"}));
        QVERIFY(m_a->close());
        m_a.reset();

        // B starts with the filter A stored, over its own layout.
        startB();
        QCOMPARE(m_b->main->edtFilterFaculties->key().toInt(), 2);
        QCOMPARE(surnames(m_b->md()), (QStringList{"Абрамов", "Чернова"}));
        gridB = m_b->main->DBGridStudents;
        QCOMPARE(gridB->column(0)->width(), 60);
        QVERIFY(gridB->column(4)->isVisible());
        // A's layout came back to A, on another connection to the same database.
        startA();
        gridA = m_a->main->DBGridStudents;
        QCOMPARE(gridA->column(0)->width(), 150);
        QVERIFY(!gridA->column(4)->isVisible());
        QCOMPARE(
            readBack(m_db->path(),
                     "select count(*) from tbl_grid_params where comp_name in ('PC-A', 'PC-B') "
                     "and grid_name = 'TfrmMain_DBGridStudents'")
                .toInt(),
            2);
    }

    // B's save meets A's change that is under way: B is told the row is being edited
    // elsewhere and by whom, keeps what it typed, and its retry after A has saved ends at the
    // choice between the two versions; "save mine" keeps both sides' fields.
    void saveWhileTheOtherIsSavingWaitsForIt()
    {
        startA();
        startB();
        QVERIFY(m_a->md()->SQLStudents->locate("ID", 1));
        QVERIFY(m_b->md()->SQLStudents->locate("ID", 1));
        SqlStatement aSave;
        aSave.setDatabase(m_a->md()->DB);
        aSave.setTransaction(m_a->md()->Tr);

        bool stayedOpen = false;
        onNextModal([&](QWidget* dlg) {
            // B's card is open; A's update runs now and its commit has not yet.
            aSave.setSql(
                "update tbl_students set num_kurs = 4, name_student = 'Алла' where id = 1");
            aSave.execQuery();
            m_b->md()->SQLStudents->setValue(QStringLiteral("FAMILY_STUDENT"), "Конфликтов");
            MessageBoxes::setNextAnswer(QMessageBox::Retry);
            MessageBoxes::setNextAnswer(QMessageBox::Cancel);
            QElapsedTimer clock;
            clock.start();
            static_cast<QDialog*>(dlg)->accept();
            QVERIFY(clock.elapsed() < 3000);
            stayedOpen = dlg->isVisible();
            const MessageBoxRequest shown = MessageBoxes::lastRequest();
            QCOMPARE(shown.buttons, QMessageBox::Retry | QMessageBox::Cancel);
            QVERIFY2(shown.text.contains("изменения ещё не сохранены"), qPrintable(shown.text));
            QVERIFY2(shown.text.contains("пользователь"), qPrintable(shown.text));
            QCOMPARE(m_b->md()->SQLStudents->asString("FAMILY_STUDENT"),
                     QStringLiteral("Конфликтов"));

            // A finishes; B's OK again meets A's saved version and B keeps its own change.
            m_a->md()->Tr->commitRetaining();
            TfrmConflict::setNextChoice(TfrmConflict::Choice::SaveMine);
            static_cast<QDialog*>(dlg)->accept();
        });
        m_b->main->ActEditStudent->trigger();
        QVERIFY(stayedOpen);
        QVERIFY2(TfrmConflict::lastText().contains("изменили и сохранили"),
                 qPrintable(TfrmConflict::lastText()));
        QCOMPARE(m_b->md()->SQLStudents->state(), Dataset::State::Browse);
        const QString row = "select family_student || '/' || name_student || '/' || num_kurs "
                            "from tbl_students where id = 1";
        QCOMPARE(readBack(m_db->path(), row).toString(), QStringLiteral("Конфликтов/Алла/4"));
        QCOMPARE(m_b->md()->SQLStudents->asString("NAME_STUDENT"), QStringLiteral("Алла"));
    }

    // Both cards open at once; one saves first, the other meets the choice. Each order, each
    // answer: nothing is lost that the answer did not give up, and no set stays stuck.
    void secondSaveOfTheSameStudentAsksWhatToKeep_data()
    {
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cardStaysOpen");
        using C = TfrmConflict::Choice;
        QTest::newRow("A first, save mine") << true << int(C::SaveMine) << "Второв/Первая" << false;
        QTest::newRow("B first, save mine")
            << false << int(C::SaveMine) << "Второв/Первая" << false;
        QTest::newRow("A first, take theirs")
            << true << int(C::DiscardMine) << "Яковлев/Первая" << false;
        QTest::newRow("B first, take theirs")
            << false << int(C::DiscardMine) << "Яковлев/Первая" << false;
        QTest::newRow("closed without a choice")
            << true << int(C::KeepEditing) << "Яковлев/Первая" << true;
    }

    void secondSaveOfTheSameStudentAsksWhatToKeep()
    {
        QFETCH(bool, aFirst);
        QFETCH(int, choice);
        QFETCH(QString, stored);
        QFETCH(bool, cardStaysOpen);
        startA();
        startB();
        AppFixture& first = aFirst ? *m_a : *m_b;
        AppFixture& second = aFirst ? *m_b : *m_a;
        QVERIFY(first.md()->SQLStudents->locate("ID", 1));
        QVERIFY(second.md()->SQLStudents->locate("ID", 1));
        bool stayedOpen = false;
        onNextModal([&](QWidget* card) {
            // The second computer's card is open when the first one saves.
            onNextModal([&](QWidget* dlg) {
                first.md()->SQLStudents->setValue(QStringLiteral("NAME_STUDENT"), "Первая");
                static_cast<QDialog*>(dlg)->accept();
            });
            first.main->ActEditStudent->trigger();
            QCOMPARE(first.md()->SQLStudents->state(), Dataset::State::Browse);
            second.md()->SQLStudents->setValue(QStringLiteral("FAMILY_STUDENT"), "Второв");
            TfrmConflict::setNextChoice(TfrmConflict::Choice(choice));
            static_cast<QDialog*>(card)->accept();
            stayedOpen = card->isVisible();
        });
        second.main->ActEditStudent->trigger();
        QCOMPARE(stayedOpen, cardStaysOpen);
        Dataset* s = second.md()->SQLStudents;
        QCOMPARE(s->state(), Dataset::State::Browse);
        QCOMPARE(readBack(m_db->path(), "select family_student || '/' || name_student from "
                                        "tbl_students where id = 1")
                     .toString(),
                 stored);
        // The second computer's list shows what is stored, not a copy of its own edit.
        QCOMPARE(s->asString("FAMILY_STUDENT") + "/" + s->asString("NAME_STUDENT"), stored);
    }

    // A payment saved for the student while the card is open locks the student's row but
    // changes none of its fields: the card saves without asking anything.
    void paymentSavedWhileTheCardIsOpenAsksNothing()
    {
        startA();
        QVERIFY(m_a->md()->SQLStudents->locate("ID", 1));
        TfrmConflict::clearChoices();
        // Were the choice asked for, the card would stay open and nothing be saved.
        TfrmConflict::setNextChoice(TfrmConflict::Choice::KeepEditing);
        onNextModal([&](QWidget* card) {
            m_db->exec(QStringLiteral("INSERT INTO TBL_PAYS (STUDENT_ID, DATA_PAY, STUDY_PAY) "
                                      "VALUES (1, '2026-12-01', 5)"));
            m_a->md()->SQLStudents->setValue(QStringLiteral("FAMILY_STUDENT"), "Второв");
            static_cast<QDialog*>(card)->accept();
        });
        m_a->main->ActEditStudent->trigger();
        QCOMPARE(m_a->md()->SQLStudents->state(), Dataset::State::Browse);
        QCOMPARE(readBack(m_db->path(), "select family_student from tbl_students where id = 1")
                     .toString(),
                 QStringLiteral("Второв"));
        TfrmConflict::clearChoices();
    }

    // The choice shown for real: the two versions side by side, named as the editors name them.
    void conflictShowsBothVersions()
    {
        startA();
        startB();
        QVERIFY(m_a->md()->SQLStudents->locate("ID", 1));
        QVERIFY(m_b->md()->SQLStudents->locate("ID", 1));
        QStringList rows;
        onNextModal([&](QWidget* card) {
            m_a->md()->SQLStudents->edit();
            m_a->md()->SQLStudents->setValue(QStringLiteral("FACULTY_ID"), 2);
            m_a->md()->SQLStudents->post();
            m_b->md()->SQLStudents->setValue(QStringLiteral("FAMILY_STUDENT"), "Второв");
            onModalNamed(QStringLiteral("frmConflict"), [&](QWidget* box) {
                auto* show = box->findChild<QPushButton*>("btnShowChanges");
                auto* table = box->findChild<QTableWidget*>("tblConflictChanges");
                QVERIFY(show && table);
                QVERIFY(!table->isVisible());
                show->click();
                QVERIFY(table->isVisible());
                if (const QString shot = qEnvironmentVariable("SELVORA_CONFLICT_SCREENSHOT");
                    !shot.isEmpty())
                    box->grab().save(shot);
                for (int r = 0; r < table->rowCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columnCount(); ++c)
                        cells << table->item(r, c)->text();
                    rows << cells.join('|');
                }
                box->findChild<QPushButton*>("btnSaveMine")->click();
            });
            static_cast<QDialog*>(card)->accept();
        });
        m_b->main->ActEditStudent->trigger();
        QVERIFY2(rows.contains("Фамилия|Яковлев|Яковлев|Второв"), qPrintable(rows.join('\n')));
        QVERIFY2(rows.contains("Факультет|Физический|Химический|Физический"),
                 qPrintable(rows.join('\n')));
        QCOMPARE(readBack(m_db->path(), "select family_student || '/' || faculty_id from "
                                        "tbl_students where id = 1")
                     .toString(),
                 QStringLiteral("Второв/2"));
    }

    void serverStoppedWhileRunning()
    {
        if (!QFileInfo(kInitScript).isExecutable())
            QSKIP("the server is not run by this computer's init script");
        startA();
        editSurname(*m_a, QStringLiteral("Сохранённый"));
        QCOMPARE(m_a->md()->SQLStudents->state(), Dataset::State::Browse);

        QVERIFY(serverControl(QStringLiteral("stop")));
        m_serverStopped = true;
        // Editing meets the stopped server: the change cannot begin, the error is shown at once
        // and the saved row is left as it was.
        int before = MessageBoxes::requestCount();
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        m_a->main->ActEditStudent->trigger();
        QCOMPARE(MessageBoxes::requestCount(), before + 1);
        MessageBoxRequest shown = MessageBoxes::lastRequest();
        QCOMPARE(shown.icon, QMessageBox::Critical);
        // The lost connection, or at the next try the server that does not answer.
        QVERIFY2(shown.text.contains("сервер", Qt::CaseInsensitive), qPrintable(shown.text));
        QVERIFY(!shown.details.isEmpty());
        Dataset* s = m_a->md()->SQLStudents;
        QCOMPARE(s->state(), Dataset::State::Browse);
        QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("Сохранённый"));
        // A command that reads the list reports the same way.
        before = MessageBoxes::requestCount();
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        m_a->main->sSpeedButton2->click();
        QCOMPARE(MessageBoxes::requestCount(), before + 1);
        shown = MessageBoxes::lastRequest();
        QCOMPARE(shown.icon, QMessageBox::Critical);
        // The lost connection, or at the next try the server that does not answer.
        QVERIFY2(shown.text.contains("сервер", Qt::CaseInsensitive), qPrintable(shown.text));
        QVERIFY(!shown.details.isEmpty());
        // Storing the window's state at close fails and is reported; the window closes.
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        QVERIFY(m_a->close());
        QVERIFY(!MessageBoxes::hasPendingAnswers());
        m_a.reset();

        QVERIFY(restartServer());
        QCOMPARE(readBack(m_db->path(), "select family_student from tbl_students where id = 1")
                     .toString(),
                 QStringLiteral("Сохранённый"));
        // The program starts again on the same database.
        startA();
        QVERIFY(m_a->main->isConnected());
        QCOMPARE(surnames(m_a->md()).size(), 3);
    }

    // A save that met the stopped server keeps what was typed and goes through once the server
    // is back, without a restart; the lists are read again over the new connection.
    void lostConnectionIsRenewedAndNothingTypedIsLost()
    {
        if (!QFileInfo(kInitScript).isExecutable())
            QSKIP("the server is not run by this computer's init script");
        startA();
        TmdData* md = m_a->md();
        Dataset* s = md->SQLStudents;
        QVERIFY(s->locate("ID", 2));
        s->edit();
        s->setValue("FAMILY_STUDENT", QStringLiteral("Переживший"));

        QVERIFY(serverControl(QStringLiteral("stop")));
        m_serverStopped = true;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                s->post();
                QFAIL("saved with the server stopped");
            } catch (const DbError& e) {
                QVERIFY2(FbClient::isConnectionLost(e), qPrintable(e.message()));
            }
            QCOMPARE(s->state(), Dataset::State::Edit);
            QCOMPARE(s->asString("FAMILY_STUDENT"), QStringLiteral("Переживший"));
        }

        QVERIFY(restartServer());
        // Another computer added a student meanwhile.
        m_db->exec("INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT) VALUES (10, "
                   "'Новенький', 'Гена')");
        s->post();
        QCOMPARE(s->state(), Dataset::State::Browse);
        QCOMPARE(readBack(m_db->path(), "select family_student from tbl_students where id = 2")
                     .toString(),
                 QStringLiteral("Переживший"));
        QTRY_VERIFY(surnames(md).contains(QStringLiteral("Новенький")));
        QCOMPARE(s->asInteger("ID"), 2);

        // A new student typed before the server went away is saved once, with its key.
        s->append();
        const int key = s->asInteger("ID");
        s->setValue("FAMILY_STUDENT", QStringLiteral("Дождавшийся"));
        QVERIFY(serverControl(QStringLiteral("stop")));
        m_serverStopped = true;
        QVERIFY_THROWS_EXCEPTION(DbError, s->post());
        QCOMPARE(s->state(), Dataset::State::Insert);
        QVERIFY(restartServer());
        s->post();
        QCOMPARE(readBack(m_db->path(),
                          QStringLiteral("select count(*) from tbl_students where id = %1 and "
                                         "family_student = 'Дождавшийся'")
                              .arg(key))
                     .toInt(),
                 1);
        QTRY_COMPARE(surnames(md).size(), 5);

        // Everything else works again too: the window closes storing its state, asking nothing.
        const int before = MessageBoxes::requestCount();
        QVERIFY(m_a->close());
        QCOMPARE(MessageBoxes::requestCount(), before);
    }

    void createdbMakesTheDatabaseOnTheServerOnce()
    {
        const QString tool = QStringLiteral(SELVORA_CREATEDB_TOOL);
        QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool + " is missing"));
        const QString path = TestDb::serverDir() + "/selvora-createdb-test.fdb";
        const QString location = TestDb::server() + ":" + path;
        // The same database named with the server's port, as an office may write it.
        const QString withPort =
            TestDb::server().contains('/') ? location : TestDb::server() + "/3050:" + path;
        auto run = [&](const QStringList& args, QString* out) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(tool, args);
            if (!p.waitForFinished(120000))
                return -1;
            *out = QString::fromLocal8Bit(p.readAll());
            return p.exitCode();
        };
        QString out;
        QCOMPARE(run({location, "--demo"}, &out), 0);
        const auto dropAtEnd = qScopeGuard([&] { TestDb::drop(location); });
        QVERIFY2(out.contains("created"), qPrintable(out));
        QVERIFY(readBack(location, "select count(*) from tbl_students").toInt() > 0);
        // A second run leaves the existing database as it is, and says so.
        QCOMPARE(run({withPort}, &out), 1);
        QVERIFY2(out.contains("already exists"), qPrintable(out));
        QVERIFY(readBack(location, "select count(*) from tbl_students").toInt() > 0);
        QVERIFY_THROWS_EXCEPTION(DbError, DatabaseCreator::create(m_db->path(), false));
        // Wrong credentials: the server's own text.
        EnvOverride env("ISC_PASSWORD", "not-the-password");
        QCOMPARE(run({TestDb::server() + ":" + TestDb::serverDir() + "/selvora-never.fdb"}, &out),
                 1);
        QVERIFY2(out.contains("user name and password"), qPrintable(out));
        QVERIFY(!out.contains("not-the-password"));
    }

    void badLocationIsReportedAndNotUsed_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("shown"); // in the words or the details
        QTest::addColumn<QString>("said");  // the clerk's words
        const QString host = TestDb::server();
        QTest::newRow("wrong password")
            << QString() << QByteArray("not-the-password") << "user name and password"
            << "пароль базы данных не подходят";
        QTest::newRow("unknown host")
            << "nosuchhost.invalid:" + TestDb::serverDir() + "/Selvora.FDB" << QByteArray()
            << "nosuchhost.invalid"
            << "Сервер базы данных «nosuchhost.invalid» недоступен";
        QTest::newRow("no such file on the server")
            << host + ":" + TestDb::serverDir() + "/no-such-selvora.fdb" << QByteArray()
            << "no-such-selvora.fdb"
            << "не найден";
        QTest::newRow("folder closed to the server")
            << host + ":" + m_closed.path() + "/Selvora.FDB" << QByteArray() << "Permission denied"
            << "Нет прав на файл базы данных";
    }
    void badLocationIsReportedAndNotUsed()
    {
        QFETCH(QString, location);
        QFETCH(QByteArray, password);
        QFETCH(QString, shown);
        QFETCH(QString, said);
        if (location.isEmpty())
            location = m_db->path();
        QTemporaryDir dir;
        TestDb::writeLocation(dir.path(), location);
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        {
            std::unique_ptr<EnvOverride> env;
            if (!password.isEmpty())
                env = std::make_unique<EnvOverride>("ISC_PASSWORD", password);
            m_a = std::make_unique<AppFixture>(dir.path(), QStringLiteral("PC-A"));
        }
        m_a->show();
        QVERIFY(!m_a->main->isConnected());
        QVERIFY(!m_a->md()->DB->connected());
        const MessageBoxRequest r = MessageBoxes::lastRequest();
        QCOMPARE(r.icon, QMessageBox::Critical);
        // Said in Russian, the place named; the engine's words behind the details.
        QVERIFY2(r.text.contains(said), qPrintable(r.text));
        QVERIFY2((r.text + r.details).contains(shown), qPrintable(r.text + r.details));
        QVERIFY(!(r.text + r.details).contains("not-the-password"));
        QVERIFY(!m_a->main->ActAddStudent->isEnabled());
        QVERIFY(m_a->close());
        QVERIFY(!MessageBoxes::hasPendingAnswers());
    }
};

QTEST_MAIN(TstServer)
#include "tst_server.moc"
