/*
 * Checks the roles SchemaUpgrade grants in a Firebird database: which privileges the clerk,
 * accountant and administrator roles hold on each object, that a role an office made by hand
 * survives the upgrade, and that the embedded engine refuses what a connected name's role does not
 * allow. initTestCase builds one delivered demo database, adds a table of its own, upgrades it and
 * grants the three roles to made-up user names. The data-driven slots then connect to that file
 * with different user and role parameters. The helper run executes and commits one statement per
 * call.
 */
#include "db/DatabaseCreator.h"
#include "db/SchemaUpgrade.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QTemporaryDir>
#include <QtTest>
#include <ibase.h>

namespace {

QStringList sysdba()
{
    // force_write=0 turns off Firebird's synchronous writes for these throwaway files.
    return DatabaseCreator::defaultParams() << QStringLiteral("force_write=0");
}

// Runs one statement in a transaction of its own and commits; the first value, if any.
QVariant run(Database& db, const QString& sql)
{
    // Each call commits on its own, so grants and rows made here are seen by later connections.
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams({QStringLiteral("write"), QStringLiteral("concurrency")});
    tr.start();
    try {
        SqlStatement st;
        st.setDatabase(&db);
        st.setTransaction(&tr);
        st.setSql(sql);
        st.execQuery();
        // An empty result gives an invalid QVariant, which callers test with isValid.
        const QVariant v = st.eof() ? QVariant() : st.value(0);
        st.close();
        tr.commit();
        return v;
    } catch (...) {
        // Rolls back only a transaction still open, then passes the same exception on, so DbError
        // reaches the caller.
        if (tr.active())
            tr.rollback();
        throw;
    }
}

struct Connected
{
    Database db;
    // Connects on construction with the given parameters, which for the enforcement rows carry the
    // user and role.
    Connected(const QString& path, const QStringList& params)
    {
        db.setDatabaseName(path);
        db.setParams(params);
        db.connect();
    }
};

// The privileges a grantee of type 13 (a role) holds on an object, e.g. "DIUS".
QString privileges(Database& db, const QString& role, const QString& object)
{
    // The distinct letters are ordered in the inner select and listed with no separator, so
    // delete, insert, select and update read DISU. With no rows list gives null, which becomes the
    // empty string the data rows use for no privilege. role and object are pasted into the SQL
    // text, so they must be bare names.
    QString p = run(db, QStringLiteral("select cast(list(trim(RDB$PRIVILEGE), '') as "
                                       "varchar(100)) from (select distinct RDB$PRIVILEGE "
                                       "from RDB$USER_PRIVILEGES where RDB$USER = '%1' and "
                                       "RDB$USER_TYPE = 13 and RDB$RELATION_NAME = '%2' "
                                       "order by 1)")
                            .arg(role, object))
                    .toString();
    return p;
}

} // namespace

class tst_roleschema : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void grantsFollowTheRoles_data();
    void grantsFollowTheRoles();
    void roleMadeByHandIsKept();
    void theEngineEnforcesTheRolesForAnyName_data();
    void theEngineEnforcesTheRolesForAnyName();

  private:
    QTemporaryDir m_dir;
    QString m_upgraded;
};

void tst_roleschema::initTestCase()
{
    // Every later slot shares the database built here.
    QVERIFY(m_dir.isValid());
    // A delivered database with a table an office added by hand, upgraded as the program does.
    m_upgraded = m_dir.filePath(QStringLiteral("upgraded.fdb"));
    // true asks for the demo content, whose students and payments the enforcement statements act
    // on.
    DatabaseCreator::createAsDelivered(m_upgraded, true, sysdba());
    Connected c(m_upgraded, sysdba());
    // Made before the upgrade, so the upgrade meets a table it has no list for; its data row
    // expects S for every role.
    run(c.db, QStringLiteral("CREATE TABLE TBL_OFFICE_NOTES (ID INTEGER, NOTE VARCHAR(100))"));
    const SchemaUpgrade::Result r = SchemaUpgrade::run(c.db);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QCOMPARE(r.version, SchemaUpgrade::currentVersion());
    // Names no security database knows: the embedded engine takes them as given.
    run(c.db, QStringLiteral("GRANT SELVORA_CLERK TO KASSA_7"));
    run(c.db, QStringLiteral("GRANT SELVORA_ACCOUNTANT TO BUH_3"));
    run(c.db, QStringLiteral("GRANT SELVORA_ADMIN TO ADM_1"));
}

void tst_roleschema::grantsFollowTheRoles_data()
{
    // One expected string per role, in the order clerk, accountant, administrator in which the
    // test walks them.
    QTest::addColumn<QString>("object");
    // Privileges of the clerk, the accountant and the administrator (S select, I insert,
    // U update, D delete, R references, G usage of a sequence, X execute).
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("students") << "TBL_STUDENTS" << QStringList{"ISU", "DISU", "DISU"};
    QTest::newRow("payments") << "TBL_PAYS" << QStringList{"ISU", "DISU", "DISU"};
    QTest::newRow("faculties") << "TBL_FACULTIES" << QStringList{"S", "S", "DISU"};
    QTest::newRow("countries") << "TBL_COUNTRIES" << QStringList{"S", "S", "DISU"};
    QTest::newRow("payment sources") << "TBL_PAYS_FROM" << QStringList{"S", "S", "DISU"};
    QTest::newRow("settings") << "TBL_PROG_PARAMS" << QStringList{"DISU", "DISU", "DISU"};
    QTest::newRow("grid layouts") << "TBL_GRID_PARAMS" << QStringList{"DISU", "DISU", "DISU"};
    QTest::newRow("versions") << "TBL_SCHEMA_VERSION" << QStringList{"S", "S", "S"};
    QTest::newRow("table added by hand") << "TBL_OFFICE_NOTES" << QStringList{"S", "S", "S"};
    // An empty string means the role holds no privilege on the object.
    QTest::newRow("audit") << "TBL_AUDIT" << QStringList{"", "", "S"};
    QTest::newRow("payment sums") << "TBL_PAY_SUMS" << QStringList{"S", "S", "S"};
    QTest::newRow("paid by student") << "TBL_STUDENT_PAID" << QStringList{"S", "S", "S"};
    QTest::newRow("procedure") << "P_PAY_SUMS_FOLD" << QStringList{"X", "X", "X"};
    QTest::newRow("student keys") << "GEN_TBL_STUDENTS_ID" << QStringList{"G", "G", "G"};
    QTest::newRow("payment keys") << "GEN_TBL_PAYS_ID" << QStringList{"G", "G", "G"};
    // Only the administrator may draw faculty keys, in line with only it adding faculties.
    QTest::newRow("faculty keys") << "GEN_TBL_FACULTIES_ID" << QStringList{"", "", "G"};
}

void tst_roleschema::grantsFollowTheRoles()
{
    QFETCH(QString, object);
    QFETCH(QStringList, expected);
    Connected c(m_upgraded, sysdba());
    // The three catalogs cover tables and views, sequences and procedures; a missing object gives
    // an invalid value and the row is skipped.
    if (!run(c.db, QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = '%1' "
                                  "union select 1 from RDB$GENERATORS where "
                                  "RDB$GENERATOR_NAME = '%1' union select 1 from "
                                  "RDB$PROCEDURES where RDB$PROCEDURE_NAME = '%1'")
                       .arg(object))
             .isValid())
        QSKIP("this schema has no such object yet");
    const QStringList roles{QStringLiteral("SELVORA_CLERK"), QStringLiteral("SELVORA_ACCOUNTANT"),
                            QStringLiteral("SELVORA_ADMIN")};
    // roles[i] is checked against expected[i], so this order must match the columns of the data
    // rows.
    for (int i = 0; i < roles.size(); ++i)
        QVERIFY2(privileges(c.db, roles[i], object) == expected[i],
                 qPrintable(
                     QStringLiteral("%1 on %2: %3, expected %4")
                         .arg(roles[i], object, privileges(c.db, roles[i], object), expected[i])));
}

void tst_roleschema::roleMadeByHandIsKept()
{
    const QString path = m_dir.filePath(QStringLiteral("byhand.fdb"));
    DatabaseCreator::createAsDelivered(path, false, sysdba());
    Connected c(path, sysdba());
    // The role and its two grants exist before the upgrade runs, as an office might have set them
    // up.
    run(c.db, QStringLiteral("CREATE ROLE SELVORA_CLERK"));
    run(c.db, QStringLiteral("GRANT SELECT ON TBL_FACULTIES TO ROLE SELVORA_CLERK"));
    run(c.db, QStringLiteral("GRANT DELETE ON TBL_PAYS TO ROLE SELVORA_CLERK"));

    const SchemaUpgrade::Result r = SchemaUpgrade::run(c.db);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QCOMPARE(r.version, SchemaUpgrade::currentVersion());
    // The existing SELVORA_CLERK is kept and not made again, so there are exactly three such
    // roles.
    QCOMPARE(run(c.db, QStringLiteral("select count(*) from RDB$ROLES where RDB$ROLE_NAME "
                                      "starting with 'SELVORA_'"))
                 .toInt(),
             3);
    // The office's own grant stays; the step adds its list.
    QCOMPARE(privileges(c.db, QStringLiteral("SELVORA_CLERK"), QStringLiteral("TBL_PAYS")),
             QStringLiteral("DISU"));
    // The accountant role gets the step's plain list; for the clerk, DISU is the hand-made D added
    // to the step's ISU.
    QCOMPARE(privileges(c.db, QStringLiteral("SELVORA_ACCOUNTANT"), QStringLiteral("TBL_PAYS")),
             QStringLiteral("DISU"));
}

void tst_roleschema::theEngineEnforcesTheRolesForAnyName_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    const QString clerk = QStringLiteral("SELVORA_CLERK");
    const QString accountant = QStringLiteral("SELVORA_ACCOUNTANT");
    const QString admin = QStringLiteral("SELVORA_ADMIN");
    // Deletes the newest payment; allowed rows commit, so later rows act on a database the earlier
    // rows changed.
    const QString deletePay = QStringLiteral("delete from TBL_PAYS where ID = (select max(ID) "
                                             "from TBL_PAYS)");
    // Pays 10 for the student with the smallest key, so it reads students as well as inserting
    // into payments.
    const QString insertPay =
        QStringLiteral("insert into TBL_PAYS (STUDENT_ID, PAY_IN_RUB) select min(ID), 10 "
                       "from TBL_STUDENTS");
    // Needs both the faculty sequence and insert on faculties, which together only the
    // administrator holds.
    const QString insertFaculty = QStringLiteral(
        "insert into TBL_FACULTIES (ID, NAME_FACULTY) values (gen_id(GEN_TBL_FACULTIES_ID, 1), "
        "'X')");
    // Needs insert and update on the settings table, which every role holds in full by the grants
    // data.
    const QString saveSetting =
        QStringLiteral("update or insert into TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, VALUE_PARAM) "
                       "values ('T', 'P', '1')");
    // Without a role the name holds no privilege of its own, so even reading students is refused.
    QTest::newRow("no role reads nothing")
        << QStringLiteral("KASSA_7") << QString()
        << QStringLiteral("select count(*) from TBL_STUDENTS") << false;
    QTest::newRow("clerk reads students")
        << QStringLiteral("KASSA_7") << clerk << QStringLiteral("select count(*) from TBL_STUDENTS")
        << true;
    QTest::newRow("clerk adds a payment")
        << QStringLiteral("KASSA_7") << clerk << insertPay << true;
    QTest::newRow("clerk edits a payment")
        << QStringLiteral("KASSA_7") << clerk
        << QStringLiteral("update TBL_PAYS set PAY_IN_RUB = 11 where ID = 1") << true;
    QTest::newRow("clerk deletes a payment")
        << QStringLiteral("KASSA_7") << clerk << deletePay << false;
    QTest::newRow("clerk adds a student")
        << QStringLiteral("KASSA_7") << clerk
        << QStringLiteral("insert into TBL_STUDENTS (ID, FAMILY_STUDENT) values "
                          "(gen_id(GEN_TBL_STUDENTS_ID, 1) + 100000, 'X')")
        << true;
    QTest::newRow("clerk adds a faculty")
        << QStringLiteral("KASSA_7") << clerk << insertFaculty << false;
    QTest::newRow("clerk saves a setting")
        << QStringLiteral("KASSA_7") << clerk << saveSetting << true;
    QTest::newRow("clerk changes the version list")
        << QStringLiteral("KASSA_7") << clerk << QStringLiteral("delete from TBL_SCHEMA_VERSION")
        << false;
    QTest::newRow("accountant deletes a payment")
        << QStringLiteral("BUH_3") << accountant << deletePay << true;
    QTest::newRow("accountant adds a faculty")
        << QStringLiteral("BUH_3") << accountant << insertFaculty << false;
    QTest::newRow("administrator adds a faculty")
        << QStringLiteral("ADM_1") << admin << insertFaculty << true;
    // KASSA_7 was granted only the clerk role, so asking for the administrator role gives it none
    // of that role's rights.
    QTest::newRow("a role not granted to the name is not taken")
        << QStringLiteral("KASSA_7") << admin << insertFaculty << false;
    QTest::newRow("administrator saves a setting")
        << QStringLiteral("ADM_1") << admin << saveSetting << true;
}

void tst_roleschema::theEngineEnforcesTheRolesForAnyName()
{
    QFETCH(QString, user);
    QFETCH(QString, role);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    // The embedded engine takes the name it is given: the grants apply to it all the same.
    QStringList params{QStringLiteral("user_name=") + user, QStringLiteral("lc_ctype=WIN1251")};
    if (!role.isEmpty())
        params << QStringLiteral("sql_role_name=") + role;
    Connected c(m_upgraded, params);
    try {
        run(c.db, sql);
        // Reached only when the statement ran, so a row expected to be refused fails here.
        QVERIFY2(allowed, "the engine let it through");
    } catch (const DbError& e) {
        QVERIFY2(!allowed, qPrintable(e.message()));
        // A refusal must be the engine's missing-privilege error, not some other failure of the
        // statement.
        QVERIFY2(e.hasCode(isc_no_priv), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(tst_roleschema)
#include "tst_roleschema.moc"
