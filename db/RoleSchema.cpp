#include "db/RoleSchema.h"

#include <QSet>

namespace {

const QString kClerk = QStringLiteral("SELVORA_CLERK");
const QString kAccountant = QStringLiteral("SELVORA_ACCOUNTANT");
const QString kAdmin = QStringLiteral("SELVORA_ADMIN");

QStringList names(const QVariant& list)
{
    QStringList out;
    for (const QString& n : list.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

// One comma-separated value: the step's reader returns a single value per query. The cast
// keeps it a plain string rather than a blob.
QString listOf(const char* column, const char* table, const char* where)
{
    return QStringLiteral("select cast(list(trim(%1), ',') as varchar(8000)) from %2 where %3")
        .arg(QLatin1String(column), QLatin1String(table), QLatin1String(where));
}

// The privileges of the three roles on one table, clerk / accountant / administrator.
struct TableRights
{
    const char* clerk;
    const char* accountant;
    const char* admin;
};

TableRights rightsOf(const QString& table)
{
    static const QSet<QString> rows = {QStringLiteral("TBL_STUDENTS"), QStringLiteral("TBL_PAYS")};
    static const QSet<QString> references = {QStringLiteral("TBL_FACULTIES"),
                                             QStringLiteral("TBL_COUNTRIES"),
                                             QStringLiteral("TBL_PAYS_FROM")};
    // Every computer stores its settings and grid layouts whoever works at it.
    static const QSet<QString> settings = {QStringLiteral("TBL_PROG_PARAMS"),
                                           QStringLiteral("TBL_GRID_PARAMS")};
    if (rows.contains(table))
        return {"SELECT, INSERT, UPDATE", "SELECT, INSERT, UPDATE, DELETE",
                "SELECT, INSERT, UPDATE, DELETE"};
    if (references.contains(table))
        return {"SELECT", "SELECT", "SELECT, INSERT, UPDATE, DELETE"};
    if (settings.contains(table))
        return {"SELECT, INSERT, UPDATE, DELETE", "SELECT, INSERT, UPDATE, DELETE",
                "SELECT, INSERT, UPDATE, DELETE"};
    // Written by triggers only; read by the administrator.
    if (table == QLatin1String("TBL_AUDIT"))
        return {nullptr, nullptr, "SELECT"};
    // The version list and whatever else the schema holds (sums kept by triggers, say).
    return {"SELECT", "SELECT", "SELECT"};
}

// Sequences the administrator alone draws from: keys of new reference rows.
bool adminSequence(const QString& name)
{
    static const QSet<QString> set = {QStringLiteral("GEN_TBL_FACULTIES_ID"),
                                      QStringLiteral("GEN_TBL_COUNTRIES_ID"),
                                      QStringLiteral("GEN_TBL_PAYS_FROM_ID")};
    return set.contains(name);
}

// The catalogue's names as quoted identifiers: a name made by hand may hold any character.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString grant(const char* privileges, const QString& table, const QString& role)
{
    return QStringLiteral("GRANT %1 ON TABLE %2 TO ROLE %3")
        .arg(QLatin1String(privileges), quoted(table), role);
}

} // namespace

RoleSchema::Catalogue RoleSchema::read(const std::function<QVariant(const QString&)>& value)
{
    Catalogue c;
    c.roles = names(value(listOf("RDB$ROLE_NAME", "RDB$ROLES", "1 = 1")));
    c.tables = names(
        value(listOf("RDB$RELATION_NAME", "RDB$RELATIONS", "coalesce(RDB$SYSTEM_FLAG, 0) = 0")));
    c.sequences = names(
        value(listOf("RDB$GENERATOR_NAME", "RDB$GENERATORS", "coalesce(RDB$SYSTEM_FLAG, 0) = 0")));
    c.procedures =
        names(value(listOf("RDB$PROCEDURE_NAME", "RDB$PROCEDURES",
                           "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null")));
    return c;
}

QStringList RoleSchema::roleStatements(const Catalogue& c)
{
    QStringList out;
    // An office may have made one of them by hand already: it is kept, with its grants.
    for (const QString& role : {kClerk, kAccountant, kAdmin})
        if (!c.roles.contains(role, Qt::CaseInsensitive))
            out << QStringLiteral("CREATE ROLE %1").arg(role);
    return out;
}

QStringList RoleSchema::grantStatements(const Catalogue& c)
{
    QStringList out;
    for (const QString& table : c.tables) {
        const TableRights r = rightsOf(table);
        if (r.clerk)
            out << grant(r.clerk, table, kClerk);
        if (r.accountant)
            out << grant(r.accountant, table, kAccountant);
        if (r.admin)
            out << grant(r.admin, table, kAdmin);
    }
    for (const QString& seq : c.sequences) {
        const QStringList roles =
            adminSequence(seq) ? QStringList{kAdmin} : QStringList{kClerk, kAccountant, kAdmin};
        for (const QString& role : roles)
            out << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(quoted(seq), role);
    }
    for (const QString& proc : c.procedures)
        for (const QString& role : {kClerk, kAccountant, kAdmin})
            out << QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2")
                       .arg(quoted(proc), role);
    return out;
}
