#pragma once

#include "data/AccessRole.h"

#include <QString>
#include <optional>

class Database;

// Who the connected session is and what the program offers it: the engine's administrator,
// the database's owner, role RDB$ADMIN, or a database where no account holds a role yet have
// every right; anyone else has their connection's role's rights (a clerk's without one).
class SessionAccess
{
  public:
    // Every right, before any connection.
    SessionAccess() = default;

    // Reads CURRENT_USER, CURRENT_ROLE, the owner and whether accounts hold roles through db
    // (connected). Database errors reach the caller.
    static SessionAccess read(Database& db);

    QString user() const { return m_user; }
    AccessRole role() const { return m_role.value_or(AccessRole::Clerk); }
    // False for an account connected without one of the program's roles.
    bool hasRole() const { return m_role.has_value(); }
    const AccessRights& rights() const { return m_rights; }
    // The engine backs up a database for its administrator, its owner and role RDB$ADMIN
    // only. The program's administrator accounts hold that role in the database besides their
    // own, and the backups of such a session take it.
    bool backsUpAsAdmin() const;
    // Whether a backup made in this session's name would be let through (the daily one at
    // close is made only then).
    bool mayBackUp() const;
    // "ivanova · Кассир", for the status bar; empty before any connection.
    QString caption() const;

    // Which roles a right belongs to, for a control offered only to them:
    // "Доступно ролям: Бухгалтер, Администратор".
    static QString whoMay(bool AccessRights::*right);

  private:
    QString m_user;
    std::optional<AccessRole> m_role = AccessRole::Full;
    AccessRights m_rights;
    bool m_holdsAdminRole = false;
};
