#pragma once

#include <QString>
#include <QStringList>

// Who the program connects as for the run, and with which role: typed at the login or taken
// from ISC_USER / ISC_PASSWORD. Held in memory only: nothing here is written or logged.
class Credentials
{
  public:
    Credentials() = default;
    Credentials(const QString& user, const QString& password, const QString& role = QString());

    // ISC_USER / ISC_PASSWORD, else the engine's administrator and the program's default.
    static Credentials fromEnvironment();
    // Scripts and tests set ISC_USER or ISC_PASSWORD and start without the login.
    static bool inEnvironment();

    QString user() const { return m_user; }
    QString password() const { return m_password; }
    // The SQL role the connection takes; empty for none.
    QString role() const { return m_role; }
    void setRole(const QString& role) { m_role = role; }

    // The connection's parameter lines: these credentials, the character set, the page cache.
    QStringList connectionParams() const;

  private:
    QString m_user;
    QString m_password;
    QString m_role;
};
