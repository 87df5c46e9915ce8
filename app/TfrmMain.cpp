#include "app/TfrmMain.h"

#include "app/FilterDateEdit.h"

#include "data/TmdData.h"
#include "dialogs/TfrmEditPay.h"
#include "dialogs/TfrmStudentData.h"
#include "grid/GridLayout.h"
#include "grid/TfrmEditTableProperties.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbCalcEdit.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/ReportPreview.h"
#include "print/TDataPrint.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kFilter = QStringLiteral("FilterMain");
const QString kForm = QStringLiteral("FormParams");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kConfirm = QStringLiteral("Подтверждение");
// The course filter's empty row: students without a year of study.
const QString kNoCourse = QStringLiteral("NULL");

struct DesignColumn
{
    const char* field;
    const char* title;
    int width; // -1: the grid's default
};

void addDesignColumns(DataGrid* grid, std::initializer_list<DesignColumn> columns)
{
    for (const DesignColumn& c : columns) {
        GridColumn* col = grid->addColumn(QString::fromLatin1(c.field));
        col->setTitleCaption(QString::fromUtf8(c.title));
        if (c.width > 0)
            col->setWidth(c.width);
    }
}

int toInt(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

template <typename F> bool TfrmMain::guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (const DbError& e) {
        MessageBoxes::error(this, e.message());
    } catch (const std::exception& e) {
        MessageBoxes::error(this, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

TfrmMain::TfrmMain(const QString& appDir, const QString& compName, QWidget* parent)
    : QMainWindow(parent)
{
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

    CompName = (compName.isEmpty() ? QSysInfo::machineHostName() : compName).left(50);
    mdData = new TmdData(appDir, qApp);
    mdData->setCompName(CompName);
    bindEditors();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The data module belongs to the application; it outlives this window only in tests.
    delete mdData;
}

void TfrmMain::setStudentCard(TfrmStudentData* form)
{
    frmStudentData = form;
}
void TfrmMain::setPayDialog(TfrmEditPay* form)
{
    frmEditPay = form;
}
void TfrmMain::setTableProperties(TfrmEditTableProperties* form)
{
    frmEditTableProperties = form;
}

void TfrmMain::setDataPrint(TDataPrint* module)
{
    DataPrint = module;
    if (DataPrint)
        DataPrint->setPreview(frxPreview1);
}

void TfrmMain::bindEditors()
{
    edtFilterFaculties->setListSource(mdData->DataFilterFaculties);
    edtFilterFaculties->setKeyField(QStringLiteral("ID"));
    edtFilterFaculties->setListField(QStringLiteral("NAME_FACULTY"));
    edtFilterCourses->setListSource(mdData->DataFilterCourses);
    edtFilterCourses->setKeyField(QStringLiteral("ID_COURSE"));
    edtFilterCourses->setListField(QStringLiteral("NUM_COURSE"));
    edtFilterCountries->setListSource(mdData->DataFilterCountries);
    edtFilterCountries->setKeyField(QStringLiteral("ID"));
    edtFilterCountries->setListField(QStringLiteral("NAME_COUNTRY"));

    auto bindEdit = [this](const char* name, const char* field) {
        auto* e = findChild<DbEdit*>(QString::fromLatin1(name));
        e->setDataSource(mdData->DataStudents);
        e->setDataField(QString::fromLatin1(field));
    };
    bindEdit("edtFamilyStudent", "FAMILY_STUDENT");
    bindEdit("edtNameStudent", "NAME_STUDENT");
    bindEdit("edtSecNameStudent", "SEC_NAME_STUDENT");
    bindEdit("edtFioDogovor", "FIO_DOGOVOR");
    bindEdit("edtNumDogovor", "NUM_DOGOVOR");
    bindEdit("edtDataDogovor", "DATA_DOGOVOR");
    bindEdit("edtDogovorFrom", "DOGOVOR_FROM");
    bindEdit("edtDogovorTo", "DOGOVOR_TO");
    bindEdit("edtFullSumDogovor", "FULL_SUM_DOGOVOR");
    bindEdit("edtSumByYear", "SUM_BY_YEAR");

    auto bindLookup = [this](const char* name, DataSource* list, const char* key, const char* shown,
                             const char* field) {
        auto* c = findChild<DbLookupCombo*>(QString::fromLatin1(name));
        c->setListSource(list);
        c->setKeyField(QString::fromLatin1(key));
        c->setListField(QString::fromLatin1(shown));
        c->setDataSource(mdData->DataStudents);
        c->setDataField(QString::fromLatin1(field));
    };
    bindLookup("edtCountry", mdData->DataCountry, "ID", "NAME_COUNTRY", "COUNTRY_ID");
    bindLookup("edtFaculty", mdData->DataFaculty, "ID", "NAME_FACULTY", "FACULTY_ID");
    bindLookup("edtCourse", mdData->DataCourse, "ID_COURSE", "NUM_COURSE", "NUM_KURS");

    DBGridStudents->setDataSource(mdData->DataStudents);
    DBGridStudents->setKeepSelectionVisible(true);
    addDesignColumns(DBGridStudents, {{"FAMILY_STUDENT", "Фамилия", 78},
                                      {"NAME_STUDENT", "Имя", 77},
                                      {"SEC_NAME_STUDENT", "Отчество", 80},
                                      {"NAME_FACULTY", "Факультет", -1},
                                      {"NUM_KURS", "Курс", -1},
                                      {"NAME_COUNTRY", "Страна", -1}});
    DBGridEh1->setDataSource(mdData->DataPays);
    addDesignColumns(DBGridEh1, {{"DATA_PAY", "Дата", 72},
                                 {"STUDY_PAY", "Оплата|обучения", 67},
                                 {"LIVE_PAY", "Оплата|проживания", 70},
                                 {"SUM_PAY", "Оплата|общая", 68},
                                 {"NAME_PAY_FROM", "Источник", -1}});
    connect(DBGridStudents, &DataGrid::dblClick, this, &TfrmMain::DBGridStudentsDblClick);
    connect(DBGridEh1, &DataGrid::dblClick, this, &TfrmMain::DBGridEh1DblClick);
    for (DataGrid* g : {DBGridStudents, DBGridEh1})
        connect(g, &DataGrid::failed, this,
                [this](const QString& m) { MessageBoxes::error(this, m); });
    for (Dataset* ds : {mdData->SQLStudents, mdData->SQLPays})
        connect(ds, &Dataset::failed, this,
                [this](const QString& m) { MessageBoxes::error(this, m); });

    // A saved student that the list's own refresh does not find keeps the names of its keys.
    connect(mdData->SQLStudents, &Dataset::afterPost, this, [this] {
        Dataset* s = mdData->SQLStudents;
        if (s->lastRefreshFound())
            return;
        auto nameOf = [](Dataset* list, const QVariant& key, const char* field) {
            for (int r = 0; r < list->recordCount(); ++r) {
                if (!key.isNull() && list->value(r, list->fieldIndex("ID")) == key)
                    return list->value(r, list->fieldIndex(field));
            }
            return QVariant();
        };
        const int row = s->currentRow();
        s->setRowValue(row, "NAME_FACULTY",
                       nameOf(mdData->SQLFaculty, s->value("FACULTY_ID"), "NAME_FACULTY"));
        s->setRowValue(row, "NAME_COUNTRY",
                       nameOf(mdData->SQLCountry, s->value("COUNTRY_ID"), "NAME_COUNTRY"));
    });
}

// ---- Creation, show and close ----

void TfrmMain::FormCreate()
{
    guarded([&] {
        mdData->connectAndStart();
        mdData->openFilterLists();
        restoreFilter();
        RequeryStudents();
        m_connected = true;
    });
    if (!m_connected) {
        // Without the database there is nothing to work on: the error has been shown and the
        // window stays open, empty, until the user closes it.
        pcMain->widget(0)->setEnabled(false);
        for (QAction* a : {ActAddStudent, ActEditStudent, ActDelStudent, ActAddPay, ActEditPay,
                           ActDelPay, ActPrint})
            a->setEnabled(false);
        sBitBtn1->setEnabled(true);
        return;
    }
    if (!mdData->paramsProblems().isEmpty()) {
        MessageBoxes::information(this, QStringLiteral("Прием оплат"),
                                  QStringLiteral("Файл настроек sel_vora.prm повреждён; прочитано "
                                                 "то, что удалось.\n") +
                                      mdData->paramsProblems().first());
    }
}

void TfrmMain::restoreFilter()
{
    auto readDate = [this](const char* name, FilterDateEdit* box) {
        const QString today = QDate::currentDate().toString(kDateFormat);
        const QString text = mdData->GetParam(kFilter, QString::fromLatin1(name), today);
        QDate d = QDate::fromString(text.trimmed(), kDateFormat);
        // A value that does not parse falls back to today instead of stopping the start.
        if (!d.isValid())
            d = QDate::currentDate();
        // The zero date stands for an empty box.
        box->setDate(d == QDate(1899, 12, 30) ? QDate() : d);
    };
    readDate("DogDateFrom", dsDogovorFrom);
    readDate("DogDateTo", dsDogovorTo);
    edtFilterFaculties->setKey(toInt(mdData->GetParam(kFilter, "FilterFaculties", "0"), 0));
    const QString course = mdData->GetParam(kFilter, "FilterCourses", "-1");
    edtFilterCourses->setKey(course.trimmed() == kNoCourse ? QVariant()
                                                           : QVariant(toInt(course, -1)));
    edtFilterCountries->setKey(toInt(mdData->GetParam(kFilter, "FilterCountries", "0"), 0));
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
        GridLayout::setupFromStoredText(*DBGridStudents, mnuStudentListConfig,
                                        mdData->LoadGridXML(this, DBGridStudents));
    });
    if (ok)
        guarded([&] { restoreWindowState(); });
    m_trackPanelWidth = true;
}

void TfrmMain::restoreWindowState()
{
    setDataPanelWidth(toInt(mdData->GetParam(kForm, "DataPanelWidth", "320"), 320));
    const int page = toInt(mdData->GetParam(kForm, "SelectedPageData", "0"), 0);
    pcStudentData->setCurrentIndex(page > 0 && page < pcStudentData->count() ? page : 0);
    const QString student = mdData->GetParam(kForm, "SelectedStudent", "0");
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
    Dataset* s = mdData->SQLStudents;
    if (s->isEditing()) {
        try {
            s->post();
        } catch (const DbError&) {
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
        return guarded([&] { s->post(); });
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
        mdData->SaveGridXML(this, DBGridStudents, lines);
    });
    if (saved)
        guarded([&] { storeWindowState(); });
}

void TfrmMain::storeWindowState()
{
    auto dateText = [](FilterDateEdit* box) {
        const QDate d = box->date();
        return (d.isValid() ? d : QDate(1899, 12, 30)).toString(kDateFormat);
    };
    mdData->SaveParam(kFilter, "DogDateFrom", dateText(dsDogovorFrom));
    mdData->SaveParam(kFilter, "DogDateTo", dateText(dsDogovorTo));
    mdData->SaveParam(kFilter, "FilterFaculties", edtFilterFaculties->key().toString());
    const QVariant course = edtFilterCourses->key();
    mdData->SaveParam(kFilter, "FilterCourses", course.isNull() ? kNoCourse : course.toString());
    mdData->SaveParam(kFilter, "FilterCountries", edtFilterCountries->key().toString());
    Dataset* s = mdData->SQLStudents;
    mdData->SaveParam(kForm, "SelectedStudent",
                      s->isOpen() && s->recordCount() > 0 ? s->asString("ID")
                                                          : QStringLiteral("0"));
    mdData->SaveParam(kForm, "SelectedPageData", QString::number(pcStudentData->currentIndex()));
}

// ---- Data panel width ----

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sPanel2 && event->type() == QEvent::Resize) {
        sPanel2Resize();
    } else if (watched == edtFindName && event->type() == QEvent::KeyPress) {
        edtFindNameKeyPress(static_cast<QKeyEvent*>(event)->key());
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
        mdData->SaveParam(kForm, "DataPanelWidth", QString::number(width));
}

int TfrmMain::storedPanelWidth()
{
    int width = 320;
    guarded([&] { width = toInt(mdData->GetParam(kForm, "DataPanelWidth", "320"), 320); });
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
    Dataset* s = mdData->SQLStudents;
    // A change typed into the data panel is saved before the list is read again; when it
    // cannot be saved the list stays as it is and the error is shown.
    if (s->isEditing())
        s->post();
    s->close();
    s->setParam(QStringLiteral("FACULTY_ID"), edtFilterFaculties->key().toInt());
    s->setParam(QStringLiteral("COUNTRY_ID"), edtFilterCountries->key().toInt());
    const QVariant course = edtFilterCourses->key();
    s->setParam(QStringLiteral("ID_COURSE"), course.isNull() ? -1 : course.toInt());
    s->setConditionEnabled(QStringLiteral("NoCourse"), course.isNull());
    const QString name = edtFindName->text();
    s->setConditionEnabled(QStringLiteral("ByName"), !name.isEmpty());
    s->applyConditions();
    if (!name.isEmpty())
        s->setParam(QStringLiteral("FIND_NAME"), name);
    s->open();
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
    return guarded([&] { ds->post(); });
}

bool TfrmMain::hasCurrentStudent() const
{
    Dataset* s = mdData->SQLStudents;
    return s->isOpen() && s->currentRow() >= 0 && !s->value(QStringLiteral("ID")).isNull() &&
           s->state() != Dataset::State::Insert;
}

bool TfrmMain::editInDialog(Dataset* ds, QDialog* dialog, const std::function<void()>& start)
{
    if (!dialog || !postPending(ds))
        return false;
    if (!guarded(start))
        return false;
    if (dialog->exec() == QDialog::Accepted)
        return guarded([&] { ds->post(); });
    ds->cancel();
    return false;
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
    // A payment always belongs to a saved student.
    if (!hasCurrentStudent())
        return;
    Dataset* p = mdData->SQLPays;
    p->syncWithMaster();
    const int student = mdData->SQLStudents->asInteger(QStringLiteral("ID"));
    editInDialog(p, frmEditPay, [p, student] {
        p->append();
        p->setValue(QStringLiteral("STUDENT_ID"), student);
    });
}

void TfrmMain::ActEditPayExecute()
{
    if (!hasCurrentStudent())
        return;
    Dataset* p = mdData->SQLPays;
    p->syncWithMaster();
    const int student = mdData->SQLStudents->asInteger(QStringLiteral("ID"));
    editInDialog(p, frmEditPay, [p, student] {
        const bool adding = p->recordCount() == 0;
        p->edit();
        // Editing an empty list starts a new payment: it belongs to the current student.
        if (adding)
            p->setValue(QStringLiteral("STUDENT_ID"), student);
    });
}

void TfrmMain::ActDelPayExecute()
{
    Dataset* p = mdData->SQLPays;
    p->syncWithMaster();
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

void TfrmMain::ActPrintExecute()
{
    if (DataPrint) {
        guarded([&] {
            mdData->SQLStudents->fetchAll();
            if (!DataPrint->prepareList(DBGridStudents->view()))
                MessageBoxes::error(this, DataPrint->lastError());
        });
    }
    pcMain->setCurrentIndex(1);
}

// ---- Program update ----

void TfrmMain::sBitBtn1Click()
{
    bool updated = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        updated = mdData->UpdateProgram();
        QApplication::restoreOverrideCursor();
    }
    if (!updated)
        return;
    // The new instance opens the same database file: this one lets go of it first.
    m_closing = true;
    try {
        mdData->DB->disconnect();
    } catch (const DbError&) {
        // A connection that cannot be closed cleanly is dropped with the process.
    }
    mdData->startUpdatedProgram();
    // Ends the run without the closing steps: nothing of this run's state is stored.
    QCoreApplication::quit();
}
