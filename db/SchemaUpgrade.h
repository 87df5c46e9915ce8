#pragma once

#include <QString>

class Database;

// Brings a database made by an older copy of the program up to this copy's schema. Only adds
// (tables, generators, indexes, triggers, roles): older copies keep working on the result.
// The version reached is recorded in TBL_SCHEMA_VERSION, one row per applied version.
namespace SchemaUpgrade {

// The schema version this copy of the program works with.
int currentVersion();

struct Result
{
    // The version the database is at after the run (0: as delivered).
    int version = 0;
    // Versions applied by this run.
    int applied = 0;
    // Why the database stays below currentVersion(), in Russian; empty when it does not.
    QString problem;
};

// Applies every missing version, each in a transaction of its own, on a connected database.
// Never throws: a database that may not be changed (no rights, read-only) is reported in
// Result::problem and left as it is.
Result run(Database& db);

// The version recorded in the database, 0 when none is.
int storedVersion(Database& db);

} // namespace SchemaUpgrade
