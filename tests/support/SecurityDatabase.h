#pragma once

#include <QString>

// Account management over a file opens the computer's security database in this process. A
// Firebird server on the same computer holds that file while its users log in, and the engine
// refuses a second holder meanwhile; this waits (up to a few minutes) until the server lets it
// go. False when it never did.
bool waitForSecurityDatabase(const QString& databaseFile);
