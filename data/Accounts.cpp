/*
 * Manages the engine's user accounts and their program-role grants. Each public call checks the
 * name and password first, then builds SQL text and runs it through a short-lived Attachment. An
 * Attachment connects with the caller's params rewritten by adminParams to take RDB$ADMIN, and it
 * opens one write transaction that it rolls back on destruction unless commit ran. list reads the
 * role grants before the users and joins the two by name. setRole reads the account's current
 * grants and then issues its revokes and grants in the same transaction.
 */
#include "data/Accounts.h"

#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The most characters passwordProblem accepts; its message quotes this same number.
constexpr int kMaxPassword = 64;

const QString kAdminRole = QStringLiteral("RDB$ADMIN");

// The given lines with role RDB$ADMIN in place of any other; the page cache is left out, the
// attachment reads a few rows.
QStringList adminParams(const QStringList& params)
{
    // Caller-given role and page-cache lines are dropped and the admin role appended last, so
    // exactly one sql_role_name line reaches the connection.
    QStringList out;
    for (const QString& line : params)
        if (!line.startsWith(QLatin1String("sql_role_name=")) &&
            !line.startsWith(QLatin1String("num_buffers=")))
            out << line;
    out << QStringLiteral("sql_role_name=") + kAdminRole;
    return out;
}

// A password as an SQL literal: user management takes no parameters.
QString literal(const QString& text)
{
    // Each single quote is doubled so the password stays one literal: it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// Checks the name and returns it as the engine keeps it.
QString checkedName(const QString& name)
{
    const QString problem = Accounts::nameProblem(name);
    if (!problem.isEmpty())
        throw DbError(problem);
    // Names are kept upper-cased, so "clerk1" and "CLERK1" are one account; the SYSDBA test runs
    // after upper-casing and so also catches "sysdba".
    const QString user = name.toUpper();
    // The engine's own administrator is the server's business, not the program's.
    if (user == QLatin1String("SYSDBA"))
        throw DbError(QStringLiteral("Учётной записью SYSDBA управляют средствами сервера."));
    return user;
}

void checkPassword(const QString& password)
{
    const QString problem = Accounts::passwordProblem(password);
    if (!problem.isEmpty())
        throw DbError(problem);
}

// A grantor's name as a quoted identifier, as the catalogue holds it.
QString quoted(const QString& name)
{
    // Embedded double quotes are doubled, so A"B becomes "A""B"; quoting keeps the grantor name's
    // exact case.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

class Attachment
{
  public:
    Attachment(const QString& location, const QStringList& params)
    {
        m_db.setDatabaseName(location);
        m_db.setParams(params);
        m_db.connect();
        m_tr.setDatabase(&m_db);
        m_tr.setParams(
            {QStringLiteral("write"), QStringLiteral("concurrency"), QStringLiteral("wait")});
        // The transaction starts here, after connect, so every statement run through one
        // Attachment shares it until commit.
        m_tr.start();
    }
    ~Attachment()
    {
        try {
            // Without a commit, destruction rolls back, so a failure midway through run or setRole
            // leaves none of its statements applied.
            if (m_tr.active())
                m_tr.rollback();
        } catch (const DbError&) {
            // The attachment goes now anyway, and the engine drops what it did not commit.
        }
    }

    // Runs sql; calls row(statement) for each row it returns.
    template <typename F> void each(const QString& sql, F row)
    {
        SqlStatement st;
        st.setDatabase(&m_db);
        st.setTransaction(&m_tr);
        st.setSql(sql);
        for (st.execQuery(); !st.eof(); st.next())
            row(st);
        st.close();
    }
    void exec(const QString& sql)
    {
        // The callback ignores rows, so statements that return none go through the same path as
        // queries.
        each(sql, [](SqlStatement&) {});
    }
    void commit() { m_tr.commit(); }

  private:
    Database m_db;
    Transaction m_tr;
};

// The program's roles of every account holding one, most rights kept.
QHash<QString, AccessRole> grantedRoles(Attachment& a)
{
    QHash<QString, AccessRole> roles;
    // Privilege 'M' for user type 8 selects role memberships granted to users; the names are
    // trimmed in SQL so they compare with the names built here.
    a.each(QStringLiteral("select trim(RDB$USER), trim(RDB$RELATION_NAME) from "
                          "RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8"),
           [&](SqlStatement& st) {
               // Grants of roles other than the three, RDB$ADMIN included, are skipped.
               const auto role = AccessRoles::fromSqlName(st.value(1).toString());
               if (!role)
                   return;
               // A user holding both SELVORA_CLERK and SELVORA_ADMIN ends up as Admin, since Admin
               // is 1 and Clerk is 3 in the enum.
               const QString user = st.value(0).toString();
               // The enum lists the roles most rights first.
               if (!roles.contains(user) || int(*role) < int(roles[user]))
                   roles[user] = *role;
           });
    return roles;
}

} // namespace

// The params are rewritten once here, so every call connects as the managing account under
// RDB$ADMIN.
Accounts::Accounts(const QString& location, const QStringList& params)
    : m_location(location), m_params(adminParams(params))
{
}

QString Accounts::nameProblem(const QString& name)
{
    // One letter plus up to 30 more gives the 31-character limit: "a" passes, while "1a" and a
    // 32-character name fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    if (pattern.match(name).hasMatch())
        return {};
    return QStringLiteral("Имя пользователя может состоять из латинских букв, цифр и знака "
                          "подчёркивания, начинаться с буквы и быть не длиннее 31 знака.");
}

QString Accounts::passwordProblem(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("Пароль не может быть пустым.");
    // size() counts UTF-16 units, which for the printable ASCII the loop below demands is the
    // character count.
    if (password.size() > kMaxPassword)
        return QStringLiteral("Пароль не может быть длиннее %1 знаков.").arg(kMaxPassword);
    // The same bytes from every client, whatever its keyboard or character set.
    for (const QChar c : password)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("Пароль может состоять только из латинских букв, цифр, "
                                  "пробелов и знаков препинания.");
    return {};
}

void Accounts::run(const QStringList& statements, const QString& secret) const
{
    try {
        // The Attachment lives inside the try, so its rollback has already run when the catch
        // rewrites the message.
        Attachment a(m_location, m_params);
        for (const QString& sql : statements)
            a.exec(sql);
        a.commit();
    } catch (const DbError& e) {
        // With no secret, or when the text lacks it, the error is rethrown unchanged; otherwise
        // every occurrence becomes *** and the engine's code is kept.
        if (secret.isEmpty() || !e.message().contains(secret))
            throw;
        throw DbError(QString(e.message()).replace(secret, QStringLiteral("***")), e.code());
    }
}

QList<Account> Accounts::list() const
{
    Attachment a(m_location, m_params);
    // The grants are read into a map first, in the same transaction, then joined by name while the
    // users are listed.
    const QHash<QString, AccessRole> roles = grantedRoles(a);
    QList<Account> out;
    a.each(QStringLiteral("select trim(SEC$USER_NAME), SEC$ACTIVE from SEC$USERS "
                          "order by SEC$USER_NAME"),
           [&](SqlStatement& st) {
               Account acc;
               acc.name = st.value(0).toString();
               acc.active = st.value(1).toBool();
               // SYSDBA counts as Full whatever its grants; an account holding none of the three
               // roles keeps an empty role.
               if (acc.name == QLatin1String("SYSDBA"))
                   acc.role = AccessRole::Full;
               else if (roles.contains(acc.name))
                   acc.role = roles.value(acc.name);
               out << acc;
           });
    return out;
}

void Accounts::add(const QString& name, const QString& password, AccessRole role) const
{
    // Both checks run before any attachment opens, so a refused name or password never reaches the
    // server.
    const QString user = checkedName(name);
    checkPassword(password);
    // Full has no SQL role name to grant, so it is refused as a choice.
    if (role == AccessRole::Full)
        throw DbError(QStringLiteral("Выберите роль пользователя."));
    QStringList sql{QStringLiteral("CREATE USER %1 PASSWORD %2").arg(user, literal(password)),
                    QStringLiteral("GRANT %1 TO USER %2").arg(AccessRoles::sqlName(role), user)};
    // Managing accounts takes RDB$ADMIN both in the security database and in this one.
    if (role == AccessRole::Admin)
        sql << QStringLiteral("ALTER USER %1 GRANT ADMIN ROLE").arg(user)
            << QStringLiteral("GRANT %1 TO USER %2").arg(kAdminRole, user);
    // The password is passed as the secret, so an error echoing the CREATE USER text shows *** in
    // its place.
    run(sql, password);
}

void Accounts::setPassword(const QString& name, const QString& password) const
{
    const QString user = checkedName(name);
    checkPassword(password);
    run({QStringLiteral("ALTER USER %1 PASSWORD %2").arg(user, literal(password))}, password);
}

void Accounts::setRole(const QString& name, AccessRole role) const
{
    const QString user = checkedName(name);
    if (role == AccessRole::Full)
        throw DbError(QStringLiteral("Выберите роль пользователя."));
    const bool admin = role == AccessRole::Admin;
    const QString wanted = AccessRoles::sqlName(role);
    Attachment a(m_location, m_params);
    QStringList sql;
    bool holdsWanted = false;
    bool holdsAdmin = false;
    // The read and the changes share one attachment and transaction, so the revokes act on exactly
    // the grants this read saw.
    a.each(QStringLiteral("select trim(RDB$RELATION_NAME), trim(RDB$GRANTOR) from "
                          "RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8 "
                          "and RDB$USER = '%1'")
               .arg(user),
           [&](SqlStatement& st) {
               const QString held = st.value(0).toString();
               holdsWanted = holdsWanted || held == wanted;
               holdsAdmin = holdsAdmin || held == kAdminRole;
               // other is true for a program role that is not the wanted one; RDB$ADMIN is revoked
               // only when the new role is not Admin. For example, Clerk to Admin gives: revoke
               // SELVORA_CLERK, grant SELVORA_ADMIN, grant RDB$ADMIN, then ALTER USER ... GRANT
               // ADMIN ROLE.
               const bool other = AccessRoles::fromSqlName(held) && held != wanted;
               // A grant is taken back in its grantor's name: another administrator's too.
               if (other || (held == kAdminRole && !admin))
                   sql << QStringLiteral("REVOKE %1 FROM USER %2 GRANTED BY %3")
                              .arg(held, user, quoted(st.value(1).toString()));
           });
    // Grants are added only when missing, so setting the role an account already holds revokes and
    // grants nothing and leaves only the ALTER USER.
    if (!holdsWanted)
        sql << QStringLiteral("GRANT %1 TO USER %2").arg(wanted, user);
    if (admin && !holdsAdmin)
        sql << QStringLiteral("GRANT %1 TO USER %2").arg(kAdminRole, user);
    // The security database's admin flag is set or cleared on every call, in step with the
    // RDB$ADMIN grant in this database.
    sql << QStringLiteral("ALTER USER %1 %2 ADMIN ROLE")
               .arg(user, admin ? QStringLiteral("GRANT") : QStringLiteral("REVOKE"));
    for (const QString& s : sql)
        a.exec(s);
    a.commit();
}

void Accounts::setActive(const QString& name, bool active) const
{
    const QString user = checkedName(name);
    // No password is involved, so run gets no secret and any failure passes through as the engine
    // wrote it.
    run({QStringLiteral("ALTER USER %1 %2")
             .arg(user, active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"))});
}
