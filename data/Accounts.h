#pragma once

#include "data/AccessRole.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One account of the engine as the program manages it.
struct Account
{
    QString name;
    // The program's role the account holds (the most rights when several); Full for the
    // engine's administrator; none for an account without one of the three.
    std::optional<AccessRole> role;
    bool active = true;
};

// The accounts of the database's server (or of this computer's engine for a file) and their
// roles in the database. Each call opens a short attachment of its own with the credentials
// given, taking role RDB$ADMIN: an account made as "Администратор" holds it in the database
// and in the security database, which together let it create users and grant roles. Failures
// throw DbError: a refused name or password with a Russian reason, else the engine's own text,
// never holding a password.
class Accounts
{
  public:
    // location: the database as the program names it; params: the connection lines of the one
    // managing (user_name, password, ...), kept in memory only.
    Accounts(const QString& location, const QStringList& params);

    QList<Account> list() const;
    void add(const QString& name, const QString& password, AccessRole role) const;
    void setPassword(const QString& name, const QString& password) const;
    // Revokes the other two roles and grants this one.
    void setRole(const QString& name, AccessRole role) const;
    // ALTER USER ... ACTIVE / INACTIVE: an inactive account cannot connect.
    void setActive(const QString& name, bool active) const;

    // Why a user name is refused (Russian), empty when it is fine: Latin letters, digits and
    // underscores, starting with a letter, up to 31.
    static QString nameProblem(const QString& name);
    // Why a password is refused (Russian), empty when it is fine.
    static QString passwordProblem(const QString& password);

  private:
    // Runs the statements in one transaction of a fresh attachment; secret is cut out of any
    // failure's text.
    void run(const QStringList& statements, const QString& secret = QString()) const;

    QString m_location;
    QStringList m_params;
};
