/*
 * Creates and removes operating-system accounts through shell commands, and runs commands as those
 * accounts. The constructor first removes leftovers with the same names, then runs groupadd and
 * useradd through asRoot, collecting each failure's command and output in m_error. The destructor
 * removes the same accounts, and removes the group only when it was made here. start builds the
 * environment and a /bin/sh or setpriv command line; run adds a timeout and collects the output.
 * Every name is passed through shellQuoted before it reaches the shell.
 */
#include "SystemAccounts.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace {

// Wraps the text in single quotes, turning each embedded quote into '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s', a single literal word to the shell.
QString shellQuoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

SystemAccounts::SystemAccounts(const QString& group, const QStringList& members,
                               const QStringList& outsiders, bool makeGroup)
    : m_group(group), m_accounts(members + outsiders), m_ownGroup(makeGroup)
{
    // m_accounts is already filled at this point, so leftovers of the same names are deleted
    // before useradd runs.
    remove();
    QString out;
    // Failures are appended, not replaced, so m_error lists every failing command with its output.
    if (makeGroup && !asRoot(QStringLiteral("groupadd ") + shellQuoted(group), &out))
        m_error += out;
    for (const QString& member : members) {
        // -M makes no home folder; -G adds the member to the group.
        if (!asRoot(
                QStringLiteral("useradd -M -G %1 %2").arg(shellQuoted(group), shellQuoted(member)),
                &out))
            m_error += out;
    }
    for (const QString& outsider : outsiders) {
        if (!asRoot(QStringLiteral("useradd -M ") + shellQuoted(outsider), &out))
            m_error += out;
    }
}

SystemAccounts::~SystemAccounts()
{
    remove();
}

void SystemAccounts::remove()
{
    for (const QString& account : m_accounts)
        asRoot(QStringLiteral("userdel -f %1 2>/dev/null || true").arg(shellQuoted(account)));
    if (m_ownGroup)
        asRoot(QStringLiteral("groupdel %1 2>/dev/null || true").arg(shellQuoted(m_group)));
}

QString SystemAccounts::unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("makes accounts with useradd: runs as root only");
    // The first tool not found on PATH is named in the message.
    for (const char* tool : {"useradd", "groupadd", "setpriv"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is missing (packages passwd, util-linux)")
                .arg(QLatin1String(tool));
    }
    return QString();
}

void SystemAccounts::start(QProcess& process, const QString& account, const QString& command,
                           const QStringList& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    // exec replaces the shell with the command, so the process QProcess holds is the command
    // itself.
    const QString shell = QStringLiteral("umask 007; exec ") + command;
    QStringList args = {QStringLiteral("-c"), shell};
    if (account == QLatin1String("root")) {
        process.start(QStringLiteral("/bin/sh"), args);
        return;
    }
    // setpriv, unlike runuser, runs the command in its own process: signals reach it.
    const passwd* user = ::getpwnam(account.toLocal8Bit().constData());
    // The account's primary group id from the password database, or an empty string when getpwnam
    // finds no such account.
    const QString gid = user ? QString::number(user->pw_gid) : QString();
    args = QStringList{QStringLiteral("--reuid"),       account,
                       QStringLiteral("--regid"),       gid,
                       QStringLiteral("--init-groups"), QStringLiteral("/bin/sh")} +
           args;
    // The result is: setpriv --reuid ACCOUNT --regid GID --init-groups /bin/sh -c "umask 007; exec
    // COMMAND".
    process.start(QStringLiteral("setpriv"), args);
}

SystemAccounts::Result SystemAccounts::run(const QString& account, const QString& command,
                                           const QStringList& environment, int timeoutMs)
{
    QProcess p;
    start(p, account, command, environment);
    Result r;
    // On timeout the process is killed and reaped; exitCode stays -1 and the output starts with
    // "(timed out) ".
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.output = QStringLiteral("(timed out) ");
    } else if (p.exitStatus() == QProcess::NormalExit) {
        // A crash leaves exitCode at -1; only a normal exit records the code.
        r.exitCode = p.exitCode();
    }
    // All of standard output comes before all of standard error, not in arrival order, with the
    // ends trimmed.
    r.output += QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return r;
}

bool SystemAccounts::asRoot(const QString& command, QString* output)
{
    QProcess p;
    // The channels are merged, so the failure text holds both streams in the order they arrived.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    const bool finished = p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAll());
    const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // *output is written only on failure, and then replaced with "command: output".
    if (!ok && output)
        *output = command + QLatin1String(": ") + out;
    return ok;
}
