/*
 * Builds only the fields asked for in the fields bit mask; fields not built stay null, and the
 * getters then give defaults. OK first checks that the two passwords match. It then calls the
 * submit function, if one is set, and closes the window only when that succeeds.
 */
#include "dialogs/UserAccountDialog.h"

#include "dialogs/RecordDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

UserAccountDialog::UserAccountDialog(const QString& caption, int fields, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmUserAccount"));
    setWindowTitle(caption);
    setFont(RecordDialog::dialogFont());

    auto* form = new QFormLayout;
    // The flags combine: Name | Password | Role is 7 and builds all three; Password alone is 2 and
    // builds only the two password rows.
    if (fields & Name) {
        edtUserName = new QLineEdit(this);
        edtUserName->setObjectName(QStringLiteral("edtUserName"));
        edtUserName->setMinimumWidth(240);
        form->addRow(QStringLiteral("Имя пользователя:"), edtUserName);
    }
    if (fields & Password) {
        edtUserPassword = new QLineEdit(this);
        edtUserPassword->setObjectName(QStringLiteral("edtUserPassword"));
        edtUserPassword->setEchoMode(QLineEdit::Password);
        edtUserPassword2 = new QLineEdit(this);
        edtUserPassword2->setObjectName(QStringLiteral("edtUserPassword2"));
        edtUserPassword2->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("Пароль:"), edtUserPassword);
        form->addRow(QStringLiteral("Пароль ещё раз:"), edtUserPassword2);
    }
    if (fields & Role) {
        cbUserRole = new QComboBox(this);
        cbUserRole->setObjectName(QStringLiteral("cbUserRole"));
        // Only these three roles are offered; each entry stores the role's int value, which role()
        // reads back.
        for (AccessRole r : {AccessRole::Clerk, AccessRole::Accountant, AccessRole::Admin})
            cbUserRole->addItem(AccessRoles::title(r), int(r));
        form->addRow(QStringLiteral("Роль:"), cbUserRole);
    }
    lblUserError = new QLabel(this);
    lblUserError->setObjectName(QStringLiteral("lblUserError"));
    lblUserError->setStyleSheet(QStringLiteral("color: #b00000"));
    lblUserError->setWordWrap(true);
    // The error line stays hidden until the passwords differ on OK.
    lblUserError->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnUserOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnUserCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblUserError);
    layout->addWidget(buttons);
    // The window follows its size hint, so it grows when the error line appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString UserAccountDialog::name() const
{
    // The name is trimmed; the password is returned exactly as typed.
    return edtUserName ? edtUserName->text().trimmed() : QString();
}

QString UserAccountDialog::password() const
{
    return edtUserPassword ? edtUserPassword->text() : QString();
}

AccessRole UserAccountDialog::role() const
{
    // With no role field, Clerk is returned.
    return cbUserRole ? AccessRole(cbUserRole->currentData().toInt()) : AccessRole::Clerk;
}

void UserAccountDialog::setRole(AccessRole role)
{
    if (cbUserRole)
        cbUserRole->setCurrentIndex(cbUserRole->findData(int(role)));
}

void UserAccountDialog::accept()
{
    // edtUserPassword2 is built together with edtUserPassword, so it exists whenever this check
    // runs.
    if (edtUserPassword && edtUserPassword->text() != edtUserPassword2->text()) {
        lblUserError->setText(QStringLiteral("Пароли не совпадают."));
        lblUserError->show();
        // Only the repeat is cleared, so the user types it again without losing the first entry.
        edtUserPassword2->clear();
        edtUserPassword2->setFocus();
        return;
    }
    // A failed submit keeps the window open with the entries intact; with no submit set, OK closes
    // it at once.
    if (m_submit && !m_submit())
        return;
    QDialog::accept();
}
