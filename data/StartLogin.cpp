#include "data/StartLogin.h"

#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/DbLog.h"

#include <ibase.h>

StartLogin StartLogin::decide(Database& probe)
{
    StartLogin s;
    s.credentials = Credentials::fromEnvironment();
    const bool named = Credentials::inEnvironment();
    probe.setParams(s.credentials.connectionParams());
    try {
        probe.connect();
    } catch (const DbError& e) {
        // A server whose administrator has a password of its own: only a login gets in.
        s.ask = !named && e.hasCode(isc_login);
        return s;
    }
    try {
        s.grants = RoleGrants::read(probe);
        if (named) {
            const QList<AccessRole> roles = RoleGrants::ofCurrentUser(probe);
            if (!roles.isEmpty())
                s.credentials.setRole(AccessRoles::sqlName(roles.first()));
        } else {
            s.ask = s.grants.any();
        }
    } catch (const DbError& e) {
        qCWarning(lcDb).noquote() << "cannot read the role grants of" << probe.databaseName() << "-"
                                  << e.message();
    }
    try {
        probe.disconnect();
    } catch (const DbError&) {
        // The main window's connection is a new one.
    }
    return s;
}
