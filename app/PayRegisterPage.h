#pragma once

#include "data/PayRegisterFilter.h"
#include "data/PayRegisterQuery.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class TmdData;
class TDataPrint;
class DataGrid;
class DataSource;
class Dataset;
class DbError;
class DbLookupCombo;
class FilterDateEdit;
class MemTable;
class PayRegisterFooter;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QTimer;

// The payments register: every payment of a period within the student filters and a payment
// source, newest first, with sums over the whole filtered set from the database, or one row
// per month, faculty, source or country. The main window connects its signals.
class PayRegisterPage : public QWidget
{
    Q_OBJECT
  public:
    // data: the connected data module; it must outlive the page.
    explicit PayRegisterPage(TmdData* data, QWidget* parent = nullptr);
    ~PayRegisterPage() override;

    // The printing module the list is prepared with; the main window shows its preview.
    void setDataPrint(TDataPrint* module);

    // Reads the list, its sums and the groups again, keeping the current payment. The list's
    // sums follow once control is back in the event loop.
    void reload();
    // The filter stored on this computer; "this month" when none is. Reads the list.
    void loadFilter();
    void saveFilter();
    // The grid's layout stored for this computer (the first show loads it by itself).
    void loadLayout();
    void saveLayout();

    PayRegisterFilter filter() const;
    PayRegisterGrouping grouping() const;
    // The current payment's student and key; false when the list shows no payment.
    bool currentPayment(int* studentId, int* payId) const;

    // Components, named as the page knows them.
    FilterDateEdit* edtPayDateFrom = nullptr;
    FilterDateEdit* edtPayDateTo = nullptr;
    DbLookupCombo* edtPayFacultyFilter = nullptr;
    DbLookupCombo* edtPayCountryFilter = nullptr;
    DbLookupCombo* edtPayCourseFilter = nullptr;
    DbLookupCombo* edtPayFromFilter = nullptr;
    QLineEdit* edtPayFindName = nullptr;
    QComboBox* cbPayGroup = nullptr;
    QStackedWidget* pcPayRegister = nullptr;
    DataGrid* DBGridPayRegister = nullptr;
    PayRegisterFooter* PayRegisterTotals = nullptr;
    DataGrid* DBGridPayGroups = nullptr;
    QTimer* TimerPayFindName = nullptr;
    QMenu* mnuPayRegisterConfig = nullptr;
    QAction* ActGoToStudent = nullptr;
    QAction* ActPayRegPrint = nullptr;
    QAction* ActPayRegEdit = nullptr;

    Dataset* SQLPayRegister = nullptr;
    DataSource* DataPayRegister = nullptr;
    Dataset* SQLPayRegSources = nullptr;
    DataSource* DataPayRegSources = nullptr;
    MemTable* TblPayGroups = nullptr;

  signals:
    void goToStudent(int studentId);
    void editPayment(int studentId, int payId);
    // The report of what is shown is in the preview.
    void printPrepared();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildFilterBox();
    void buildGrids();
    void createActions();
    // Reads what the filter and grouping show; errors are reported, not thrown.
    void requery();
    void requeryList();
    void requeryTotals();
    // The sums the last reading of the list left to the event loop, if still due.
    void requeryPendingTotals();
    void requeryGroups();
    // Where the sums of filter come from; folds the kept sums' deltas now and then first.
    PayRegisterQuery::SumsSource sumsSource(const PayRegisterFilter& filter);
    void filterChanged();
    void dateChanged();
    void findNameTimer();
    void ActGoToStudentExecute();
    void ActPayRegEditExecute();
    void ActPayRegPrintExecute();
    // The printed title names the period; the line under it the other conditions and the
    // grouping (empty when there are none).
    QString reportTitle() const;
    QString reportFilterLine() const;
    template <typename F> bool guarded(F&& f);
    void reportError(const DbError& error);
    void reportError(const QString& message);

    TmdData* mdData;
    QPointer<TDataPrint> m_print;
    bool m_loading = false;
    bool m_layoutLoaded = false;
    bool m_totalsPending = false;
    QElapsedTimer m_sinceFold;
    QStringList m_layoutAtStart;
};
