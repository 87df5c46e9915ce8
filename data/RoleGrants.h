#pragma once

#include "data/AccessRole.h"

#include <QHash>
#include <QList>
#include <QString>

class Database;

// Which accounts hold the program's roles, as the database's grants say.
class RoleGrants
{
  public:
    // Every account's roles among the program's three, read through db (connected).
    // Database errors reach the caller.
    static RoleGrants read(Database& db);
    // The roles of the account db is connected as, most rights first.
    static QList<AccessRole> ofCurrentUser(Database& db);

    // Whether any account holds one of the roles: the program then asks who works.
    bool any() const { return !m_roles.isEmpty(); }
    // The roles of user (any case), most rights first.
    QList<AccessRole> of(const QString& user) const;

    // Most rights first: the administrator, the accountant, the clerk.
    static void sortByRights(QList<AccessRole>& roles);

  private:
    QHash<QString, QList<AccessRole>> m_roles;
};
