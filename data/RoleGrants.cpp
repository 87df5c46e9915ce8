/*
 * Reads the program's access roles that database users hold from RDB$USER_PRIVILEGES, each time in
 * a short read-only read-committed transaction. The roles are keyed by user name in upper case,
 * and each user's list is ordered Full, Admin, Accountant, Clerk without repeats. read() loads
 * every user for later lookups through of(). ofCurrentUser() has the server filter by CURRENT_USER
 * and returns the single list it gets back.
 */
#include "data/RoleGrants.h"

#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <algorithm>

namespace {

// Role memberships ('M') given to users (type 8), the engine's administrator included: a
// grant to SYSDBA is still an office's account holding a role.
QString grantsSql(bool currentUserOnly)
{
    // The role names are joined with "', '" into the quotes around %1, giving in ('A', 'B'). trim
    // removes the padding of the fixed-width system columns.
    QString sql = QStringLiteral("select trim(RDB$USER), trim(RDB$RELATION_NAME) "
                                 "from RDB$USER_PRIVILEGES "
                                 "where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8 "
                                 "and RDB$RELATION_NAME in ('%1')")
                      .arg(AccessRoles::sqlNames().join(QStringLiteral("', '")));
    if (currentUserOnly)
        sql += QStringLiteral(" and RDB$USER = CURRENT_USER");
    return sql;
}

QHash<QString, QList<AccessRole>> readGrants(Database& db, bool currentUserOnly)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams(
        {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(grantsSql(currentUserOnly));
    st.execQuery();
    QHash<QString, QList<AccessRole>> out;
    for (; !st.eof(); st.next()) {
        // A row whose role name fromSqlName does not recognise is skipped.
        if (const auto role = AccessRoles::fromSqlName(st.value(1).toString()))
            out[st.value(0).toString().toUpper()] << *role;
    }
    st.close();
    tr.commit();
    for (auto& roles : out)
        RoleGrants::sortByRights(roles);
    return out;
}

int rank(AccessRole role)
{
    switch (role) {
    case AccessRole::Full:
        return 0;
    case AccessRole::Admin:
        return 1;
    case AccessRole::Accountant:
        return 2;
    case AccessRole::Clerk:
        break;
    }
    // Clerk and any value outside the four named ones rank last.
    return 3;
}

} // namespace

RoleGrants RoleGrants::read(Database& db)
{
    RoleGrants g;
    g.m_roles = readGrants(db, false);
    return g;
}

QList<AccessRole> RoleGrants::ofCurrentUser(Database& db)
{
    const auto all = readGrants(db, true);
    // With the CURRENT_USER filter there is at most one key, so the first entry is the current
    // user's.
    return all.isEmpty() ? QList<AccessRole>() : all.begin().value();
}

QList<AccessRole> RoleGrants::of(const QString& user) const
{
    return m_roles.value(user.trimmed().toUpper());
}

void RoleGrants::sortByRights(QList<AccessRole>& roles)
{
    std::sort(roles.begin(), roles.end(),
              [](AccessRole a, AccessRole b) { return rank(a) < rank(b); });
    // std::unique removes only adjacent repeats, so it depends on the sort placing equal roles
    // together; a role that appears in several rows is kept once.
    roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
}
