#pragma once

#include <QString>

class DbError;

// Turns a failure to open or create a database file into a Russian message a clerk can act on:
// the file held by another program (the embedded engine lets one process in at a time), or an
// account that may not use the file, its folder or the engine's lock folder. Looks at those as
// this account sees them; any other failure, and any database on a server, keeps the engine's
// own text.
namespace DbAccessMessage {

enum class Action
{
    Open,
    Create
};

QString describe(const DbError& error, const QString& location, Action action = Action::Open);

} // namespace DbAccessMessage
