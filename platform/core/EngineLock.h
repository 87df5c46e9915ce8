#pragma once

#include <QString>

// Where the embedded engine keeps its locks (FIREBIRD_LOCK). Every process that opens one
// database file must use the same lock folder: two in-process engines that do not see each
// other's locks can both get into the file and corrupt it. So the lock folder belongs to the
// data folder, not to the account: it is the folder "lock" inside the folder of the database
// files, and every account and tool that opens a file there meets the others in it.
namespace EngineLock {

// The lock folder of the database files in dataFolder.
QString folderFor(const QString& dataFolder);

// Points the embedded engine at dataFolder's lock folder unless FIREBIRD_LOCK is set already,
// and makes that folder when it is missing (group-writable, in the data folder's group). Call it
// before the first database is opened or created: the engine reads the setting once. Returns
// the lock folder in use.
QString setUp(const QString& dataFolder);

// The same for a database location: a file's folder is its data folder; a database on a server
// ("host:path", "host/port:path") leaves the setting alone, the engine there keeps its own.
QString setUpFor(const QString& databaseLocation);

// True for a file opened in-process by the embedded engine, false for a server's database.
bool inProcess(const QString& databaseLocation);

// The lock folder the engine uses: FIREBIRD_LOCK, or the engine's default.
QString current();

} // namespace EngineLock
