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

// The program's data module and windows, made and wired in start-up order. The program, its
// tests and its bench all start this way. Owns the data module, which outlives the windows;
// the dialogs and the report module belong to the main window.
class AppWindows
{
  public:
    // appDir: the folder with the database and the parameters file. compName: the computer
    // name to use instead of the host's.
    explicit AppWindows(const QString& appDir, const QString& compName = QString());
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

  private:
    std::unique_ptr<TmdData> m_data;
    QPointer<TfrmMain> m_main;
    TfrmStudentData* m_studentCard = nullptr;
    TfrmEditPay* m_payDialog = nullptr;
    TfrmEditTableProperties* m_tableProperties = nullptr;
    TfrmListActions* m_listActions = nullptr;
    TDataPrint* m_dataPrint = nullptr;
};
