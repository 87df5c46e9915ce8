#include "app/TfrmMain.h"

#include "app/BalanceLabel.h"
#include "app/FilterDateEdit.h"
#include "app/PayRegisterPage.h"

#include "data/AutoBackup.h"
#include "data/ClerkMessage.h"
#include "data/TmdData.h"
#include "db/AuditSchema.h"
#include "dialogs/ConflictingSave.h"
#include "dialogs/TfrmAbout.h"
#include "dialogs/TfrmAuditLog.h"
#include "dialogs/TfrmBackup.h"
#include "dialogs/TfrmDebtors.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/TfrmHistory.h"
#include "dialogs/TfrmReferences.h"
#include "dialogs/TfrmStudentData.h"
#include "dialogs/TfrmUpdate.h"
#include "dialogs/TfrmUsers.h"
#include "grid/GridLayout.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbAccessMessage.h"
#include "platform/core/DbError.h"
#include "platform/core/DbLog.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbCalcEdit.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/ReportPreview.h"
#include "print/FilterCaption.h"
#include "print/ReceiptPrinter.h"
#include "print/TDataPrint.h"

#include "SelvoraVersion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <ibase.h>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kConfirm = QStringLiteral("Подтверждение");
// The course filter's empty row as stored: students without a year of study.
const QString kNoCourse = QStringLiteral("NULL");
// The stored date of an empty filter box.
const QDate kZeroDate(1899, 12, 30);

} // namespace

template <typename F> bool TfrmMain::guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (const DbError& e) {
        reportError(e);
    } catch (const std::exception& e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TfrmMain::reportError(const DbError& error)
{
    // A refused delete of a student says how many payments stand in the way.
    int payments = -1;
    if (error.hasCode(isc_foreign_key) && hasCurrentStudent()) {
        try {
            payments = mdData->paymentCount(mdData->SQLStudents->asInteger(QStringLiteral("ID")));
        } catch (const DbError&) {
            // The sentence without the number says the same.
        }
    }
    const ClerkMessage m = ClerkMessage::explain(error, payments);
    // The engine's words stay for the office's IT, in the log and behind the box's details.
    if (!m.details.isEmpty())
        qCWarning(lcDb).noquote() << m.details;
    if (m_shuttingDown)
        qCWarning(lcDb).noquote() << m.text;
    else if (m.details.isEmpty())
        MessageBoxes::error(this, m.text);
    else
        MessageBoxes::error(this, m.text, m.details);
}

void TfrmMain::reportError(const QString& message)
{
    // A shutdown has no one to press OK: a message box would keep the program from ending.
    if (m_shuttingDown)
        qCWarning(lcDb).noquote() << message;
    else
        MessageBoxes::error(this, message);
}

TfrmMain::TfrmMain(TmdData* data, const QString& compName, QWidget* parent)
    : QMainWindow(parent),
      CompName((compName.isEmpty() ? QSysInfo::machineHostName() : compName).left(50)), mdData(data)
{
    mdData->setCompName(CompName);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Оплата студентов"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    resize(951, 691);

    createActions();
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // Only the tab bar is styled: a style sheet on the page control would keep the window's
    // font from reaching the pages.
    pcMain->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 150px; height: 50px; }"));
    auto* students = new QWidget;
    students->setObjectName(QStringLiteral("tsStudents"));
    auto* reports = new QWidget;
    reports->setObjectName(QStringLiteral("tsPays"));
    auto* config = new QWidget;
    config->setObjectName(QStringLiteral("tsConfig"));
    buildStudentsPage(students);
    buildReportsPage(reports);
    buildConfigPage(config);
    pcMain->addTab(students, QStringLiteral("Студенты"));
    pcMain->addTab(reports, QStringLiteral("Отчеты"));
    pcMain->addTab(config, QStringLiteral("Настройка"));
    setCentralWidget(pcMain);
    lblSessionUser = new QLabel(this);
    lblSessionUser->setObjectName(QStringLiteral("lblSessionUser"));
    statusBar()->addPermanentWidget(lblSessionUser);

    connectErrorReports();
    // The balance follows the payments and the contract's terms.
    Dataset* pays = mdData->SQLPays;
    for (auto signal : {&Dataset::afterOpen, &Dataset::afterClose})
        connect(pays, signal, this, &TfrmMain::showBalance);
    for (auto signal : {&RecordSet::afterPost, &RecordSet::afterDelete})
        connect(pays, signal, this, &TfrmMain::showBalance);
    connect(mdData->SQLStudents, &RecordSet::afterPost, this, &TfrmMain::showBalance);
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setStudentCard(TfrmStudentData* form)
{
    frmStudentData = form;
}
void TfrmMain::setPayDialog(TfrmEditPay* form)
{
    frmEditPay = form;
}
void TfrmMain::setDataPrint(TDataPrint* module)
{
    DataPrint = module;
    if (DataPrint)
        DataPrint->setPreview(frxPreview1);
    if (tsPayRegister)
        tsPayRegister->setDataPrint(module);
}

void TfrmMain::connectErrorReports()
{
    auto report = [this](const QString& text, const QString& details) {
        if (details.isEmpty() || m_shuttingDown)
            reportError(text);
        else
            MessageBoxes::error(this, text, details);
    };
    for (DataGrid* g : {DBGridStudents, DBGridEh1})
        connect(g, &DataGrid::failed, this, report);
    for (Dataset* ds : {mdData->SQLStudents, mdData->SQLPays})
        connect(ds, &Dataset::failed, this, report);
}

// ---- Creation, show and close ----

void TfrmMain::FormCreate()
{
    guarded([&] {
        try {
            mdData->connectAndStart();
        } catch (const DbError& e) {
            // A file held by another program or closed to this account, said so a clerk can
            // act on it; the log keeps the engine's own words.
            const QString said = DbAccessMessage::describe(e, mdData->databasePath());
            if (said == e.message())
                throw;
            throw DbError(said);
        }
        mdData->openFilterLists();
        restoreFilter();
        RequeryStudents();
        m_connected = true;
    });
    if (m_connected) {
        addPayRegister();
        applyRights();
    }
    if (!m_connected) {
        // Without the database there is nothing to work on: the error has been shown and the
        // window stays open, empty, until the user closes it.
        pcMain->widget(0)->setEnabled(false);
        for (QAction* a : {ActAddStudent, ActEditStudent, ActDelStudent, ActAddPay, ActEditPay,
                           ActDelPay, ActPrint, ActPrintReceipt, ActDebtors, ActHistory})
            a->setEnabled(false);
        for (QPushButton* b : {btnReferences, btnBackup, btnUsers, btnAuditLog})
            b->setEnabled(false);
        sBitBtn1->setEnabled(true);
        return;
    }
    if (!mdData->paramsProblems().isEmpty()) {
        MessageBoxes::information(this, QStringLiteral("Прием оплат"),
                                  QStringLiteral("Файл настроек sel_vora.prm повреждён; прочитано "
                                                 "то, что удалось.\n") +
                                      mdData->paramsProblems().first());
    }
    if (!mdData->schemaProblem().isEmpty())
        MessageBoxes::information(this, QStringLiteral("Прием оплат"), mdData->schemaProblem());
}

const AccessRights& TfrmMain::rights() const
{
    return mdData->session().rights();
}

void TfrmMain::gate(QWidget* widget, bool AccessRights::*right)
{
    if (!widget || rights().*right)
        return;
    widget->setEnabled(false);
    widget->setToolTip(SessionAccess::whoMay(right));
}

void TfrmMain::gate(QAction* action, bool AccessRights::*right)
{
    if (!action || rights().*right)
        return;
    action->setEnabled(false);
    action->setToolTip(SessionAccess::whoMay(right));
}

void TfrmMain::applyRights()
{
    lblSessionUser->setText(mdData->session().caption());
    // The database refuses these to the role anyway; the window does not offer them.
    gate(ActDelStudent, &AccessRights::deleteRows);
    gate(ActDelPay, &AccessRights::deleteRows);
    // The lists' own Ctrl+Delete as well.
    if (!rights().deleteRows) {
        for (DataGrid* g : {DBGridStudents, DBGridEh1})
            g->view()->installEventFilter(this);
    }
    gate(btnReferences, &AccessRights::references);
    gate(btnBackup, &AccessRights::backup);
    gate(sBitBtn1, &AccessRights::update);
    gate(btnUsers, &AccessRights::accounts);
    gate(btnAuditLog, &AccessRights::auditLog);
    gate(ActHistory, &AccessRights::auditLog);
    // A database the program could not bring up to date has no change log to show.
    if (mdData->schemaVersion() < AuditSchema::kVersion) {
        ActHistory->setEnabled(false);
        btnAuditLog->setEnabled(false);
    }
}

void TfrmMain::restoreFilter()
{
    auto readDate = [this](const Setting& setting, FilterDateEdit* box) {
        QDate d = QDate::fromString(mdData->setting(setting).trimmed(), kDateFormat);
        // Nothing stored, or a value that does not parse, is today instead of stopping the start.
        if (!d.isValid())
            d = QDate::currentDate();
        // The zero date stands for an empty box.
        box->setDate(d == kZeroDate ? QDate() : d);
    };
    readDate(Settings::FilterDateFrom, dsDogovorFrom);
    readDate(Settings::FilterDateTo, dsDogovorTo);
    // A stored faculty or country that is no longer in its list would list nothing: all then.
    auto readKey = [this](const Setting& setting, DbLookupCombo* box) {
        box->setKey(mdData->intSetting(setting));
        if (box->currentIndex() < 0)
            box->setKey(0);
    };
    readKey(Settings::FilterFaculty, edtFilterFaculties);
    const bool noCourse = mdData->setting(Settings::FilterCourse).trimmed() == kNoCourse;
    edtFilterCourses->setKey(noCourse ? QVariant()
                                      : QVariant(mdData->intSetting(Settings::FilterCourse)));
    readKey(Settings::FilterCountry, edtFilterCountries);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    pcMain->setCurrentIndex(0);
    if (!m_connected)
        return;
    const bool ok = guarded([&] {
        const QString stored = mdData->LoadGridXML(this, DBGridStudents);
        GridLayout::setupFromStoredText(*DBGridStudents, mnuStudentListConfig, stored);
        if (!stored.isEmpty())
            m_layoutAtStart = GridLayout::toLines(*DBGridStudents);
    });
    if (ok)
        guarded([&] { restoreWindowState(); });
    m_trackPanelWidth = true;
}

void TfrmMain::restoreWindowState()
{
    setDataPanelWidth(mdData->intSetting(Settings::DataPanelWidth));
    const int page = mdData->intSetting(Settings::SelectedDataPage);
    pcStudentData->setCurrentIndex(page > 0 && page < pcStudentData->count() ? page : 0);
    const QString student = mdData->setting(Settings::SelectedStudent);
    if (student != QLatin1String("0"))
        mdData->SQLStudents->locate(QStringLiteral("ID"), student);
    else
        mdData->SQLStudents->first();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (m_closing || !FormCloseQuery()) {
        if (!m_closing)
            event->ignore();
        return;
    }
    m_closing = true;
    FormClose();
    event->accept();
}

void TfrmMain::closeForShutdown()
{
    if (m_closing)
        return;
    m_shuttingDown = true;
    if (m_recordDialog) {
        // Nothing the user has not confirmed with OK is saved: the dialog closes first (its
        // editors let go of their text), then its change is dropped and its exec() returns.
        m_recordDialog->reject();
        if (m_recordDataset)
            m_recordDataset->cancel();
    }
    Dataset* s = mdData->SQLStudents;
    if (s->isEditing()) {
        try {
            s->post();
        } catch (const DbError& e) {
            reportError(e.message());
            s->cancel();
        }
    }
    m_closing = true;
    FormClose();
    QCoreApplication::quit();
}

bool TfrmMain::FormCloseQuery()
{
    Dataset* s = mdData->SQLStudents;
    if (!s->isEditing())
        return true;
    const auto answer = MessageBoxes::question(
        this, kConfirm, QStringLiteral("Измененные данные не сохранены. Сохранить?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
        QMessageBox::Information);
    if (answer == QMessageBox::Yes)
        return saveRow(s, nullptr);
    if (answer == QMessageBox::No) {
        s->cancel();
        return true;
    }
    return false;
}

void TfrmMain::FormClose()
{
    if (!m_connected)
        return;
    // An unreachable database must not keep the window from closing: the error is shown and
    // the rest of the closing steps are skipped.
    const bool saved = guarded([&] {
        const QStringList lines = GridLayout::toLines(*DBGridStudents);
        if (m_layoutAtStart.isEmpty() || lines != m_layoutAtStart)
            mdData->SaveGridXML(this, DBGridStudents, lines);
        if (tsPayRegister) {
            tsPayRegister->saveLayout();
            tsPayRegister->saveFilter();
        }
    });
    if (saved && guarded([&] { storeWindowState(); }))
        makeDailyBackup(); // not when the database could not even take the settings
}

void TfrmMain::makeDailyBackup()
{
    // Anyone the engine would refuse a backup would hear so at every close.
    if (!mdData->session().mayBackUp()) {
        qCInfo(lcDb).noquote() << "no daily backup: made when an administrator closes the "
                                  "program";
        return;
    }
    const AutoBackup::Outcome outcome = AutoBackup::runIfDue(
        mdData->databasePath(), mdData->backupsDir(), mdData->intSetting(Settings::BackupKeep),
        QDate::currentDate(), mdData->backupParams());
    // Logged either way; a clerk closing for the day also hears that it failed.
    if (outcome.result == AutoBackup::Result::Failed)
        reportError(QStringLiteral("Ежедневная резервная копия не сделана.\n") + outcome.message);
}

void TfrmMain::storeWindowState()
{
    auto dateText = [](FilterDateEdit* box) {
        const QDate d = box->date();
        return (d.isValid() ? d : kZeroDate).toString(kDateFormat);
    };
    mdData->saveSetting(Settings::FilterDateFrom, dateText(dsDogovorFrom));
    mdData->saveSetting(Settings::FilterDateTo, dateText(dsDogovorTo));
    mdData->saveSetting(Settings::FilterFaculty, edtFilterFaculties->key().toString());
    const QVariant course = edtFilterCourses->key();
    mdData->saveSetting(Settings::FilterCourse, course.isNull() ? kNoCourse : course.toString());
    mdData->saveSetting(Settings::FilterCountry, edtFilterCountries->key().toString());
    Dataset* s = mdData->SQLStudents;
    mdData->saveSetting(Settings::SelectedStudent, s->isOpen() && s->recordCount() > 0
                                                       ? s->asString("ID")
                                                       : QStringLiteral("0"));
    mdData->saveSetting(Settings::SelectedDataPage, QString::number(pcStudentData->currentIndex()));
}

// ---- Data panel width ----

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sPanel2 && event->type() == QEvent::Resize) {
        sPanel2Resize();
    } else if (watched == edtFindName && event->type() == QEvent::KeyPress) {
        edtFindNameKeyPress(static_cast<QKeyEvent*>(event)->key());
    } else if (event->type() == QEvent::KeyPress && !rights().deleteRows &&
               (watched == DBGridStudents->view() || watched == DBGridEh1->view())) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

int TfrmMain::dataPanelWidth() const
{
    return sPanel2->width();
}

void TfrmMain::setDataPanelWidth(int width)
{
    QList<int> sizes = studentSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    width = qMax(width, 30);
    sizes = {qMax(total - width, 1), width};
    studentSplitter->setSizes(sizes);
    sPanel2->resize(width, sPanel2->height());
}

void TfrmMain::sPanel2Resize()
{
    if (!m_trackPanelWidth || !m_connected)
        return;
    const int width = sPanel2->width();
    if (width > 30)
        mdData->saveSetting(Settings::DataPanelWidth, QString::number(width));
}

int TfrmMain::storedPanelWidth()
{
    int width = Settings::DataPanelWidth.defaultValue.toInt();
    guarded([&] { width = mdData->intSetting(Settings::DataPanelWidth); });
    return width;
}

void TfrmMain::sbVisiblePaysClick()
{
    if (sbVisiblePays->isChecked()) {
        setDataPanelWidth(30);
        sbVisiblePays->setText(QString());
        pcStudentData->hide();
    } else {
        setDataPanelWidth(storedPanelWidth());
        sbVisiblePays->setText(QStringLiteral("Скрыть панель данных"));
        pcStudentData->show();
    }
}

// ---- Filter and name search ----

void TfrmMain::RequeryStudents()
{
    StudentFilter filter;
    filter.faculty = edtFilterFaculties->key().toInt();
    filter.country = edtFilterCountries->key().toInt();
    const QVariant course = edtFilterCourses->key();
    filter.course = course.isNull() ? std::nullopt : std::optional<int>(course.toInt());
    filter.name = edtFindName->text();
    mdData->openStudents(filter);
}

void TfrmMain::edtFilterFacultiesCloseUp()
{
    guarded([&] { RequeryStudents(); });
}

void TfrmMain::edtFindNameChange()
{
    TimerFindName->stop();
    TimerFindName->start();
}

void TfrmMain::edtFindNameKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        TimerFindNameTimer();
    if (key == Qt::Key_Escape)
        edtFindNameButtonClick();
}

void TfrmMain::edtFindNameButtonClick()
{
    edtFindName->clear();
    TimerFindNameTimer();
}

void TfrmMain::TimerFindNameTimer()
{
    TimerFindName->stop();
    guarded([&] { RequeryStudents(); });
}

void TfrmMain::sSpeedButton1Click()
{
    edtFilterCourses->setKey(-1);
    guarded([&] { RequeryStudents(); });
}

void TfrmMain::sSpeedButton2Click()
{
    edtFilterFaculties->setKey(0);
    guarded([&] { RequeryStudents(); });
}

void TfrmMain::sSpeedButton3Click()
{
    edtFilterCountries->setKey(0);
    guarded([&] { RequeryStudents(); });
}

// ---- Commands ----

bool TfrmMain::postPending(Dataset* ds)
{
    if (!ds->isEditing())
        return true;
    return saveRow(ds, nullptr);
}

bool TfrmMain::saveRow(Dataset* ds, QWidget* dialog)
{
    ConflictingSave save(ds, dialog ? dialog : this);
    save.addEditorsOf(dialog);
    save.addEditorsOf(this);
    bool settled = false;
    guarded([&] { settled = save.post() != ConflictingSave::Outcome::StillEditing; });
    return settled;
}

bool TfrmMain::hasCurrentStudent() const
{
    Dataset* s = mdData->SQLStudents;
    return s->isOpen() && s->currentRow() >= 0 && !s->value(QStringLiteral("ID")).isNull() &&
           s->state() != Dataset::State::Insert;
}

bool TfrmMain::editInDialog(Dataset* ds, RecordDialog* dialog, const std::function<void()>& start)
{
    if (!dialog || !postPending(ds))
        return false;
    if (!guarded(start))
        return false;
    m_recordDialog = dialog;
    m_recordDataset = ds;
    bool saved = false;
    // The save runs inside OK: a refused save keeps the dialog open with everything typed.
    dialog->setSaveStep([&] {
        saved = m_closing || saveRow(ds, dialog);
        return saved;
    });
    const int result = dialog->exec();
    dialog->setSaveStep({});
    m_recordDialog = nullptr;
    m_recordDataset = nullptr;
    if (ds->isEditing()) {
        ds->cancel();
        // Another computer may have saved the row meanwhile: the list shows what is stored.
        guarded([ds] { ds->rereadCurrentRow(); });
    }
    return result == QDialog::Accepted && saved;
}

void TfrmMain::ActAddStudentExecute()
{
    Dataset* s = mdData->SQLStudents;
    editInDialog(s, frmStudentData, [s] { s->append(); });
}

void TfrmMain::ActEditStudentExecute()
{
    Dataset* s = mdData->SQLStudents;
    editInDialog(s, frmStudentData, [s] { s->edit(); });
}

void TfrmMain::ActDelStudentExecute()
{
    Dataset* s = mdData->SQLStudents;
    confirmDelete(s, QStringLiteral("Удалить студента "), QStringLiteral("FAMILY_STUDENT"));
}

void TfrmMain::ActAddPayExecute()
{
    editPayInDialog(true);
}

void TfrmMain::ActEditPayExecute()
{
    editPayInDialog(false);
}

void TfrmMain::editPayInDialog(bool append)
{
    // A payment always belongs to a saved student.
    if (!hasCurrentStudent())
        return;
    Dataset* p = mdData->SQLPays;
    p->syncWithMaster();
    const int student = mdData->SQLStudents->asInteger(QStringLiteral("ID"));
    editInDialog(p, frmEditPay, [p, student, append] {
        // Editing an empty list starts a new payment as well.
        const bool adding = append || p->recordCount() == 0;
        if (append)
            p->append();
        else
            p->edit();
        if (adding)
            p->setValue(QStringLiteral("STUDENT_ID"), student);
    });
}

void TfrmMain::ActDelPayExecute()
{
    Dataset* p = mdData->SQLPays;
    p->syncWithMaster();
    // Nothing to delete: no question about a payment that is not there.
    if (!p->isOpen() || p->recordCount() == 0)
        return;
    confirmDelete(p, QStringLiteral("Удалить оплату от "), QStringLiteral("DATA_PAY"));
}

bool TfrmMain::confirmDelete(Dataset* ds, const QString& question, const QString& field)
{
    if (!postPending(ds))
        return false;
    const QString value = ds->isOpen() ? ds->asString(field) : QString();
    const auto answer =
        MessageBoxes::question(this, kConfirm, question + value + QStringLiteral("?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes && guarded([&] { ds->remove(); });
}

void TfrmMain::DBGridStudentsDblClick()
{
    if (mdData->SQLStudents->recordCount() > 0)
        ActEditStudentExecute();
}

void TfrmMain::DBGridEh1DblClick()
{
    if (mdData->SQLPays->recordCount() == 0)
        ActAddPayExecute();
    else
        ActEditPayExecute();
}

void TfrmMain::addPayRegister()
{
    tsPayRegister = new PayRegisterPage(mdData);
    pcMain->insertTab(1, tsPayRegister, QStringLiteral("Реестр оплат"));
    if (auto* bar = tsPayRegister->findChild<QToolBar*>(QStringLiteral("ToolBarPayRegister"))) {
        bar->addSeparator();
        bar->addAction(ActPrintReceipt);
        bar->addAction(ActDebtors);
    }
    tsPayRegister->setDataPrint(DataPrint);
    connect(tsPayRegister, &PayRegisterPage::printPrepared, this, [this] {
        pcMain->setCurrentWidget(pcMain->findChild<QWidget*>(QStringLiteral("tsPays")));
    });
    connect(tsPayRegister, &PayRegisterPage::goToStudent, this, [this](int id) {
        if (showStudent(id))
            pcMain->setCurrentIndex(0);
    });
    connect(tsPayRegister, &PayRegisterPage::editPayment, this, &TfrmMain::editRegisterPayment);
    // A payment saved or deleted anywhere shows in the register: at once when it is shown,
    // else when it is next shown, so saving on the student page does not read it each time.
    for (auto signal : {&RecordSet::afterPost, &RecordSet::afterDelete}) {
        connect(mdData->SQLPays, signal, tsPayRegister, [this] {
            if (tsPayRegister->isVisible())
                tsPayRegister->reload();
            else
                m_registerStale = true;
        });
    }
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (m_registerStale && pcMain->currentWidget() == tsPayRegister) {
            m_registerStale = false;
            tsPayRegister->reload();
        }
    });
    guarded([&] { tsPayRegister->loadFilter(); });
}

bool TfrmMain::showStudent(int studentId)
{
    Dataset* s = mdData->SQLStudents;
    if (!postPending(s))
        return false;
    bool found = false;
    guarded([&] {
        found = s->locate(QStringLiteral("ID"), studentId);
        if (found)
            return;
        // The student list's filter hides the student: it is cleared to show them.
        edtFindName->clear();
        dsDogovorFrom->setDate(QDate());
        dsDogovorTo->setDate(QDate());
        edtFilterFaculties->setKey(0);
        edtFilterCountries->setKey(0);
        edtFilterCourses->setKey(-1);
        RequeryStudents();
        TimerFindName->stop();
        found = s->locate(QStringLiteral("ID"), studentId);
    });
    if (found)
        mdData->SQLPays->syncWithMaster();
    return found;
}

void TfrmMain::editRegisterPayment(int studentId, int payId)
{
    if (!showStudent(studentId))
        return;
    Dataset* p = mdData->SQLPays;
    bool found = false;
    guarded([&] { found = p->locate(QStringLiteral("ID"), payId); });
    if (found)
        ActEditPayExecute();
}

void TfrmMain::ActDebtorsExecute()
{
    TfrmDebtors::run(this, mdData);
}

void TfrmMain::ActPrintReceiptExecute()
{
    int student = 0;
    int pay = 0;
    if (tsPayRegister && pcMain->currentWidget() == tsPayRegister) {
        if (tsPayRegister->currentPayment(&student, &pay))
            ReceiptPrinter::show(this, mdData->DB, mdData->Tr, pay);
        return;
    }
    Dataset* p = mdData->SQLPays;
    p->syncWithMaster();
    if (!postPending(p) || !p->isOpen() || p->recordCount() == 0 || p->currentRow() < 0)
        return;
    const QVariant id = p->value(QStringLiteral("ID"));
    if (!id.isNull())
        ReceiptPrinter::show(this, mdData->DB, mdData->Tr, id.toInt());
}

void TfrmMain::showBalance()
{
    if (!lblBalance)
        return;
    Dataset* s = mdData->SQLStudents;
    const bool student = mdData->SQLPays->isOpen() && s->isOpen() && s->currentRow() >= 0;
    lblBalance->showStudent(mdData, student ? s->value(QStringLiteral("ID")) : QVariant());
}

void TfrmMain::ActPrintExecute()
{
    if (DataPrint) {
        guarded([&] {
            // The report reads the list itself, page by page; the grid keeps only its rows.
            const QString filter = FilterCaption::text(edtFilterFaculties->currentText(),
                                                       edtFilterCourses->currentText(),
                                                       edtFilterCountries->currentText());
            // Reading fails later than this call: the failure is shown when it comes.
            auto* watch = new QObject(DataPrint);
            connect(DataPrint, &TDataPrint::listFailed, watch,
                    [this](const QString& message) { MessageBoxes::error(this, message); });
            for (auto end : {&TDataPrint::listPrepared, &TDataPrint::listCancelled})
                connect(DataPrint, end, watch, &QObject::deleteLater);
            connect(DataPrint, &TDataPrint::listFailed, watch, &QObject::deleteLater);
            DataPrint->startList(*DBGridStudents, filter);
        });
    }
    pcMain->setCurrentWidget(pcMain->findChild<QWidget*>(QStringLiteral("tsPays")));
}

// ---- Settings page ----

void TfrmMain::btnReferencesClick()
{
    TfrmReferences dialog(mdData, this);
    dialog.exec();
    if (!dialog.changed())
        return;
    // The filter boxes, lookups and dialogs offer the new lists; the student list shows the
    // new names.
    guarded([&] {
        mdData->reloadReferenceLists();
        RequeryStudents();
    });
}

void TfrmMain::btnBackupClick()
{
    TfrmBackup::run(
        this, mdData->databasePath(), mdData->backupParams(),
        QDir(mdData->backupsDir()).filePath(AutoBackup::fileName(QDate::currentDate())));
}

void TfrmMain::btnUsersClick()
{
    TfrmUsers::showUsers(this, *mdData);
}

void TfrmMain::btnAuditLogClick()
{
    TfrmAuditLog::showAuditLog(this, *mdData);
}

void TfrmMain::ActHistoryExecute()
{
    if (hasCurrentStudent())
        TfrmHistory::showHistory(this, *mdData,
                                 mdData->SQLStudents->value(QStringLiteral("ID")).toInt());
}

void TfrmMain::btnAboutClick()
{
    TfrmAbout about(QStringLiteral("Прием оплат"), QString::fromLatin1(kSelvoraVersion),
                    mdData->databasePath(), mdData->appDir(), this);
    about.exec();
}

// ---- Program update ----

void TfrmMain::sBitBtn1Click()
{
    // The settings are read here; the window runs the update itself on a worker thread.
    const ProgramUpdater updater = mdData->updater();
    if (!TfrmUpdate::run(this, updater).installed())
        return;
    // The new instance opens the same database file: this one lets go of it first.
    m_closing = true;
    try {
        mdData->DB->disconnect();
    } catch (const DbError&) {
        // A connection that cannot be closed cleanly is dropped with the process.
    }
    updater.startNewInstance();
    // Ends the run without the closing steps: nothing of this run's state is stored.
    QCoreApplication::quit();
}
