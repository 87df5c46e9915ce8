// selvora-users [--database LOCATION] list | add NAME ROLE | passwd NAME | role NAME ROLE |
//               disable NAME | enable NAME
// The program's accounts and their roles, for the office's IT person: the first administrator
// is made with it. ROLE is clerk, accountant or admin (or the Russian title). The one running it
// is named by ISC_USER / ISC_PASSWORD, as for the program; a new password is read from standard
// input, never from the command line (twice, without echo, when that is a terminal). LOCATION is
// a file or "host[/port]:path"; by default the database the program on this computer uses.
// Exit code 0 on success, 1 with a message on stderr otherwise.
#include "data/AccessRole.h"
#include "data/Accounts.h"
#include "data/ParamsFile.h"
#include "data/Settings.h"
#include "data/TmdData.h"
#include "platform/core/DbError.h"
#include "platform/core/EngineLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void print(std::FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

int fail(const QString& text)
{
    print(stderr, text);
    return 1;
}

int usage()
{
    return fail(QStringLiteral(
        "Использование: selvora-users [--database БАЗА] КОМАНДА\n"
        "  list               пользователи, их роли и состояние\n"
        "  add ИМЯ РОЛЬ       новый пользователь (пароль читается со стандартного ввода)\n"
        "  passwd ИМЯ         новый пароль (со стандартного ввода)\n"
        "  role ИМЯ РОЛЬ      другая роль\n"
        "  disable ИМЯ        отключить учётную запись\n"
        "  enable ИМЯ         включить учётную запись\n"
        "РОЛЬ: clerk (Кассир), accountant (Бухгалтер) или admin (Администратор).\n"
        "БАЗА: путь к файлу или сервер:путь (сервер/порт:путь); по умолчанию база программы "
        "на этом компьютере.\n"
        "Выполняющий команду указывается в ISC_USER и ISC_PASSWORD."));
}

std::optional<AccessRole> roleNamed(const QString& word)
{
    const QString w = word.trimmed().toLower();
    for (AccessRole r : {AccessRole::Clerk, AccessRole::Accountant, AccessRole::Admin})
        if (w == AccessRoles::title(r).toLower())
            return r;
    if (w == QLatin1String("clerk"))
        return AccessRole::Clerk;
    if (w == QLatin1String("accountant"))
        return AccessRole::Accountant;
    if (w == QLatin1String("admin"))
        return AccessRole::Admin;
    return AccessRoles::fromSqlName(word);
}

// The database the program on this computer opens: the data folder's parameters file may
// name a server, else the file in that folder.
QString defaultDatabase()
{
    // The package's data folder, as its launcher names it.
    const QString dir =
        qEnvironmentVariable("SELVORA_DATA_DIR", QStringLiteral("/var/lib/selvora"));
    const QString prm = QDir(dir).filePath(QStringLiteral("sel_vora.prm"));
    if (QFileInfo::exists(prm)) {
        ParamsFile params;
        params.load(prm);
        const Setting& where = Settings::DatabaseLocation;
        const QString location = params.value(where.section, where.name).trimmed();
        if (!location.isEmpty())
            return location;
    }
    return QDir(dir).filePath(QStringLiteral("Selvora.FDB"));
}

class EchoOff
{
  public:
    EchoOff()
    {
        m_on = ::tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_on)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_on)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    termios m_saved{};
    bool m_on = false;
};

std::optional<QString> readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.c_str(), qsizetype(line.size()));
}

// The new password from standard input; asked twice without echo at a terminal.
std::optional<QString> readPassword(QString& problem)
{
    if (!::isatty(STDIN_FILENO)) {
        auto p = readLine();
        if (!p)
            problem = QStringLiteral("Пароль не задан: он читается со стандартного ввода.");
        return p;
    }
    EchoOff quiet;
    std::fprintf(stderr, "%s", QStringLiteral("Пароль: ").toLocal8Bit().constData());
    const auto first = readLine();
    std::fprintf(stderr, "\n%s", QStringLiteral("Ещё раз: ").toLocal8Bit().constData());
    const auto second = readLine();
    std::fprintf(stderr, "\n");
    if (!first || !second || *first != *second) {
        problem = QStringLiteral("Пароли не совпадают.");
        return std::nullopt;
    }
    return first;
}

QString listing(const QList<Account>& accounts)
{
    QStringList lines;
    for (const Account& a : accounts)
        lines << QStringLiteral("%1\t%2\t%3")
                     .arg(a.name, a.role ? AccessRoles::title(*a.role) : QStringLiteral("нет роли"),
                          a.active ? QStringLiteral("включена") : QStringLiteral("отключена"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString location;
    if (args.value(0) == QLatin1String("--database")) {
        if (args.size() < 2)
            return usage();
        location = args[1];
        args = args.mid(2);
    }
    const QString command = args.value(0);
    static const QHash<QString, int> arity = {
        {QStringLiteral("list"), 1}, {QStringLiteral("add"), 3},     {QStringLiteral("passwd"), 2},
        {QStringLiteral("role"), 3}, {QStringLiteral("disable"), 2}, {QStringLiteral("enable"), 2}};
    if (!arity.contains(command) || args.size() != arity.value(command))
        return usage();
    std::optional<AccessRole> role;
    if (command == QLatin1String("add") || command == QLatin1String("role")) {
        role = roleNamed(args[2]);
        if (!role)
            return fail(QStringLiteral("Неизвестная роль «%1»: укажите clerk, accountant или "
                                       "admin.")
                            .arg(args[2]));
    }
    const QString name = args.value(1);
    if (command != QLatin1String("list")) {
        const QString problem = Accounts::nameProblem(name);
        if (!problem.isEmpty())
            return fail(problem);
    }
    if (location.isEmpty())
        location = defaultDatabase();
    // The same lock folder as the program: both may open the file at once.
    EngineLock::setUpFor(location);

    const Accounts accounts(location, TmdData::connectionParams());
    try {
        if (command == QLatin1String("list")) {
            print(stdout, listing(accounts.list()));
        } else if (command == QLatin1String("add") || command == QLatin1String("passwd")) {
            QString problem;
            const auto password = readPassword(problem);
            if (!password)
                return fail(problem);
            if (command == QLatin1String("add")) {
                accounts.add(name, *password, *role);
                print(stdout, QStringLiteral("Пользователь %1 добавлен: %2.")
                                  .arg(name.toUpper(), AccessRoles::title(*role)));
            } else {
                accounts.setPassword(name, *password);
                print(stdout,
                      QStringLiteral("Пароль пользователя %1 изменён.").arg(name.toUpper()));
            }
        } else if (command == QLatin1String("role")) {
            accounts.setRole(name, *role);
            print(stdout, QStringLiteral("Роль пользователя %1: %2.")
                              .arg(name.toUpper(), AccessRoles::title(*role)));
        } else {
            const bool enable = command == QLatin1String("enable");
            accounts.setActive(name, enable);
            print(stdout, enable ? QStringLiteral("Пользователь %1 включён.").arg(name.toUpper())
                                 : QStringLiteral("Пользователь %1 отключён.").arg(name.toUpper()));
        }
    } catch (const DbError& e) {
        return fail(e.message());
    }
    return 0;
}
