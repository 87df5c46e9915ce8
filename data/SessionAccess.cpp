/*
 * Reads the session's user, role, database owner, whether any account holds one of the program's
 * roles, and whether the user holds RDB$ADMIN. It does this with one single-row query in a short
 * read-only transaction, then settles the session's role and rights from those values. The other
 * methods only derive the backup permission and texts from the stored fields.
 */
#include "data/SessionAccess.h"

#include "platform/core/Database.h"
#include "platform/core/SqlStatement.h"
#include "platform/core/Transaction.h"

#include <QStringList>

namespace {

// The %1 becomes the program's role names joined as 'A', 'B', 'C' inside in (...); the names are
// written into the text, not bound as parameters. trim drops the padding the engine keeps in these
// name columns, so the comparisons in read match.
QString sessionSql()
{
    return QStringLiteral("select trim(CURRENT_USER), trim(CURRENT_ROLE), "
                          "(select trim(RDB$OWNER_NAME) from RDB$RELATIONS "
                          " where RDB$RELATION_NAME = 'RDB$DATABASE'), "
                          "(select count(*) from RDB$USER_PRIVILEGES "
                          " where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8 "
                          " and RDB$RELATION_NAME in ('%1')), "
                          "(select count(*) from RDB$USER_PRIVILEGES "
                          " where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8 "
                          " and RDB$RELATION_NAME = 'RDB$ADMIN' and RDB$USER = CURRENT_USER) "
                          "from RDB$DATABASE")
        .arg(AccessRoles::sqlNames().join(QStringLiteral("', '")));
}

} // namespace

SessionAccess SessionAccess::read(Database& db)
{
    Transaction tr;
    tr.setDatabase(&db);
    tr.setParams(
        {QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version")});
    tr.start();
    SqlStatement st;
    st.setDatabase(&db);
    st.setTransaction(&tr);
    st.setSql(sessionSql());
    st.execQuery();
    SessionAccess s;
    s.m_user = st.value(0).toString();
    // Upper-cased so the RDB$ADMIN test holds whatever case the role was given in.
    const QString role = st.value(1).toString().toUpper();
    const QString owner = st.value(2).toString();
    const bool accounts = st.value(3).toLongLong() > 0;
    s.m_holdsAdminRole = st.value(4).toLongLong() > 0;
    st.close();
    tr.commit();

    // Example: in a database where no account holds a role yet, accounts is false, so even an
    // ordinary user gets AccessRole::Full.
    const bool full =
        !accounts || s.m_user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0 ||
        s.m_user.compare(owner, Qt::CaseInsensitive) == 0 || role == QLatin1String("RDB$ADMIN");
    s.m_role = full ? std::optional<AccessRole>(AccessRole::Full) : AccessRoles::fromSqlName(role);
    // Taken from role(), so a session without a known role gets the clerk's rights.
    s.m_rights = AccessRights::of(s.role());
    return s;
}

bool SessionAccess::backsUpAsAdmin() const
{
    return m_holdsAdminRole && m_role == AccessRole::Admin;
}

bool SessionAccess::mayBackUp() const
{
    return m_role == AccessRole::Full || backsUpAsAdmin();
}

QString SessionAccess::caption() const
{
    if (m_user.isEmpty())
        return QString();
    const QString role = m_role ? AccessRoles::title(*m_role) : QStringLiteral("без роли");
    return m_user.toLower() + QStringLiteral(" · ") + role;
}

QString SessionAccess::whoMay(bool AccessRights::*right)
{
    QStringList titles;
    // Fixed order, fewest rights first; a right no role holds leaves titles empty, and only the
    // plural prefix is returned.
    for (AccessRole r : {AccessRole::Clerk, AccessRole::Accountant, AccessRole::Admin})
        if (AccessRights::of(r).*right)
            titles << AccessRoles::title(r);
    return (titles.size() == 1 ? QStringLiteral("Доступно роли: ")
                               : QStringLiteral("Доступно ролям: ")) +
           titles.join(QStringLiteral(", "));
}
