#pragma once

#include "data/Credentials.h"
#include "data/RoleGrants.h"

class Database;

// Whether the program asks who works before the main window connects. It connects as it
// always did (ISC_USER / ISC_PASSWORD, else the administrator and the default password) and
// reads the role grants: once an account holds one of the program's roles, or when that
// connection is refused for its password, the login is shown. Named in the environment, the
// account starts without the login, in its granted role with the most rights.
struct StartLogin
{
    bool ask = false;
    // Who connects when the login is not asked.
    Credentials credentials;
    // Every account's roles, when the first connection could read them.
    RoleGrants grants;

    // probe: the program's database named, not connected; it is disconnected again. Any other
    // failure of the first connection starts as before: the main window reports it.
    static StartLogin decide(Database& probe);
};
