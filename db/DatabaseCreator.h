#pragma once

#include <QString>
#include <QStringList>

class Database;

// Creates the database file of the program from the delivered schema.
namespace DatabaseCreator {

// Refuses to touch an existing file. demo adds the demo data set.
// params: connection lines (user_name, password, lc_ctype); empty uses the program's own.
// The database is made at the program's current schema version.
void create(const QString& path, bool demo, const QStringList& params = {});
// The same with the delivered schema only, as copies of the program before the upgrade step
// made it; the program upgrades it at connect.
void createAsDelivered(const QString& path, bool demo, const QStringList& params = {});

// The program's own connection lines; add "force_write=0" for a throwaway file.
QStringList defaultParams();

// Runs a script on a connected database, each statement committed before the next.
void runScript(Database& db, const QString& script);

// Statements of a script whose statements are separated by lines holding only "^".
QStringList splitScript(const QString& script);

} // namespace DatabaseCreator
