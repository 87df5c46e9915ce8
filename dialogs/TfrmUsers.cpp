/*
 * Shows the server's accounts in a three-column table and runs each account change through
 * Accounts, then rereads the list. Every change goes through attempt, which turns a DbError into a
 * message box and a false result. Add, password and role pass it to a UserAccountDialog as its
 * submit function, so a refused entry keeps that dialog open. reload keeps m_list and the table
 * rows aligned by index, which currentAccount relies on, and reselects the account by name after
 * each reread. updateButtons follows the selection.
 */
#include "dialogs/TfrmUsers.h"

#include "data/TmdData.h"
#include "dialogs/RecordDialog.h"
#include "dialogs/UserAccountDialog.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/widgets/MessageBoxes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString roleTitle(const Account& a)
{
    // An account without a role is shown as "нет роли" rather than left blank.
    return a.role ? AccessRoles::title(*a.role) : QStringLiteral("нет роли");
}

} // namespace

TfrmUsers::TfrmUsers(const Accounts& accounts, QWidget* parent)
    : QDialog(parent), m_accounts(accounts)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("Пользователи"));
    setFont(RecordDialog::dialogFont());

    // The table starts with no rows; reload fills them.
    tblUsers = new QTableWidget(0, 3, this);
    tblUsers->setObjectName(QStringLiteral("tblUsers"));
    tblUsers->setHorizontalHeaderLabels(
        {QStringLiteral("Пользователь"), QStringLiteral("Роль"), QStringLiteral("Включена")});
    tblUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    tblUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblUsers->verticalHeader()->hide();
    tblUsers->horizontalHeader()->setStretchLastSection(true);
    tblUsers->setMinimumSize(480, 260);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Without this, a button of a QDialog is auto-default, and Enter would press whichever
        // button has the focus.
        b->setAutoDefault(false);
        return b;
    };
    btnUserAdd = button("btnUserAdd", QStringLiteral("Добавить…"));
    btnUserPassword = button("btnUserPassword", QStringLiteral("Пароль…"));
    btnUserRole = button("btnUserRole", QStringLiteral("Роль…"));
    btnUserDisable = button("btnUserDisable", QStringLiteral("Отключить"));
    btnUsersClose = button("btnUsersClose", QStringLiteral("Закрыть"));

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {btnUserAdd, btnUserPassword, btnUserRole, btnUserDisable})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btnUsersClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tblUsers, 1);
    layout->addLayout(side);

    connect(btnUserAdd, &QPushButton::clicked, this, &TfrmUsers::addUser);
    connect(btnUserPassword, &QPushButton::clicked, this, &TfrmUsers::changePassword);
    connect(btnUserRole, &QPushButton::clicked, this, &TfrmUsers::changeRole);
    connect(btnUserDisable, &QPushButton::clicked, this, &TfrmUsers::toggleActive);
    connect(btnUsersClose, &QPushButton::clicked, this, &QDialog::accept);
    // Selection changes made by the user keep the button states in step; reload blocks this signal
    // and calls updateButtons itself.
    connect(tblUsers, &QTableWidget::itemSelectionChanged, this, &TfrmUsers::updateButtons);

    // If the first read is refused, the error is shown, the table stays empty and the account
    // buttons stay disabled because nothing is current.
    reload();
}

void TfrmUsers::showUsers(QWidget* parent, TmdData& data)
{
    // The session's own credentials, in memory: the dialog manages accounts as the one
    // working, with whatever the engine lets that account do.
    TfrmUsers dlg(Accounts(data.DB->databaseName(), data.DB->params()), parent);
    dlg.exec();
}

// Only DbError is caught; any other exception passes through to the caller.
template <typename F> bool TfrmUsers::attempt(QWidget* over, F change)
{
    try {
        change();
        return true;
    } catch (const DbError& e) {
        MessageBoxes::error(over, e);
        return false;
    }
}

bool TfrmUsers::reload(const QString& current)
{
    // With no name given, the account selected before the reread is kept; with neither, nothing
    // matches and row 0 is selected.
    const QString keep = current.isEmpty() && currentAccount() ? currentAccount()->name : current;
    QList<Account> list;
    // The accounts are read into a local list, so a refusal leaves m_list and the table exactly as
    // they were.
    if (!attempt(this, [&] { list = m_accounts.list(); })) {
        updateButtons();
        return false;
    }
    m_list = list;
    // Blocks itemSelectionChanged while rows are rebuilt and reselected; the state is brought up
    // to date once by updateButtons at the end.
    const QSignalBlocker quiet(tblUsers);
    tblUsers->setRowCount(int(m_list.size()));
    // An empty list keeps -1, so no row is selected.
    int keepRow = m_list.isEmpty() ? -1 : 0;
    for (int row = 0; row < m_list.size(); ++row) {
        const Account& a = m_list[row];
        const QStringList cells{a.name, roleTitle(a),
                                a.active ? QStringLiteral("да") : QStringLiteral("нет")};
        for (int col = 0; col < cells.size(); ++col)
            tblUsers->setItem(row, col, new QTableWidgetItem(cells[col]));
        // Case-insensitive: reloading with "CLERK1" selects a row named "clerk1"; if several
        // match, the last one wins.
        if (a.name.compare(keep, Qt::CaseInsensitive) == 0)
            keepRow = row;
    }
    tblUsers->resizeColumnsToContents();
    if (keepRow >= 0)
        tblUsers->selectRow(keepRow);
    updateButtons();
    return true;
}

const Account* TfrmUsers::currentAccount() const
{
    const int row = tblUsers->currentRow();
    // currentRow is -1 when nothing is selected, and the bound check also covers a row past the
    // end of m_list.
    return row >= 0 && row < m_list.size() ? &m_list[row] : nullptr;
}

void TfrmUsers::updateButtons()
{
    const Account* a = currentAccount();
    // The engine's own administrator is managed on the server, not here.
    const bool manageable = a && a->role != AccessRole::Full;
    btnUserPassword->setEnabled(manageable);
    btnUserRole->setEnabled(manageable);
    btnUserDisable->setEnabled(manageable);
    // The caption reads "Включить" only for a selected inactive account; with no selection it
    // reads "Отключить".
    btnUserDisable->setText(a && !a->active ? QStringLiteral("Включить")
                                            : QStringLiteral("Отключить"));
}

void TfrmUsers::addUser()
{
    UserAccountDialog dlg(
        QStringLiteral("Новый пользователь"),
        UserAccountDialog::Name | UserAccountDialog::Password | UserAccountDialog::Role, this);
    // The submit lambda captures dlg by reference; it is only called from dlg's accept, while dlg
    // still exists.
    dlg.setSubmit([&] {
        return attempt(&dlg, [&] { m_accounts.add(dlg.name(), dlg.password(), dlg.role()); });
    });
    // Only an accepted dialog rereads the list, selecting the new account by the trimmed name that
    // was submitted.
    if (dlg.exec() == QDialog::Accepted)
        reload(dlg.name());
}

void TfrmUsers::changePassword()
{
    const Account* a = currentAccount();
    if (!a)
        return;
    // The name is copied because a points into m_list.
    const QString name = a->name;
    UserAccountDialog dlg(QStringLiteral("Пароль пользователя %1").arg(name),
                          UserAccountDialog::Password, this);
    dlg.setSubmit(
        [&] { return attempt(&dlg, [&] { m_accounts.setPassword(name, dlg.password()); }); });
    // A password does not show in the table, so nothing is reread.
    dlg.exec();
}

void TfrmUsers::changeRole()
{
    const Account* a = currentAccount();
    if (!a)
        return;
    // The name is copied because reload replaces m_list, which a points into.
    const QString name = a->name;
    UserAccountDialog dlg(QStringLiteral("Роль пользователя %1").arg(name), UserAccountDialog::Role,
                          this);
    // Preselects the current role; without one the combo keeps its first entry.
    if (a->role)
        dlg.setRole(*a->role);
    dlg.setSubmit([&] { return attempt(&dlg, [&] { m_accounts.setRole(name, dlg.role()); }); });
    if (dlg.exec() == QDialog::Accepted)
        reload(name);
}

void TfrmUsers::toggleActive()
{
    const Account* a = currentAccount();
    if (!a)
        return;
    const QString name = a->name;
    const bool enable = !a->active;
    // The result is ignored: the list is reread either way, so after a refusal it shows the state
    // the server still holds.
    attempt(this, [&] { m_accounts.setActive(name, enable); });
    reload(name);
}
