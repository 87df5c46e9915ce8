#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The database roles an office's accounts hold, and what each lets the program offer. The
// database enforces the same split with its grants; the program only avoids offering what
// would be refused.
enum class AccessRole
{
    // The engine's administrator, the database's owner, or a start without accounts.
    Full,
    Admin,
    Accountant,
    Clerk,
};

struct AccessRights
{
    bool editRows = true;
    bool deleteRows = true;
    bool references = true;
    bool accounts = true;
    bool backup = true;
    bool update = true;
    bool auditLog = true;

    static AccessRights of(AccessRole role);
};

namespace AccessRoles {

// "SELVORA_CLERK", "SELVORA_ACCOUNTANT", "SELVORA_ADMIN"; empty for Full.
QString sqlName(AccessRole role);
// "Кассир", "Бухгалтер", "Администратор"; "Полные права" for Full.
QString title(AccessRole role);
// The role of a name as the engine reports it (any case, trailing blanks ignored).
std::optional<AccessRole> fromSqlName(const QString& name);
// The three role names, least rights first.
QStringList sqlNames();

} // namespace AccessRoles
