#include "app/AppWindows.h"

#include "app/ShutdownSignals.h"
#include "app/TfrmMain.h"
#include "data/ClerkMessage.h"
#include "data/StartLogin.h"
#include "data/TmdData.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/TfrmLogin.h"
#include "dialogs/TfrmStudentData.h"
#include "grid/TfrmEditTableProperties.h"
#include "grid/TfrmListActions.h"
#include "platform/core/Database.h"
#include "platform/core/DbError.h"
#include "platform/core/DbErrorWords.h"
#include "platform/core/DbLog.h"
#include "print/TDataPrint.h"

#include <QApplication>
#include <QDialog>

namespace {

// Closes the modal boxes and dialogs that are up, innermost first.
void closeModalWidgets()
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

} // namespace

AppWindows::AppWindows(const QString& appDir, const QString& compName, ShutdownSignals* shutdown)
    : m_data(std::make_unique<TmdData>(appDir))
{
    // Every window and editor says a database failure in the same words; the engine's text
    // goes to the log and behind the box's details.
    DbErrorWords::install([](const DbError& error) {
        const ClerkMessage m = ClerkMessage::explain(error);
        if (!m.details.isEmpty())
            qCWarning(lcDb).noquote() << m.details;
        return DbErrorWords{m.text, m.details};
    });
    if (shutdown) {
        // The client's own handlers would end the connection at the signal, before the
        // closing steps could use it.
        QObject::connect(m_data->DB, &Database::attachTried, shutdown, &ShutdownSignals::install);
        QObject::connect(shutdown, &ShutdownSignals::requested, m_data.get(), [this] {
            if (m_shutDownWhileStarting)
                return;
            if (!m_made) {
                m_shutDownWhileStarting = true;
                closeModalWidgets();
            } else if (m_main) {
                m_main->closeForShutdown();
            }
        });
    }
    if (!logIn(shutdown)) {
        m_endedAtLogin = true;
        m_made = true;
        return;
    }
    // The main window connects the database and reads the list as it is made; the dialogs
    // bind to the data module after that.
    m_main = new TfrmMain(m_data.get(), compName);
    m_studentCard = new TfrmStudentData(m_data.get(), m_main);
    m_payDialog = new TfrmEditPay(m_data.get(), m_main);
    // The student grid's context menu finds its table properties editor among the window's
    // children.
    m_tableProperties = new TfrmEditTableProperties(m_main);
    m_listActions = new TfrmListActions(m_main);
    m_tableProperties->setListActions(m_listActions);
    m_dataPrint = new TDataPrint(m_main);
    m_main->setStudentCard(m_studentCard);
    m_main->setPayDialog(m_payDialog);
    m_main->setDataPrint(m_dataPrint);
    m_made = true;
    // The closing steps that apply (a connected window stores its state) run once.
    if (m_shutDownWhileStarting)
        m_main->closeForShutdown();
}

bool AppWindows::logIn(ShutdownSignals* shutdown)
{
    Database probe;
    probe.setDatabaseName(m_data->databasePath());
    if (shutdown)
        QObject::connect(&probe, &Database::attachTried, shutdown, &ShutdownSignals::install);
    const StartLogin start = StartLogin::decide(probe);
    if (!start.ask) {
        m_data->setCredentials(start.credentials);
        return true;
    }
    if (m_shutDownWhileStarting)
        return false;
    TfrmLogin login(m_data->databasePath(), start.grants, m_data->setting(Settings::LoginUser));
    if (login.exec() != QDialog::Accepted || m_shutDownWhileStarting)
        return false;
    m_data->setCredentials(login.credentials());
    m_data->saveLocalSetting(Settings::LoginUser, login.credentials().user());
    return true;
}

AppWindows::~AppWindows()
{
    delete m_main;
}
