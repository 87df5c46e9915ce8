/*
 * Holds the login, password and SQL role for a connection and turns them into the connection's
 * parameter lines; the environment can supply the first two in place of the login.
 */
#include "data/Credentials.h"

namespace {

const QString kAdministrator = QStringLiteral("SYSDBA");
const QString kDefaultPassword = QStringLiteral("plumbirch");

} // namespace

Credentials::Credentials(const QString& user, const QString& password, const QString& role)
    : m_user(user), m_password(password), m_role(role)
{
}

Credentials Credentials::fromEnvironment()
{
    const QString user = qEnvironmentVariable("ISC_USER");
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    // An empty variable counts as unset, so each part falls back on its own: ISC_USER alone keeps
    // the default password.
    return Credentials(user.isEmpty() ? kAdministrator : user,
                       password.isEmpty() ? kDefaultPassword : password);
}

bool Credentials::inEnvironment()
{
    // True when either variable is non-empty, matching the per-part fallback in fromEnvironment.
    return !qEnvironmentVariableIsEmpty("ISC_USER") || !qEnvironmentVariableIsEmpty("ISC_PASSWORD");
}

QStringList Credentials::connectionParams() const
{
    QStringList lines{QStringLiteral("user_name=") + m_user,
                      QStringLiteral("password=") + m_password};
    // No role line is written when the role is empty.
    if (!m_role.isEmpty())
        lines << QStringLiteral("sql_role_name=") + m_role;
    lines << QStringLiteral("lc_ctype=WIN1251")
          // A page cache that holds a large register: lists are read whole more than once.
          << QStringLiteral("num_buffers=16384");
    return lines;
}
