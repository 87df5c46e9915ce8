/*
 * Maps each access role to the rights the program offers it, to its SQL role name and its Russian
 * title, and maps an engine-reported role name back to a role. Rights start fully granted and each
 * role only removes some, so Full and Admin keep all seven.
 */
#include "data/AccessRole.h"

AccessRights AccessRights::of(AccessRole role)
{
    // Every field defaults to true, so a role's rights are whatever its case leaves untouched.
    AccessRights r;
    switch (role) {
    case AccessRole::Full:
    case AccessRole::Admin:
        break;
    case AccessRole::Clerk:
        r.deleteRows = false;
        // Clerk loses row deletion, then falls through to the Accountant's restrictions, so a
        // Clerk keeps only editRows while an Accountant keeps editRows and deleteRows.
        [[fallthrough]];
    case AccessRole::Accountant:
        r.references = false;
        r.accounts = false;
        r.backup = false;
        r.update = false;
        r.auditLog = false;
        break;
    }
    return r;
}

QString AccessRoles::sqlName(AccessRole role)
{
    switch (role) {
    case AccessRole::Clerk:
        return QStringLiteral("SELVORA_CLERK");
    case AccessRole::Accountant:
        return QStringLiteral("SELVORA_ACCOUNTANT");
    case AccessRole::Admin:
        return QStringLiteral("SELVORA_ADMIN");
    case AccessRole::Full:
        break;
    }
    // Full has no SQL role, so fromSqlName never yields it.
    return {};
}

QString AccessRoles::title(AccessRole role)
{
    switch (role) {
    case AccessRole::Clerk:
        return QStringLiteral("Кассир");
    case AccessRole::Accountant:
        return QStringLiteral("Бухгалтер");
    case AccessRole::Admin:
        return QStringLiteral("Администратор");
    case AccessRole::Full:
        break;
    }
    return QStringLiteral("Полные права");
}

std::optional<AccessRole> AccessRoles::fromSqlName(const QString& name)
{
    // Trimmed and upper-cased, so " selvora_admin  " matches Admin.
    const QString n = name.trimmed().toUpper();
    for (AccessRole r : {AccessRole::Clerk, AccessRole::Accountant, AccessRole::Admin})
        if (n == sqlName(r))
            return r;
    return std::nullopt;
}

QStringList AccessRoles::sqlNames()
{
    return {sqlName(AccessRole::Clerk), sqlName(AccessRole::Accountant),
            sqlName(AccessRole::Admin)};
}
