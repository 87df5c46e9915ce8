#pragma once

#include "data/Credentials.h"
#include "data/RoleGrants.h"

#include <QDialog>
#include <QElapsedTimer>
#include <chrono>

class DbError;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTimer;

// "Вход": who works at this computer. OK checks the name and password with a connection of
// its own and reads the account's roles; with more than one the role is chosen. A refused
// password is said in the dialog and may be typed again; after five refusals in a row the
// controls wait a while before the next try. Cancel ends the program (the caller does).
class TfrmLogin : public QDialog
{
    Q_OBJECT
  public:
    // databaseLocation: the database as the program names it. grants: every account's roles
    // when they could be read before the login, to offer the role as the name is typed.
    // lastUser: the name typed last time at this computer.
    TfrmLogin(const QString& databaseLocation, const RoleGrants& grants, const QString& lastUser,
              QWidget* parent = nullptr);

    // How long the controls wait after failuresAllowed refusals in a row.
    void setFailurePause(std::chrono::milliseconds pause) { m_pause = pause; }
    static constexpr int failuresAllowed = 5;

    // The accepted account, with the role it works in (empty when it holds none).
    Credentials credentials() const { return m_accepted; }

    QLineEdit* edtLoginUser = nullptr;
    QLineEdit* edtLoginPassword = nullptr;
    QLabel* lblLoginRole = nullptr;
    QComboBox* cbLoginRole = nullptr;
    QLabel* lblLoginError = nullptr;
    QDialogButtonBox* buttons = nullptr;

  private:
    void tryLogin();
    void refused(const DbError& error);
    // Offers roles in the role box, most rights first; shown only for more than one.
    void offerRoles(const QList<AccessRole>& roles);
    void startPause();
    void showPause();
    void setControlsEnabled(bool on);

    QString m_location;
    RoleGrants m_grants;
    Credentials m_accepted;
    int m_failures = 0;
    std::chrono::milliseconds m_pause = std::chrono::seconds(30);
    QTimer* m_pauseTimer = nullptr;
    QElapsedTimer m_pauseClock;
};
