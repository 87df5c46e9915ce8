#pragma once

#include <QString>

// Account management over a file opens the computer's security database in this process. A
// Firebird server on the same computer holds that file while its users log in, and the engine
// refuses a second holder meanwhile; this waits up to 20 s for the server to let it go. False
// when it did not: the same test's server/ entry then covers what this one skips.
bool waitForSecurityDatabase(const QString& databaseFile);
