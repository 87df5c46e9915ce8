#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Real accounts for the tests that run as root: members of a group and accounts outside it,
// made with groupadd and useradd (no home folders) and removed again when this goes, together
// with the group when it was made here. Leftovers of a run that was stopped, by the same names,
// are removed first.
class SystemAccounts
{
  public:
    // makeGroup false: the group is there already (made by a package) and stays.
    SystemAccounts(const QString& group, const QStringList& members, const QStringList& outsiders,
                   bool makeGroup = true);
    ~SystemAccounts();
    SystemAccounts(const SystemAccounts&) = delete;
    SystemAccounts& operator=(const SystemAccounts&) = delete;

    // Empty when everything was made; else what failed.
    QString error() const { return m_error; }

    // Why accounts cannot be made here (not root, tools missing), or empty.
    static QString unavailable();

    struct Result
    {
        int exitCode = -1; // -1: crashed or timed out
        QString output;    // standard output, then standard error
    };
    // Runs one simple shell command as account ("root": as this process), with the umask of
    // the program's launcher (007) and without FIREBIRD_LOCK, as the program would run. The
    // command replaces the shell, so a signal to the process reaches it.
    static void start(QProcess& process, const QString& account, const QString& command,
                      const QStringList& environment = {});
    static Result run(const QString& account, const QString& command,
                      const QStringList& environment = {}, int timeoutMs = 120000);
    // Runs a shell command as root; false (with the output in *output) when it fails.
    static bool asRoot(const QString& command, QString* output = nullptr);

  private:
    void remove();

    QString m_group;
    QStringList m_accounts;
    bool m_ownGroup;
    QString m_error;
};
