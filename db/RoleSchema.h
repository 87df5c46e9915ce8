#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// The office's three roles and the grants that enforce them in the database itself, so the
// rules hold for every client, not only this program.
namespace RoleSchema {

// The objects of the database the grants depend on.
struct Catalogue
{
    QStringList roles;
    QStringList tables; // user tables and views
    QStringList sequences;
    QStringList procedures;
};

// Reads the catalogue through value(sql), which returns the first column of the first row.
Catalogue read(const std::function<QVariant(const QString&)>& value);

// CREATE ROLE for each of the three the database does not have yet.
QStringList roleStatements(const Catalogue& c);

// The grants of each role on every table, sequence and procedure of the catalogue: the
// payments and students to all three (deleting to the accountant and the administrator),
// the reference lists' changes to the administrator, the settings and grid layouts to all,
// the audit log to the administrator only, and reading any other table to all.
QStringList grantStatements(const Catalogue& c);

} // namespace RoleSchema
