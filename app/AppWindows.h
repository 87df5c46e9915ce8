#pragma once

#include <QPointer>
#include <QString>
#include <memory>

class TmdData;
class TfrmMain;
class TfrmStudentData;
class TfrmEditPay;
class TfrmEditTableProperties;
class TfrmListActions;
class TDataPrint;
class ShutdownSignals;

// The program's data module and windows, made and wired in start-up order, after the login
// when the database's accounts call for one. The program, its
// tests and its bench all start this way. Owns the data module, which outlives the windows;
// the dialogs and the report module belong to the main window.
class AppWindows
{
  public:
    // appDir: the folder with the database and the parameters file. compName: the computer
    // name to use instead of the host's. shutdown: the system's request to end; while the
    // windows are still being made (the start-up error box is up, say) it closes the open
    // boxes and the start ends; afterwards it closes the main window for good.
    explicit AppWindows(const QString& appDir, const QString& compName = QString(),
                        ShutdownSignals* shutdown = nullptr);
    // Deletes the main window, unless it is gone already, then the data module.
    ~AppWindows();
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;

    TmdData* data() const { return m_data.get(); }
    TfrmMain* main() const { return m_main; }
    TfrmStudentData* studentCard() const { return m_studentCard; }
    TfrmEditPay* payDialog() const { return m_payDialog; }
    TfrmEditTableProperties* tableProperties() const { return m_tableProperties; }
    TfrmListActions* listActions() const { return m_listActions; }
    TDataPrint* dataPrint() const { return m_dataPrint; }
    // The system asked to end while the windows were being made: the run is over.
    bool shutDownWhileStarting() const { return m_shutDownWhileStarting; }
    // The login was cancelled: no window was made and the run is over.
    bool endedAtLogin() const { return m_endedAtLogin; }

  private:
    // Settles who connects: as before, as the environment names, or as the login says.
    // False when the login was cancelled.
    bool logIn(ShutdownSignals* shutdown);

    std::unique_ptr<TmdData> m_data;
    QPointer<TfrmMain> m_main;
    TfrmStudentData* m_studentCard = nullptr;
    TfrmEditPay* m_payDialog = nullptr;
    TfrmEditTableProperties* m_tableProperties = nullptr;
    TfrmListActions* m_listActions = nullptr;
    TDataPrint* m_dataPrint = nullptr;
    bool m_made = false;
    bool m_shutDownWhileStarting = false;
    bool m_endedAtLogin = false;
};
