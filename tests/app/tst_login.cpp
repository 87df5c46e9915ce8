#include "AppFixture.h"
#include "TestDb.h"
#include "app/AppWindows.h"
#include "app/LogFile.h"
#include "app/TfrmMain.h"
#include "data/SessionAccess.h"
#include "data/TmdData.h"
#include "db/SchemaUpgrade.h"
#include "dialogs/TfrmLogin.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

const char* kStudents = R"(INSERT INTO TBL_FACULTIES (ID, NAME_FACULTY) VALUES (1, 'Физический')
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID) VALUES (1, 'Яковлев', 'Анна', 1)
^
INSERT INTO TBL_STUDENTS (ID, FAMILY_STUDENT, NAME_STUDENT, FACULTY_ID) VALUES (2, 'Абрамов', 'Борис', 1)
^
SET GENERATOR GEN_TBL_STUDENTS_ID TO 2
)";

// Sets an environment variable for a scope (unset: removed), then puts back what was there.
class EnvOverride
{
  public:
    EnvOverride(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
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

// No account named in the environment: the program decides about the login itself.
struct NoAccountInEnvironment
{
    EnvOverride user{"ISC_USER", QByteArray()};
    EnvOverride password{"ISC_PASSWORD", QByteArray()};
};

// How a test answers the login: the name (left as offered when null), the password and the role,
// then OK; or Cancel when cancel is set.
struct LoginAnswer
{
    QString user;
    QString password = QStringLiteral("any");
    QString roleTitle;
    bool cancel = false;
};

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<AppWindows> m_app;
    // What the login showed when it came up.
    QString m_shownUser;
    QString m_shownFocus;
    bool m_roleBoxShown = false;
    QStringList m_roleTitles;
    int m_logins = 0;
    // Where the login is pictured once it is filled in, when set.
    QString m_loginShot;
    QString m_loginError;

    TfrmMain* w() const
    {
        // A login that did not get in leaves no window: the test stops on the check, not here.
        if (!m_app->main())
            qFatal("no main window; the login said: %s", qPrintable(m_loginError));
        return m_app->main();
    }

    // The database brought up to date by the program's own upgrade, which makes the three roles
    // and their grants, and the roles given to accounts: "IVANOVA" -> {"SELVORA_CLERK"}.
    void grantRoles(const QHash<QString, QStringList>& accounts)
    {
        {
            Database db;
            db.setDatabaseName(m_db->path());
            db.setParams(TmdData::connectionParams());
            db.connect();
            SchemaUpgrade::run(db);
        }
        for (auto it = accounts.begin(); it != accounts.end(); ++it)
            for (const QString& role : it.value())
                m_db->exec(QStringLiteral("GRANT %1 TO USER %2").arg(role, it.key()));
    }

    // Starts the program's windows; a login that comes up is answered with answer (left
    // unanswered, and so ended, when answer is null) and counted.
    void start(const LoginAnswer* answer)
    {
        m_shownFocus.clear();
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* login = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
            if (!login)
                return;
            watch.stop();
            ++m_logins;
            answerLogin(login, answer);
            // A login that was not accepted must not keep the test waiting.
            if (login->isVisible())
                login->reject();
        });
        watch.start();
        m_app = std::make_unique<AppWindows>(m_db->dir(), QStringLiteral("PC-LOGIN"));
        watch.stop();
        if (m_app->main())
            m_app->main()->show();
        QCoreApplication::processEvents();
    }

    void answerLogin(TfrmLogin* login, const LoginAnswer* answer)
    {
        m_shownUser = login->edtLoginUser->text();
        m_shownFocus = login->focusWidget() ? login->focusWidget()->objectName() : QString();
        if (!answer || answer->cancel) {
            login->buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        if (!answer->user.isNull()) {
            login->edtLoginUser->clear();
            QTest::keyClicks(login->edtLoginUser, answer->user);
        }
        m_roleBoxShown = !login->cbLoginRole->isHidden();
        m_roleTitles.clear();
        for (int i = 0; i < login->cbLoginRole->count(); ++i)
            m_roleTitles << login->cbLoginRole->itemText(i);
        if (!answer->roleTitle.isEmpty())
            login->cbLoginRole->setCurrentIndex(login->cbLoginRole->findText(answer->roleTitle));
        login->edtLoginPassword->setText(answer->password);
        if (!m_loginShot.isEmpty())
            QVERIFY(login->grab().save(m_loginShot));
        login->buttons->button(QDialogButtonBox::Ok)->click();
        m_loginError = login->lblLoginError->text();
    }

    // Counts rows as the administrator sees them.
    int count(const QString& sql) const
    {
        Database db;
        db.setDatabaseName(m_db->path());
        db.setParams(TmdData::connectionParams());
        db.connect();
        Transaction tr;
        tr.setDatabase(&db);
        tr.start();
        SqlStatement st;
        st.setDatabase(&db);
        st.setTransaction(&tr);
        st.setSql(sql);
        st.execQuery();
        const int n = st.value(0).toInt();
        st.close();
        tr.commit();
        return n;
    }

    void closeMain()
    {
        if (m_app && m_app->main())
            m_app->main()->close();
        m_app.reset();
    }

  private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Прием оплат")); }
    void init()
    {
        MessageBoxes::clearAnswers();
        m_logins = 0;
        m_db = std::make_unique<TestDb>(false);
        m_db->exec(QString::fromUtf8(kStudents));
    }
    void cleanup()
    {
        closeMain();
        m_db.reset();
        QVERIFY(!MessageBoxes::hasPendingAnswers());
    }

    // Until an account holds a role the program starts as it always did, with every right;
    // roles existing on their own change nothing.
    void noLoginUntilAnAccountHoldsARole()
    {
        const NoAccountInEnvironment noAccount;
        grantRoles({});
        start(nullptr);
        QCOMPARE(m_logins, 0);
        QVERIFY(w()->isConnected());
        QCOMPARE(w()->lblSessionUser->text(), QStringLiteral("sysdba · Полные права"));
        QVERIFY(w()->ActDelStudent->isEnabled());
        QVERIFY(w()->btnBackup->isEnabled());
        closeMain();

        m_db->exec(QStringLiteral("GRANT SELVORA_CLERK TO USER IVANOVA"));
        start(nullptr);
        QCOMPARE(m_logins, 1);
        // Not answered: the run ends without a window.
        QVERIFY(m_app->endedAtLogin());
        QVERIFY(!m_app->main());
    }

    // The login on a database file: the engine there trusts the name, so the role follows the
    // name typed. The window offers what the role may use and disables the rest in place.
    void windowOffersWhatTheRoleMay_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<bool>("administering");
        QTest::newRow("clerk") << "ivanova"
                               << "ivanova · Кассир" << false << false;
        QTest::newRow("accountant") << "petrova"
                                    << "petrova · Бухгалтер" << true << false;
        QTest::newRow("administrator") << "sidorov"
                                       << "sidorov · Администратор" << true << true;
    }
    void windowOffersWhatTheRoleMay()
    {
        if (m_db->onServer())
            QSKIP("a server checks the password of a typed name: see the server case");
        QFETCH(QString, user);
        QFETCH(QString, caption);
        QFETCH(bool, deleting);
        QFETCH(bool, administering);
        const NoAccountInEnvironment noAccount;
        grantRoles({{QStringLiteral("IVANOVA"), {QStringLiteral("SELVORA_CLERK")}},
                    {QStringLiteral("PETROVA"), {QStringLiteral("SELVORA_ACCOUNTANT")}},
                    // As the program makes administrator accounts: with RDB$ADMIN for backups.
                    {QStringLiteral("SIDOROV"),
                     {QStringLiteral("SELVORA_ADMIN"), QStringLiteral("RDB$ADMIN")}}});
        LoginAnswer answer;
        answer.user = user;
        start(&answer);
        QCOMPARE(m_logins, 1);
        QVERIFY(!m_roleBoxShown);
        QVERIFY(w()->isConnected());
        QCOMPARE(w()->lblSessionUser->text(), caption);
        const QString shots = qEnvironmentVariable("SELVORA_LOGIN_SCREENSHOTS");
        if (!shots.isEmpty() && user == QLatin1String("ivanova")) {
            w()->resize(1100, 700);
            QTest::qWait(200);
            QVERIFY(w()->grab().save(QDir(shots).filePath("clerk-main.png")));
        }
        QCOMPARE(w()->rights().deleteRows, deleting);
        for (QAction* a : {w()->ActDelStudent, w()->ActDelPay}) {
            QCOMPARE(a->isEnabled(), deleting);
            if (!deleting)
                QCOMPARE(a->toolTip(), QStringLiteral("Доступно ролям: Бухгалтер, Администратор"));
        }
        for (QWidget* b :
             {static_cast<QWidget*>(w()->btnReferences), static_cast<QWidget*>(w()->btnBackup),
              static_cast<QWidget*>(w()->sBitBtn1), static_cast<QWidget*>(w()->btnUsers),
              static_cast<QWidget*>(w()->btnAuditLog)}) {
            QVERIFY2(b->isEnabled() == administering, qPrintable(b->objectName()));
            QVERIFY(!b->isHidden());
            if (!administering)
                QCOMPARE(b->toolTip(), QStringLiteral("Доступно роли: Администратор"));
        }
        // An administrator's backups go under role RDB$ADMIN, which the engine needs from an
        // account that does not own the database; the others make none at close.
        QCOMPARE(w()->data()->backupParams().contains(QStringLiteral("sql_role_name=RDB$ADMIN")),
                 administering);
        QCOMPARE(w()->data()->session().mayBackUp(), administering);
        // The change log is the administrator's to read, a student's history included.
        QCOMPARE(w()->ActHistory->isEnabled(), administering);
        // What is offered works: adding and editing stay for everyone.
        QVERIFY(w()->ActAddStudent->isEnabled());
        QVERIFY(w()->ActEditPay->isEnabled());
        QCOMPARE(w()->data()->SQLStudents->recordCount(), 2);

        // The delete key of the list asks nothing when deleting is not offered.
        if (!deleting) {
            QTest::keyClick(w()->DBGridStudents->view(), Qt::Key_Delete, Qt::ControlModifier);
            QTest::keyClick(w()->DBGridStudents->view(), Qt::Key_Delete);
            QVERIFY(!MessageBoxes::hasPendingAnswers());
            QCOMPARE(w()->data()->SQLStudents->recordCount(), 2);
        }
    }

    // The database refuses a clerk's delete even when the program is made to try it, and the
    // refusal is said in the program's words with the engine's text behind the details.
    void clerksForcedDeleteIsRefusedInWords()
    {
        if (m_db->onServer())
            QSKIP("a server checks the password of a typed name: see the server case");
        const NoAccountInEnvironment noAccount;
        grantRoles({{QStringLiteral("IVANOVA"), {QStringLiteral("SELVORA_CLERK")}}});
        LoginAnswer answer;
        answer.user = QStringLiteral("ivanova");
        start(&answer);
        QVERIFY(w()->isConnected());
        QVERIFY(w()->data()->SQLStudents->locate("ID", 2));
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
        w()->ActDelStudentExecute();
        QTRY_VERIFY(!MessageBoxes::hasPendingAnswers());
        const MessageBoxRequest shown = MessageBoxes::lastRequest();
        QVERIFY2(shown.text.contains(QStringLiteral("Нет прав на это действие")),
                 qPrintable(shown.text));
        QVERIFY2(shown.details.contains(QStringLiteral("no permission"), Qt::CaseInsensitive),
                 qPrintable(shown.details));
        closeMain();
        QCOMPARE(count("select count(*) from TBL_STUDENTS where ID = 2"), 1);
    }

    // An account with two roles chooses; the name's roles are offered as it is typed.
    void twoRolesAreChosenFrom()
    {
        if (m_db->onServer())
            QSKIP("a server checks the password of a typed name: see the server case");
        const NoAccountInEnvironment noAccount;
        grantRoles({{QStringLiteral("IVANOVA"),
                     {QStringLiteral("SELVORA_CLERK"), QStringLiteral("SELVORA_ACCOUNTANT")}}});
        LoginAnswer answer;
        answer.user = QStringLiteral("ivanova");
        answer.roleTitle = QStringLiteral("Кассир");
        const QString shots = qEnvironmentVariable("SELVORA_LOGIN_SCREENSHOTS");
        if (!shots.isEmpty())
            m_loginShot = QDir(shots).filePath("login.png");
        start(&answer);
        m_loginShot.clear();
        QVERIFY(m_roleBoxShown);
        QCOMPARE(m_roleTitles,
                 QStringList({QStringLiteral("Бухгалтер"), QStringLiteral("Кассир")}));
        QCOMPARE(w()->lblSessionUser->text(), QStringLiteral("ivanova · Кассир"));
        QVERIFY(!w()->ActDelStudent->isEnabled());
    }

    // Named in the environment, an account starts without the login in its granted role with
    // the most rights.
    void environmentSkipsTheLogin_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("caption");
        QTest::newRow("two roles") << QByteArray("ivanova") << "ivanova · Бухгалтер";
        QTest::newRow("administrator") << QByteArray("SYSDBA") << "sysdba · Полные права";
    }
    void environmentSkipsTheLogin()
    {
        if (m_db->onServer())
            QSKIP("a server checks the password of a typed name: see the server case");
        QFETCH(QByteArray, user);
        QFETCH(QString, caption);
        grantRoles({{QStringLiteral("IVANOVA"),
                     {QStringLiteral("SELVORA_CLERK"), QStringLiteral("SELVORA_ACCOUNTANT")}}});
        EnvOverride env("ISC_USER", user);
        start(nullptr);
        QCOMPARE(m_logins, 0);
        QVERIFY(w()->isConnected());
        QCOMPARE(w()->lblSessionUser->text(), caption);
    }

    // Once accounts hold roles, an account without one is turned away at the login: the
    // database would refuse it everything.
    void accountWithoutRoleIsTurnedAway()
    {
        if (m_db->onServer())
            QSKIP("a server checks the password of a typed name: see the server case");
        const NoAccountInEnvironment noAccount;
        grantRoles({{QStringLiteral("IVANOVA"), {QStringLiteral("SELVORA_CLERK")}}});
        LoginAnswer answer;
        answer.user = QStringLiteral("guest");
        start(&answer);
        QCOMPARE(m_logins, 1);
        QVERIFY2(m_loginError.contains(QStringLiteral("нет роли")), qPrintable(m_loginError));
        QVERIFY(m_app->endedAtLogin());
    }

    void cancelEndsTheRun()
    {
        const NoAccountInEnvironment noAccount;
        grantRoles({{QStringLiteral("IVANOVA"), {QStringLiteral("SELVORA_CLERK")}}});
        LoginAnswer answer;
        answer.cancel = true;
        start(&answer);
        QCOMPARE(m_logins, 1);
        QVERIFY(m_app->endedAtLogin());
        QVERIFY(!m_app->main());
    }

    // The name is offered next time with the password to type; the password is nowhere: not
    // in the parameters file, the log or the database's settings.
    void nameRememberedPasswordNowhere()
    {
        if (m_db->onServer())
            QSKIP("a server checks the password of a typed name: see the server case");
        const NoAccountInEnvironment noAccount;
        grantRoles({{QStringLiteral("IVANOVA"), {QStringLiteral("SELVORA_CLERK")}}});
        const QString password = QStringLiteral("Секрет-7-word");
        {
            const LogFile log(m_db->dir());
            LoginAnswer answer;
            answer.user = QStringLiteral("ivanova");
            answer.password = password;
            start(&answer);
            QVERIFY(w()->isConnected());
            QCOMPARE(w()->data()->credentials().password(), password);
            closeMain();
            // A refused login leaves its line in the log, without the password either.
            TfrmLogin refused(QStringLiteral("/nonexistent/folder/Selvora.FDB"), RoleGrants(),
                              QString());
            refused.edtLoginUser->setText(QStringLiteral("ivanova"));
            refused.edtLoginPassword->setText(password);
            refused.buttons->button(QDialogButtonBox::Ok)->click();
            QVERIFY(!refused.lblLoginError->text().isEmpty());
            QVERIFY(refused.edtLoginPassword->text().isEmpty());
        }
        LoginAnswer again;
        again.user = QString(); // as offered
        again.password = password;
        start(&again);
        QCOMPARE(m_shownUser, QStringLiteral("ivanova"));
        QCOMPARE(m_shownFocus, QStringLiteral("edtLoginPassword"));
        QCOMPARE(w()->lblSessionUser->text(), QStringLiteral("ivanova · Кассир"));
        closeMain();

        const QString params = fileText(QDir(m_db->dir()).filePath("sel_vora.prm"));
        QVERIFY2(params.contains(QStringLiteral("ivanova")), qPrintable(params));
        const QString log = fileText(QDir(m_db->dir()).filePath(LogFile::fileName()));
        QVERIFY2(log.contains(QStringLiteral("ivanova")), qPrintable(log));
        for (const QString& text : {params, log})
            QVERIFY(!text.contains(password) && !text.contains(QStringLiteral("7-word")));
        QCOMPARE(count("select count(*) from TBL_PROG_PARAMS where VALUE_PARAM containing 'word'"),
                 0);
    }

    // On a server the password counts: a wrong one is said in the dialog and may be typed
    // again; five in a row pause the controls (shortened here), then the right one gets in.
    void wrongPasswordAndPauseOnServer()
    {
        if (TestDb::server().isEmpty())
            QSKIP("needs a Firebird server: SELVORA_TEST_SERVER");
        grantRoles({});
        const QString account = QStringLiteral("SEL_LOGIN_TEST");
        m_db->exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD 'right-Pass1'").arg(account));
        const auto dropUser =
            qScopeGuard([&] { m_db->exec(QStringLiteral("DROP USER %1").arg(account)); });
        m_db->exec(QStringLiteral("GRANT SELVORA_CLERK TO USER %1").arg(account));

        Database probe;
        probe.setDatabaseName(m_db->path());
        probe.setParams(TmdData::connectionParams());
        probe.connect();
        TfrmLogin login(m_db->path(), RoleGrants::read(probe), QStringLiteral("sel_login_test"));
        probe.disconnect();
        login.setFailurePause(std::chrono::milliseconds(1500));
        login.show();
        QPushButton* ok = login.buttons->button(QDialogButtonBox::Ok);
        for (int i = 1; i <= TfrmLogin::failuresAllowed; ++i) {
            QVERIFY(ok->isEnabled());
            login.edtLoginPassword->setText(QStringLiteral("wrong-%1").arg(i));
            ok->click();
            QVERIFY(!login.isHidden());
            QVERIFY(login.edtLoginPassword->text().isEmpty());
            if (i < TfrmLogin::failuresAllowed)
                QVERIFY2(login.lblLoginError->text().startsWith(QStringLiteral("Неверное")),
                         qPrintable(login.lblLoginError->text()));
        }
        // The pause: nothing to type or press, the seconds left shown.
        QVERIFY(!ok->isEnabled());
        QVERIFY(!login.edtLoginPassword->isEnabled());
        QVERIFY(!login.edtLoginUser->isEnabled());
        QVERIFY2(login.lblLoginError->text().contains(QStringLiteral("через 2 с")),
                 qPrintable(login.lblLoginError->text()));
        QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), 5000);
        QVERIFY(login.edtLoginPassword->isEnabled());
        // One more wrong password is one failure, not another pause.
        login.edtLoginPassword->setText(QStringLiteral("wrong-again"));
        ok->click();
        QVERIFY(ok->isEnabled());
        login.edtLoginPassword->setText(QStringLiteral("right-Pass1"));
        ok->click();
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(login.credentials().role(), QStringLiteral("SELVORA_CLERK"));

        // The program connects with it and sees the clerk.
        TmdData md(m_db->dir());
        md.setCredentials(login.credentials());
        md.connectAndStart();
        QCOMPARE(md.session().caption(), QStringLiteral("sel_login_test · Кассир"));
        QVERIFY(!md.session().rights().deleteRows);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
