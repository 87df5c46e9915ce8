#pragma once

#include "data/AccessRole.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// Asks for what an account change needs: a new account's name, password (typed twice) and
// role, a new password, or another role. OK checks the two passwords and hands the values to
// the submit function; the window closes only when that returns true, so a refused entry stays
// there to be corrected.
class UserAccountDialog : public QDialog
{
    Q_OBJECT
  public:
    enum Fields
    {
        Name = 1,
        Password = 2,
        Role = 4,
    };
    UserAccountDialog(const QString& caption, int fields, QWidget* parent);

    QString name() const;
    QString password() const;
    AccessRole role() const;
    void setRole(AccessRole role);
    void setSubmit(std::function<bool()> submit) { m_submit = std::move(submit); }

    void accept() override;

    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtUserPassword = nullptr;
    QLineEdit* edtUserPassword2 = nullptr;
    QComboBox* cbUserRole = nullptr;
    QLabel* lblUserError = nullptr;

  private:
    std::function<bool()> m_submit;
};
