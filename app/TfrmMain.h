#pragma once

#include "data/AccessRole.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class TmdData;
class BalanceLabel;
class PayRegisterPage;
class DataGrid;
class DbEdit;
class DbDateEdit;
class FilterDateEdit;
class DbCalcEdit;
class DbLookupCombo;
class ReportPreview;
class TfrmStudentData;
class TfrmEditPay;
class TDataPrint;
class Dataset;
class QAction;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class DbError;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;

// The main window: the student list with its filter, the current student's data panel and
// payments, the reports page and the settings page.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
  public:
    // data: the data module the window works on; it must outlive the window.
    // compName: the computer name to use instead of the host's (tests run several "computers").
    explicit TfrmMain(TmdData* data, const QString& compName = QString(),
                      QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The windows made after this one, in start-up order.
    void setStudentCard(TfrmStudentData* form);
    void setPayDialog(TfrmEditPay* form);
    void setDataPrint(TDataPrint* module);

    TmdData* data() const { return mdData; }
    QString compName() const { return CompName; }
    // Whether the creation step connected the database and read the list.
    bool isConnected() const { return m_connected; }
    // What the session's role lets the window offer; a control another part adds is gated
    // with gate().
    const AccessRights& rights() const;
    // Disables widget or action when the session lacks right, with a tooltip naming the roles
    // that have it; the control stays in its place.
    void gate(QWidget* widget, bool AccessRights::*right);
    void gate(QAction* action, bool AccessRights::*right);

    // Filter and name search.
    void RequeryStudents();
    void edtFilterFacultiesCloseUp();
    void edtFindNameChange();
    void edtFindNameKeyPress(int key);
    void edtFindNameButtonClick();
    void TimerFindNameTimer();
    void sSpeedButton1Click();
    void sSpeedButton2Click();
    void sSpeedButton3Click();

    // Commands.
    void ActAddStudentExecute();
    void ActEditStudentExecute();
    void ActDelStudentExecute();
    void ActAddPayExecute();
    void ActEditPayExecute();
    void ActDelPayExecute();
    void ActPrintExecute();
    // The receipt of the current payment, to print or save as PDF.
    void ActPrintReceiptExecute();
    void ActDebtorsExecute();
    void DBGridStudentsDblClick();
    void DBGridEh1DblClick();

    // Ends the run when the system asks: a record dialog still open counts as cancelled,
    // a pending student change made on the window itself is saved if it can be, the closing
    // steps run, no question is asked.
    void closeForShutdown();

    // Window state.
    void sPanel2Resize();
    void sbVisiblePaysClick();
    void sBitBtn1Click();
    // The page "Настройка": the reference lists, a backup now, the program's particulars.
    void btnReferencesClick();
    void btnBackupClick();
    void btnUsersClick();
    void btnAuditLogClick();
    void ActHistoryExecute();
    void btnAboutClick();

    // Components, named as the window knows them.
    QTabWidget* pcMain = nullptr;
    FilterDateEdit* dsDogovorFrom = nullptr;
    FilterDateEdit* dsDogovorTo = nullptr;
    QLineEdit* edtFindName = nullptr;
    DbLookupCombo* edtFilterFaculties = nullptr;
    DbLookupCombo* edtFilterCourses = nullptr;
    DbLookupCombo* edtFilterCountries = nullptr;
    QToolButton* sSpeedButton1 = nullptr;
    QToolButton* sSpeedButton2 = nullptr;
    QToolButton* sSpeedButton3 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    DataGrid* DBGridStudents = nullptr;
    QWidget* sPanel2 = nullptr;
    QSplitter* studentSplitter = nullptr;
    QPushButton* sbVisiblePays = nullptr;
    QTabWidget* pcStudentData = nullptr;
    QToolBar* ToolBar2 = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    BalanceLabel* lblBalance = nullptr;
    QListWidget* sListBox1 = nullptr;
    ReportPreview* frxPreview1 = nullptr;
    QPushButton* sBitBtn1 = nullptr;
    QPushButton* btnReferences = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnUsers = nullptr;
    QPushButton* btnAuditLog = nullptr;
    QPushButton* btnAbout = nullptr;
    // The account and role of the session, in the status bar.
    QLabel* lblSessionUser = nullptr;
    QTimer* TimerFindName = nullptr;
    QMenu* mnuStudentListConfig = nullptr;
    QAction* ActAddStudent = nullptr;
    QAction* ActEditStudent = nullptr;
    QAction* ActDelStudent = nullptr;
    QAction* ActAddPay = nullptr;
    QAction* ActEditPay = nullptr;
    QAction* ActDelPay = nullptr;
    QAction* ActPrint = nullptr;
    QAction* ActPrintReceipt = nullptr;
    QAction* ActHistory = nullptr;
    QAction* ActDebtors = nullptr;
    // The payments register; made once the database is connected.
    PayRegisterPage* tsPayRegister = nullptr;
    // A payment changed while the register was hidden: it reads again when next shown.
    bool m_registerStale = false;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    void createActions();
    void buildStudentsPage(QWidget* page);
    QGroupBox* buildFilterBox();
    QWidget* buildDataPanel();
    void buildReportsPage(QWidget* page);
    void buildConfigPage(QWidget* page);
    void connectErrorReports();
    // Shows who works and offers only what their role may use.
    void applyRights();

    void restoreFilter();
    void restoreWindowState();
    void storeWindowState();
    // At most one backup a day, made at close into the backups folder beside the data.
    void makeDailyBackup();
    int dataPanelWidth() const;
    void setDataPanelWidth(int width);
    int storedPanelWidth();

    // Runs a handler step; a failure is shown with the application's error message.
    template <typename F> bool guarded(F&& f);
    // Shows a failure, or logs it while the program shuts down.
    void reportError(const QString& message);
    // A database failure in words a clerk can act on, the engine's text behind "details".
    void reportError(const DbError& error);
    bool postPending(class Dataset* ds);
    // Saves ds's pending change; a conflict with another computer is settled with the user.
    // True when nothing is pending any more (saved, or the other computer's version taken).
    bool saveRow(class Dataset* ds, QWidget* dialog);
    // Puts ds into editing or inserting state with start, shows dialog, saves on OK (a refused
    // save keeps the dialog open) and cancels otherwise; true when the change was saved.
    bool editInDialog(class Dataset* ds, class RecordDialog* dialog,
                      const std::function<void()>& start);
    bool hasCurrentStudent() const;
    // The current student's balance under the payments, read again after their changes.
    void showBalance();
    // The payments register's page, after the student page; its commands reach the others.
    void addPayRegister();
    // Puts the student on the student list, clearing the filter when it hides them; false
    // when the student is not there at all.
    bool showStudent(int studentId);
    void editRegisterPayment(int studentId, int payId);
    // The payment dialog on a new payment of the current student, or on the current payment.
    void editPayInDialog(bool append);
    // Asks question + the current row's field + "?" and deletes the row on Yes.
    bool confirmDelete(class Dataset* ds, const QString& question, const QString& field);
    void showPostError(const QString& message);

    QString CompName;
    TmdData* mdData = nullptr;
    QPointer<TfrmStudentData> frmStudentData;
    QPointer<TfrmEditPay> frmEditPay;
    QPointer<TDataPrint> DataPrint;
    bool m_connected = false;
    bool m_shown = false;
    bool m_trackPanelWidth = false;
    bool m_closing = false;
    bool m_shuttingDown = false;
    // The record dialog editInDialog is running and the dataset it edits.
    QPointer<QDialog> m_recordDialog;
    QPointer<Dataset> m_recordDataset;
    // The student grid's layout as read at start, when one was stored: unchanged, it is not
    // written back at close, so a stored document stays as it is until the user changes it.
    QStringList m_layoutAtStart;
};
