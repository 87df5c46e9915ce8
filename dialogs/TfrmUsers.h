#pragma once

#include "data/Accounts.h"

#include <QDialog>

class TmdData;
class QPushButton;
class QTableWidget;

// "Пользователи": the accounts of the database's server with their roles and whether they may
// connect; adds an account, sets a password or another role, disables and enables one. Every
// change is made at once; a refusal of the database is shown in Russian and the list stays.
class TfrmUsers : public QDialog
{
    Q_OBJECT
  public:
    TfrmUsers(const Accounts& accounts, QWidget* parent = nullptr);

    // The dialog over the program's database, managed with the credentials of the session.
    static void showUsers(QWidget* parent, TmdData& data);

    QTableWidget* tblUsers;
    QPushButton* btnUserAdd;
    QPushButton* btnUserPassword;
    QPushButton* btnUserRole;
    QPushButton* btnUserDisable;
    QPushButton* btnUsersClose;

  private:
    // Reads the accounts again, keeping the named one current; false when the database
    // refused (said already).
    bool reload(const QString& current = QString());
    const Account* currentAccount() const;
    void updateButtons();
    void addUser();
    void changePassword();
    void changeRole();
    void toggleActive();
    // Runs change; a refusal is shown and gives false.
    template <typename F> bool attempt(QWidget* over, F change);

    Accounts m_accounts;
    QList<Account> m_list;
};
