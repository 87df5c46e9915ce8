/*
 * Login dialog that checks a name and password by opening a connection of its own. It reads the
 * account's roles and session access, then either accepts with the resulting Credentials or
 * explains the refusal in lblLoginError. The role box is filled from the RoleGrants read before
 * login as the name is typed. It is filled again from the roles read after connecting when there
 * are several and none was chosen. Password refusals are counted in m_failures; at
 * failuresAllowed, startPause disables the controls and a 200 ms timer drives showPause until
 * m_pause has passed on m_pauseClock.
 */
#include "dialogs/TfrmLogin.h"

#include "data/ClerkMessage.h"
#include "data/SessionAccess.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/DbLog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <ibase.h>

namespace {

// Creates a child widget of type T and gives it an object name. T must have a constructor that
// takes the parent pointer.
template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TfrmLogin::TfrmLogin(const QString& databaseLocation, const RoleGrants& grants,
                     const QString& lastUser, QWidget* parent)
    : QDialog(parent), m_location(databaseLocation), m_grants(grants)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Вход"));

    edtLoginUser = named<QLineEdit>(this, "edtLoginUser");
    edtLoginUser->setMaxLength(63);
    edtLoginPassword = named<QLineEdit>(this, "edtLoginPassword");
    edtLoginPassword->setEchoMode(QLineEdit::Password);
    cbLoginRole = named<QComboBox>(this, "cbLoginRole");
    lblLoginRole = new QLabel(QStringLiteral("Роль:"), this);
    lblLoginError = named<QLabel>(this, "lblLoginError");
    lblLoginError->setWordWrap(true);
    lblLoginError->setStyleSheet(QStringLiteral("color: #b00000"));
    lblLoginError->setMinimumWidth(300);
    buttons = named<QDialogButtonBox>(this, "btnsLogin");
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Пользователь:"), edtLoginUser);
    form->addRow(QStringLiteral("Пароль:"), edtLoginPassword);
    form->addRow(lblLoginRole, cbLoginRole);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(lblLoginError);
    column->addWidget(buttons);

    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setInterval(200);
    connect(m_pauseTimer, &QTimer::timeout, this, &TfrmLogin::showPause);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLogin::tryLogin);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each edit of the name refills the role box from the grants read before login, so the offered
    // roles follow the typed name.
    connect(edtLoginUser, &QLineEdit::textChanged, this,
            [this](const QString& user) { offerRoles(m_grants.of(user)); });

    edtLoginUser->setText(lastUser.trimmed());
    // The signal may not fire when lastUser is empty and the text does not change, so the roles
    // are offered explicitly once.
    offerRoles(m_grants.of(edtLoginUser->text()));
    // The name of the last time is offered: the password is what is left to type.
    (edtLoginUser->text().isEmpty() ? edtLoginUser : edtLoginPassword)->setFocus();
}

void TfrmLogin::offerRoles(const QList<AccessRole>& roles)
{
    cbLoginRole->clear();
    // Each item shows the role's title and keeps its SQL name as item data, which tryLogin passes
    // on to Credentials.
    for (AccessRole r : roles)
        cbLoginRole->addItem(AccessRoles::title(r), AccessRoles::sqlName(r));
    // With zero or one role, the box and its label are hidden. tryLogin reads isHidden to decide
    // whether a role was chosen.
    const bool choice = roles.size() > 1;
    cbLoginRole->setVisible(choice);
    cbLoginRole->setEnabled(choice);
    lblLoginRole->setVisible(choice);
}

void TfrmLogin::tryLogin()
{
    const QString user = edtLoginUser->text().trimmed();
    if (user.isEmpty()) {
        lblLoginError->setText(QStringLiteral("Введите имя пользователя."));
        edtLoginUser->setFocus();
        return;
    }
    // A role counts as chosen only when the box is visible and has a current item. Otherwise the
    // credentials start without a role.
    const bool chosen = !cbLoginRole->isHidden() && cbLoginRole->currentIndex() >= 0;
    Credentials typed(user, edtLoginPassword->text(),
                      chosen ? cbLoginRole->currentData().toString() : QString());
    QList<AccessRole> roles;
    SessionAccess session;
    try {
        // A connection of its own: the data module connects once the account is known.
        Database db;
        db.setDatabaseName(m_location);
        db.setParams(typed.connectionParams());
        // A refused connection throws DbError, which goes to refused and is counted there only if
        // it is a password refusal.
        db.connect();
        roles = RoleGrants::ofCurrentUser(db);
        session = SessionAccess::read(db);
        db.disconnect();
    } catch (const DbError& e) {
        refused(e);
        return;
    }
    // Any successful connection resets the refusal count, even when the account is then turned
    // away below.
    m_failures = 0;
    if (roles.isEmpty() && !session.hasRole()) {
        // The database would refuse such an account everything it tried.
        lblLoginError->setText(QStringLiteral("У этой учетной записи нет роли в программе. "
                                              "Обратитесь к администратору."));
        return;
    }
    if (!chosen && roles.size() > 1) {
        // The roles could not be read before the login: they are offered now.
        offerRoles(roles);
        lblLoginError->setText(QStringLiteral("Выберите роль и нажмите OK."));
        cbLoginRole->setFocus();
        return;
    }
    // At this point at most one role was read. If there is exactly one, it is set. With none, the
    // credentials stay roleless, which the session's role allowed above.
    if (!chosen && !roles.isEmpty())
        typed.setRole(AccessRoles::sqlName(roles.first()));
    m_accepted = typed;
    // The password is cleared from the field once it is held in m_accepted.
    edtLoginPassword->clear();
    accept();
}

void TfrmLogin::refused(const DbError& error)
{
    // Only an error carrying isc_login counts toward the pause. Any other error is explained
    // through ClerkMessage and is not counted.
    const bool password = error.hasCode(isc_login);
    // For the office's IT person; the engine's text names no password.
    qCWarning(lcDb).noquote() << "the login as" << edtLoginUser->text().trimmed() << "to"
                              << m_location << "failed:" << error.message();
    edtLoginPassword->clear();
    edtLoginPassword->setFocus();
    if (!password) {
        lblLoginError->setText(ClerkMessage::explain(error).text);
        return;
    }
    // For example, m_failures going from 4 to 5 meets failuresAllowed and starts the pause instead
    // of showing the usual message.
    if (++m_failures >= failuresAllowed) {
        startPause();
        return;
    }
    lblLoginError->setText(
        QStringLiteral("Неверное имя пользователя или пароль. Проверьте раскладку клавиатуры "
                       "и Caps Lock и попробуйте ещё раз."));
}

void TfrmLogin::startPause()
{
    // Resetting here allows another failuresAllowed tries once the pause ends.
    m_failures = 0;
    setControlsEnabled(false);
    // The clock measures the pause. The timer only refreshes the countdown every 200 ms.
    m_pauseClock.start();
    m_pauseTimer->start();
    // Called at once so the countdown shows immediately rather than after the first 200 ms tick.
    showPause();
}

void TfrmLogin::showPause()
{
    const qint64 left = m_pause.count() - m_pauseClock.elapsed();
    if (left <= 0) {
        m_pauseTimer->stop();
        setControlsEnabled(true);
        lblLoginError->setText(QStringLiteral("Можно попробовать снова."));
        edtLoginPassword->setFocus();
        return;
    }
    // Rounds up to whole seconds: 29 001 ms left shows 30 and 1 ms shows 1. A value of 0 is never
    // shown, because left <= 0 ends the pause above.
    const qint64 seconds = (left + 999) / 1000;
    lblLoginError->setText(QStringLiteral("Пароль неверно введён %1 раз подряд. Следующая "
                                          "попытка через %2 с.")
                               .arg(failuresAllowed)
                               .arg(seconds));
}

void TfrmLogin::setControlsEnabled(bool on)
{
    edtLoginUser->setEnabled(on);
    edtLoginPassword->setEnabled(on);
    // The role box is re-enabled only when it offers a choice, matching offerRoles.
    cbLoginRole->setEnabled(on && cbLoginRole->count() > 1);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(on);
}
