/*
 * Tests account and role handling against a Firebird database: the name and password checks in
 * Accounts, the accounts command-line tool run as a child process, and the rights of each role,
 * checked by logging in through isql. initTestCase opens one TestDb that every slot shares. made()
 * records each account name before it is created, so cleanupTestCase can drop them all, and
 * m_ofRole keeps one tool-made account per role across data rows. Child processes go through
 * runProgram, which feeds standard input and collects the exit code and output. Tests that log in
 * with passwords skip unless the database is on a server.
 */
#include "SecurityDatabase.h"
#include "TestDb.h"

#include "data/Accounts.h"
#include "db/DatabaseCreator.h"
#include "platform/core/BackupError.h"
#include "platform/core/BackupService.h"
#include "platform/core/DbError.h"
#include "platform/core/EngineLock.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one child process. exitCode stays -1 when the process did not start, did not finish in
// time, or crashed, so a caller comparing it with 0 or 1 fails in those cases.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program, writes input to it, then waits up to two minutes for it to finish. Output is
// read only after a normal exit; on any earlier failure the empty Run is returned.
Run runProgram(const QString& program, const QStringList& args, const QString& input,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(30000))
        return r;
    p.write(input.toUtf8());
    // Closing standard input lets a program that reads a password line see end of input instead of
    // waiting until the timeout.
    p.closeWriteChannel();
    // A crash counts as failure even though exitCode() would still hold some value.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Names of this run's accounts: the security database is the computer's, shared by every run.
QString uniqueName(const char* stem)
{
    // The stem plus six zero-padded hex digits from a 24-bit random number: stem "svt_api" with
    // 41457 gives "svt_api_00a1f1".
    return QStringLiteral("%1_%2")
        .arg(QLatin1String(stem))
        .arg(QRandomGenerator::global()->bounded(1u << 24), 6, 16, QLatin1Char('0'));
}

// Every message the program logs while alive.
class LogCapture
{
  public:
    // Clears lines left by any earlier capture before installing the handler, so all() covers only
    // this object's lifetime. The lines are static because a Qt message handler is a plain
    // function with no object.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back whichever handler was active before, so nested captures must end in reverse order.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    static QString all() { return s_lines.join(QLatin1Char('\n')); }

  private:
    // Keeps every message of every type and does not pass it on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Accounts and roles: the rules kept by the engine for every client, the accounts tool, and the
// statements that carry names and passwords. Over a server (SELVORA_TEST_SERVER) the accounts
// log in with their passwords through the engine's own isql.
class tst_roles : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesAndPasswordsAreChecked_data();
    void namesAndPasswordsAreChecked();
    void accountsAreManagedAndNoPasswordIsShown();
    void toolRefusesWhatItCannotTake_data();
    void toolRefusesWhatItCannotTake();
    void eachRoleMayDoItsShare_data();
    void eachRoleMayDoItsShare();
    void wrongPasswordIsRefused();
    void administratorMadeByTheToolManagesAccounts();
    void passwordWithQuotesIsStoredLiterally();

  private:
    Run users(const QStringList& args, const QString& input = QString(),
              const QString& user = QString(), const QString& password = QString());
    Run isql(const QString& user, const QString& password, const QString& role, const QString& sql);
    QString made(const char* stem);
    // Also false before initTestCase has made m_db.
    bool onServer() const { return m_db && m_db->onServer(); }

    std::unique_ptr<TestDb> m_db;
    // Upper-case names of every account a test may have made; cleanupTestCase drops each of them.
    QStringList m_made;
    // Filled on first use by eachRoleMayDoItsShare, so each role's account is made once across all
    // its data rows.
    QHash<QString, QString> m_ofRole; // role's SQL name -> account
    // Holds a quote, a semicolon and a comment marker, so any statement that pasted it in unquoted
    // would break. The log check searches for its "Pw-1" prefix.
    const QString m_password = QStringLiteral("Pw-1'2;--x");
};

void tst_roles::initTestCase()
{
    m_db = std::make_unique<TestDb>(true);
    QVERIFY(m_db->isValid());
    // The embedded engine needs the computer's security database; when waitForSecurityDatabase
    // reports it held, the whole class is skipped.
    if (!m_db->onServer() && !waitForSecurityDatabase(m_db->path()))
        QSKIP("a Firebird server on this computer holds its security database");
}

void tst_roles::cleanupTestCase()
{
    // Each drop is tried on its own. A name that was recorded but never created, because its test
    // skipped or failed, only logs a warning, and the rest are still dropped.
    for (const QString& name : m_made) {
        try {
            m_db->exec(QStringLiteral("DROP USER %1").arg(name));
        } catch (const DbError& e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }
}

QString tst_roles::made(const char* stem)
{
    // Upper-cased because list() reports names in upper case even when an account was added in
    // lower case, and Account::name is compared with this form.
    const QString name = uniqueName(stem).toUpper();
    m_made << name;
    return name;
}

Run tst_roles::users(const QStringList& args, const QString& input, const QString& user,
                     const QString& password)
{
    // Without user, the tool takes whatever credentials the inherited environment holds. With one,
    // ISC_USER and ISC_PASSWORD carry them. The database path always comes first, as --database.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The computer's security database is open in this process and in the server: every
    // engine that opens it must share their lock folder.
    env.insert(QStringLiteral("FIREBIRD_LOCK"), EngineLock::current());
    if (!user.isEmpty()) {
        env.insert(QStringLiteral("ISC_USER"), user);
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    }
    return runProgram(QStringLiteral(SELVORA_USERS_TOOL),
                      QStringList{QStringLiteral("--database"), m_db->path()} + args, input, env);
}

Run tst_roles::isql(const QString& user, const QString& password, const QString& role,
                    const QString& sql)
{
    // The password goes on isql's command line. The role is added only when one is given, so an
    // empty role logs in with the account's default rights.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-user"), user,
                     QStringLiteral("-password"), password};
    if (!role.isEmpty())
        args << QStringLiteral("-role") << role;
    args << m_db->path();
    // bail on stops the script at the first error so it shows in err, and commit makes a permitted
    // change actually take effect.
    return runProgram(QStringLiteral("isql-fb"), args,
                      QStringLiteral("set bail on;\n%1;\ncommit;\n").arg(sql));
}

void tst_roles::namesAndPasswordsAreChecked_data()
{
    // Names are accepted up to 31 characters and refuse quotes, comment markers, semicolons,
    // blanks, a leading digit, Cyrillic letters and line breaks. Passwords are refused only when
    // empty, Cyrillic, 10000 characters long or holding a line break.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("nameOk");
    QTest::addColumn<bool>("passwordOk");
    QTest::newRow("plain") << "ivanova"
                           << "secret" << true << true;
    QTest::newRow("31 characters") << QString(31, QLatin1Char('a')) << "x" << true << true;
    QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << "x" << false << true;
    QTest::newRow("quote") << "a'b"
                           << "it's" << false << true;
    QTest::newRow("comment") << "a--b"
                             << "--" << false << true;
    QTest::newRow("statement end") << "a;drop"
                                   << "x; drop user sysdba" << false << true;
    QTest::newRow("blank") << "a b"
                           << "" << false << false;
    QTest::newRow("digit first") << "1abc"
                                 << "12345" << false << true;
    QTest::newRow("Cyrillic") << "иванова"
                              << "пароль" << false << false;
    QTest::newRow("10000 characters")
        << QString(10000, QLatin1Char('a')) << QString(10000, QLatin1Char('a')) << false << false;
    QTest::newRow("line break") << "a\nb"
                                << "a\nb" << false << false;
}

void tst_roles::namesAndPasswordsAreChecked()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, nameOk);
    QFETCH(bool, passwordOk);
    // A problem text is empty exactly when the value is accepted.
    QCOMPARE(Accounts::nameProblem(name).isEmpty(), nameOk);
    QCOMPARE(Accounts::passwordProblem(password).isEmpty(), passwordOk);
    // A refused one never reaches the engine: the refusal is the program's own.
    if (!nameOk) {
        // A refused name is also passed to add(). Code 0 marks a DbError raised by the program
        // itself, and its message must equal nameProblem's text.
        Accounts accounts(m_db->path(), DatabaseCreator::defaultParams());
        try {
            accounts.add(name, QStringLiteral("secret"), AccessRole::Clerk);
            QFAIL("added");
        } catch (const DbError& e) {
            QCOMPARE(e.code(), 0);
            QCOMPARE(e.message(), Accounts::nameProblem(name));
        }
    }
}

void tst_roles::accountsAreManagedAndNoPasswordIsShown()
{
    const QString name = made("svt_api");
    Accounts accounts(m_db->path(), DatabaseCreator::defaultParams());
    // Reads a fresh list() on each call, so every check sees the engine's current state. Callers
    // dereference the result, so the account must exist.
    auto find = [&]() -> std::optional<Account> {
        for (const Account& a : accounts.list())
            if (a.name == name)
                return a;
        return std::nullopt;
    };
    // From here on, every message from adding, role changes, enabling and the password change is
    // captured for the final check.
    LogCapture log;
    // Added in lower case but looked up under the upper-case name, so the stored name must come
    // out upper-cased.
    accounts.add(name.toLower(), m_password, AccessRole::Clerk);
    QCOMPARE(find()->role, AccessRole::Clerk);
    QVERIFY(find()->active);
    accounts.setRole(name, AccessRole::Admin);
    QCOMPARE(find()->role, AccessRole::Admin);
    accounts.setRole(name, AccessRole::Accountant);
    QCOMPARE(find()->role, AccessRole::Accountant);
    accounts.setActive(name, false);
    QVERIFY(!find()->active);
    accounts.setActive(name, true);
    QVERIFY(find()->active);
    // The new password only appends one character, so it still starts with Pw-1 and is covered by
    // the log check.
    accounts.setPassword(name, m_password + QLatin1Char('2'));
    // The same name again: the engine refuses, and its text carries no password.
    try {
        accounts.add(name, m_password, AccessRole::Clerk);
        QFAIL("the same name added twice");
    } catch (const DbError& e) {
        // A nonzero code marks an error reported by the engine rather than the program's own
        // check.
        QVERIFY(e.code() != 0);
        QVERIFY2(!e.message().contains(m_password), qPrintable(e.message()));
    }
    // Only the last role is held after the changes.
    QCOMPARE(find()->role, AccessRole::Accountant);
    // Searching for the prefix also catches the changed password and any form with doubled quotes,
    // since each still contains Pw-1.
    QVERIFY2(!LogCapture::all().contains(QStringLiteral("Pw-1")), qPrintable(LogCapture::all()));
}

void tst_roles::toolRefusesWhatItCannotTake_data()
{
    // Every row expects exit code 1, the given fragment of the tool's own message on standard
    // error, and nothing on standard output. The tool reads passwords from standard input, so a
    // password given as an argument is refused as wrong usage.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << QString() << "Использование";
    QTest::newRow("unknown role") << QStringList{"add", "svt_x", "boss"} << "pw\n"
                                  << "Неизвестная роль";
    QTest::newRow("quote in the name") << QStringList{"add", "svt'x", "clerk"} << "pw\n"
                                       << "Имя пользователя";
    QTest::newRow("statement in the name")
        << QStringList{"add", "svt;drop user sysdba;--", "clerk"} << "pw\n"
        << "Имя пользователя";
    QTest::newRow("10000 characters of name")
        << QStringList{"add", QString(10000, QLatin1Char('a')), "clerk"} << "pw\n"
        << "Имя пользователя";
    QTest::newRow("10000 characters of password")
        << QStringList{"add", "svt_long", "clerk"} << QString(10000, QLatin1Char('a')) + "\n"
        << "Пароль";
    QTest::newRow("no password") << QStringList{"passwd", "svt_x"} << QString() << "Пароль";
    QTest::newRow("password on the command line")
        << QStringList{"passwd", "svt_x", "secret"} << QString() << "Использование";
}

void tst_roles::toolRefusesWhatItCannotTake()
{
    QFETCH(QStringList, args);
    QFETCH(QString, input);
    QFETCH(QString, message);
    const Run r = users(args, input);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Nothing of it reached the engine.
    for (const Account& a : Accounts(m_db->path(), DatabaseCreator::defaultParams()).list())
        QVERIFY(!a.name.startsWith(QLatin1String("SVT_LONG")));
}

void tst_roles::eachRoleMayDoItsShare_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    const QString clerk = QStringLiteral("SELVORA_CLERK");
    const QString accountant = QStringLiteral("SELVORA_ACCOUNTANT");
    const QString admin = QStringLiteral("SELVORA_ADMIN");
    const QString selectStudents = QStringLiteral("select count(*) from TBL_STUDENTS");
    // IDs are offset by 100000 from the generator, so rows this test inserts stay apart from
    // existing ones; deleteStudent relies on that.
    const QString insertStudent =
        QStringLiteral("insert into TBL_STUDENTS (ID, FAMILY_STUDENT) values "
                       "(gen_id(GEN_TBL_STUDENTS_ID, 1) + 100000, 'Проверка')");
    const QString updateStudent =
        QStringLiteral("update TBL_STUDENTS set NUM_KURS = NUM_KURS where ID = "
                       "(select min(ID) from TBL_STUDENTS)");
    // A student of this test, without payments, so that nothing but the right stands in the way.
    const QString deleteStudent = QStringLiteral(
        "delete from TBL_STUDENTS where ID = (select max(ID) from TBL_STUDENTS where ID > 100000)");
    const QString insertPay = QStringLiteral(
        "insert into TBL_PAYS (STUDENT_ID, PAY_IN_RUB) select min(ID), 10 from TBL_STUDENTS");
    const QString updatePay = QStringLiteral(
        "update TBL_PAYS set PAY_IN_RUB = PAY_IN_RUB where ID = (select min(ID) from TBL_PAYS)");
    const QString deletePay =
        QStringLiteral("delete from TBL_PAYS where ID = (select max(ID) from TBL_PAYS)");
    const QString insertFaculty =
        QStringLiteral("insert into TBL_FACULTIES (ID, NAME_FACULTY) values "
                       "(gen_id(GEN_TBL_FACULTIES_ID, 1), 'Проверка')");
    // The update and delete touch every audit row, and no role is expected to be allowed them,
    // admin included.
    const QString updateAudit = QStringLiteral("update TBL_AUDIT set ID = ID");
    const QString deleteAudit = QStringLiteral("delete from TBL_AUDIT");
    const QString selectAudit = QStringLiteral("select count(*) from TBL_AUDIT");
    // sql refers to the local strings above and is valid only while this function runs; streaming
    // it into a data row copies the string.
    struct Row
    {
        const char* what;
        const QString& sql;
        bool clerk, accountant, admin;
    };
    const Row rows[] = {
        {"select students", selectStudents, true, true, true},
        {"insert student", insertStudent, true, true, true},
        {"update student", updateStudent, true, true, true},
        {"delete student", deleteStudent, false, true, true},
        {"insert payment", insertPay, true, true, true},
        {"update payment", updatePay, true, true, true},
        {"delete payment", deletePay, false, true, true},
        {"insert faculty", insertFaculty, false, false, true},
        {"read audit", selectAudit, false, false, true},
        {"update audit", updateAudit, false, false, false},
        {"delete audit", deleteAudit, false, false, false},
    };
    // Three data rows per action, named like "accountant: delete payment", giving 33 rows for the
    // 11 actions.
    for (const Row& row : rows) {
        QTest::addRow("%s: %s", "clerk", row.what) << clerk << row.sql << row.clerk;
        QTest::addRow("%s: %s", "accountant", row.what) << accountant << row.sql << row.accountant;
        QTest::addRow("%s: %s", "admin", row.what) << admin << row.sql << row.admin;
    }
}

void tst_roles::eachRoleMayDoItsShare()
{
    if (!onServer())
        QSKIP("passwords are checked by a server only (SELVORA_TEST_SERVER)");
    QFETCH(QString, role);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    // Probes the audit table as SYSDBA, with the environment's password or a built-in default. Any
    // error there means the table is missing, and audit rows are skipped.
    if (sql.contains(QLatin1String("TBL_AUDIT")) &&
        !isql(QStringLiteral("SYSDBA"), qEnvironmentVariable("ISC_PASSWORD", "plumbirch"), {},
              QStringLiteral("select count(*) from TBL_AUDIT"))
             .err.isEmpty())
        QSKIP("this schema has no audit log yet");
    if (!m_ofRole.contains(role)) {
        // Made by the tool, as an office's IT person does.
        const QString name = made("svt_role");
        // The accountant's role is passed to the tool as a Cyrillic word, so that spelling is
        // exercised too; the other two roles use Latin words.
        const QString word = role == QLatin1String("SELVORA_CLERK") ? QStringLiteral("clerk")
                             : role == QLatin1String("SELVORA_ACCOUNTANT")
                                 ? QStringLiteral("Бухгалтер")
                                 : QStringLiteral("admin");
        // The password goes in on standard input with a line break, as the tool reads it.
        const Run r = users({QStringLiteral("add"), name, word}, m_password + QLatin1Char('\n'));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        m_ofRole.insert(role, name);
    }
    const Run r = isql(m_ofRole.value(role), m_password, role, sql);
    // A refusal must carry the engine's permission error. Any other error fails the row, so a
    // broken statement cannot pass as a refusal.
    const bool refused = r.err.contains(QLatin1String("no permission"));
    if (!refused)
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Passes when an allowed statement ran with no error, or a forbidden one was refused for lack
    // of permission.
    QVERIFY2(refused != allowed, qPrintable(r.out + r.err));
}

void tst_roles::wrongPasswordIsRefused()
{
    if (!onServer())
        QSKIP("passwords are checked by a server only (SELVORA_TEST_SERVER)");
    const QString name = made("svt_wrong");
    QCOMPARE(users({QStringLiteral("add"), name, QStringLiteral("clerk")}, "right\n").exitCode, 0);
    const Run ok = isql(name, QStringLiteral("right"), QStringLiteral("SELVORA_CLERK"),
                        QStringLiteral("select count(*) from TBL_STUDENTS"));
    QVERIFY2(ok.err.isEmpty(), qPrintable(ok.err));
    // Differs only in the case of its first letter, so the refusal shows passwords are compared
    // case-sensitively.
    const Run wrong = isql(name, QStringLiteral("Right"), QStringLiteral("SELVORA_CLERK"),
                           QStringLiteral("select count(*) from TBL_STUDENTS"));
    QVERIFY2(wrong.err.contains(QLatin1String("password")), qPrintable(wrong.err));
    // A disabled account is refused with its right password, and lets in again when enabled.
    QCOMPARE(users({QStringLiteral("disable"), name}).exitCode, 0);
    // No role and a system table, so only the login itself can fail.
    QVERIFY(!isql(name, QStringLiteral("right"), {}, QStringLiteral("select 1 from RDB$DATABASE"))
                 .err.isEmpty());
    QCOMPARE(users({QStringLiteral("enable"), name}).exitCode, 0);
    QVERIFY(isql(name, QStringLiteral("right"), {}, QStringLiteral("select 1 from RDB$DATABASE"))
                .err.isEmpty());
}

void tst_roles::administratorMadeByTheToolManagesAccounts()
{
    if (!onServer())
        QSKIP("on a server only: the embedded engine takes any name as given");
    const QString admin = made("svt_adm");
    QCOMPARE(
        users({QStringLiteral("add"), admin, QStringLiteral("Администратор")}, "adm1\n").exitCode,
        0);
    // Through the program's API, with the administrator's own credentials.
    const QString clerk = made("svt_clk");
    // Connection parameters as name=value lines, logging in as the tool-made administrator instead
    // of the default parameters.
    Accounts accounts(m_db->path(),
                      {QStringLiteral("user_name=") + admin, QStringLiteral("password=adm1"),
                       QStringLiteral("lc_ctype=WIN1251")});
    accounts.add(clerk, QStringLiteral("clk1"), AccessRole::Clerk);
    bool seen = false;
    for (const Account& a : accounts.list())
        seen = seen || (a.name == clerk && a.role == AccessRole::Clerk);
    QVERIFY(seen);
    // A grant made by the administrator is taken back by the tool run as the engine's
    // administrator, and the other way round.
    QCOMPARE(users({QStringLiteral("role"), clerk, QStringLiteral("accountant")}).exitCode, 0);
    accounts.setRole(clerk, AccessRole::Clerk);
    // ID -1 matches no row, so even a right that was wrongly kept would delete nothing.
    const Run r = isql(clerk, QStringLiteral("clk1"), QStringLiteral("SELVORA_ACCOUNTANT"),
                       QStringLiteral("delete from TBL_PAYS where ID = -1"));
    QVERIFY2(r.err.contains(QLatin1String("no permission")), qPrintable(r.err));

    // The tool as that administrator lists every account.
    const Run list = users({QStringLiteral("list")}, {}, admin, QStringLiteral("adm1"));
    QCOMPARE(list.exitCode, 0);
    // list prints each account as its name, a tab and the tool's word for its role; the clerk role
    // shows as "Кассир".
    QVERIFY2(list.out.contains(clerk + QStringLiteral("\tКассир")), qPrintable(list.out));

    // The administrator backs up a database it does not own under role RDB$ADMIN, as the
    // program's backup does for an administrator's session; without it the engine refuses.
    QTemporaryDir backups;
    const QStringList adminLines{QStringLiteral("user_name=") + admin,
                                 QStringLiteral("password=adm1")};
    // Without sql_role_name, the backup by this non-owner must throw BackupError.
    QVERIFY_THROWS_EXCEPTION(
        BackupError,
        BackupService(adminLines).backup(m_db->path(), backups.filePath(QStringLiteral("a.fbk"))));
    const QString file = backups.filePath(QStringLiteral("b.fbk"));
    BackupService(adminLines + QStringList{QStringLiteral("sql_role_name=RDB$ADMIN")})
        .backup(m_db->path(), file);
    QVERIFY(QFileInfo(file).size() > 0);

    // A clerk may not make accounts: the engine says so.
    const Run refused =
        users({QStringLiteral("add"), uniqueName("svt_no"), QStringLiteral("admin")}, "x\n", clerk,
              QStringLiteral("clk1"));
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(!refused.err.isEmpty());
}

void tst_roles::passwordWithQuotesIsStoredLiterally()
{
    if (!onServer())
        QSKIP("passwords are checked by a server only (SELVORA_TEST_SERVER)");
    const QString name = made("svt_quote");
    // Mixes single and doubled quotes, comment markers and a parameter-like ":p", so the password
    // only works if stored exactly as typed.
    const QString password = QStringLiteral("a'b'';--x /*y*/ :p");
    const Run add = users({QStringLiteral("add"), name, QStringLiteral("clerk")}, password + "\n");
    QVERIFY2(add.exitCode == 0, qPrintable(add.err));
    // The tool must not echo the password on either stream.
    QVERIFY(!add.out.contains(password) && !add.err.contains(password));
    const Run ok = isql(name, password, QStringLiteral("SELVORA_CLERK"),
                        QStringLiteral("select count(*) from TBL_PAYS"));
    QVERIFY2(ok.err.isEmpty(), qPrintable(ok.err));
    // Only the text before the first doubled quote is tried. Its refusal shows the stored password
    // was not cut off at a quote.
    QVERIFY(!isql(name, QStringLiteral("a'b"), {}, QStringLiteral("select 1 from RDB$DATABASE"))
                 .err.isEmpty());
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_roles)
#include "tst_roles.moc"
