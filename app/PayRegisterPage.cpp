/*
 * The payment register tab. A filter box of dates, surname, four lookups and a grouping choice is
 * read into a PayRegisterFilter. requery() then loads one of two views: the payment list, whose
 * footer sums come from the database one event-loop turn later, or a grouped table filled into an
 * in-memory table with a closing total row. The filter is restored from the data module's settings
 * and saved back, and the grid layout is loaded at the first show while connected. Commands work
 * on the list's current row by emitting signals. Database failures are caught by guarded and shown
 * in a box.
 */
#include "app/PayRegisterPage.h"

#include "app/AppIcons.h"
#include "app/FilterDateEdit.h"
#include "app/PayRegisterFooter.h"
#include "app/PayRegisterPrintModel.h"
#include "data/PayRegisterQuery.h"
#include "data/PaySummaryFold.h"
#include "data/TmdData.h"
#include "db/PaySummarySchema.h"
#include "grid/GridLayout.h"
#include "platform/core/DataSource.h"
#include "platform/core/Database.h"
#include "platform/core/Dataset.h"
#include "platform/core/DbError.h"
#include "platform/core/MemTable.h"
#include "platform/core/SqlStatement.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbCharsetValidator.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/MessageBoxes.h"
#include "print/ReportColumn.h"
#include "print/TDataPrint.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The date form used in the stored settings and in the report title.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// Stored instead of a course number when the course filter holds a null key, the no-course choice.
const QString kNoCourse = QStringLiteral("NULL");
// The stored period kind. "month" reopens on the month current at load time; "dates" rereads the
// stored ends.
const QString kMonth = QStringLiteral("month");
const QString kDates = QStringLiteral("dates");

// The sources lookup list. ORDER_TYPE 0 and 1 keep the two fixed rows first, and the table's rows
// follow them sorted by name. The union also drops duplicate rows.
const char* const kSourcesSql = R"SQL(select -1 as ID,
  '<Все источники>' as NAME_PAY_FROM,
  0 as ORDER_TYPE
from RDB$DATABASE

union

select 0, '<без источника>', 1
from RDB$DATABASE

union

select ID, NAME_PAY_FROM, 2
from TBL_PAYS_FROM

order by 3, 2)SQL";

// Makes a child widget and sets its object name in one step.
template <typename T> T* named(QWidget* parent, const char* name)
{
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

struct DesignColumn
{
    const char* field;
    const char* title;
    int width;
};

// Appends the columns in the given order, with UTF-8 titles and fixed widths.
void addDesignColumns(DataGrid* grid, std::initializer_list<DesignColumn> columns)
{
    for (const DesignColumn& c : columns) {
        GridColumn* col = grid->addColumn(QString::fromLatin1(c.field));
        col->setTitleCaption(QString::fromUtf8(c.title));
        col->setWidth(c.width);
    }
}

// The money columns as both grids title them.
const DesignColumn kMoneyColumns[] = {
    {"STUDY_PAY", "Оплата $|обучение", 80},
    {"LIVE_PAY", "Оплата $|проживание", 80},
    {"SUM_PAY", "Оплата $|всего", 80},
    {"STUDY_PAY_RUB", "Оплата руб.|обучение", 96},
    {"LIVE_PAY_RUB", "Оплата руб.|проживание", 96},
    {"SUM_PAY_RUB", "Оплата руб.|всего", 96},
};

void bindList(DbLookupCombo* box, DataSource* list, const char* key, const char* shown)
{
    box->setListSource(list);
    box->setKeyField(QString::fromLatin1(key));
    box->setListField(QString::fromLatin1(shown));
}

QString groupTitle(PayRegisterGrouping g)
{
    switch (g) {
    case PayRegisterGrouping::Month:
        return QStringLiteral("Месяц");
    case PayRegisterGrouping::Faculty:
        return QStringLiteral("Факультет");
    case PayRegisterGrouping::Source:
        return QStringLiteral("Источник");
    case PayRegisterGrouping::Country:
        return QStringLiteral("Страна");
    case PayRegisterGrouping::None:
        break;
    }
    return QString();
}

// Text that does not match kDateFormat gives an invalid date, and FilterDateEdit::setDate then
// leaves that box empty.
QDate storedDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), kDateFormat);
}

} // namespace

// Runs f and returns true when it completes. A DbError or std::exception is shown in an error box
// and gives false. Any other exception passes on to the caller.
template <typename F> bool PayRegisterPage::guarded(F&& f)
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

void PayRegisterPage::reportError(const DbError& error)
{
    MessageBoxes::error(this, error);
}

void PayRegisterPage::reportError(const QString& message)
{
    MessageBoxes::error(this, message);
}

PayRegisterPage::PayRegisterPage(TmdData* data, QWidget* parent) : QWidget(parent), mdData(data)
{
    setObjectName(QStringLiteral("tsPayRegister"));

    // The list reads its rows in blocks of 100, so a long period does not fetch every payment at
    // open.
    SQLPayRegister = new Dataset(this);
    SQLPayRegister->setObjectName(QStringLiteral("SQLPayRegister"));
    SQLPayRegister->setDatabase(mdData->DB);
    SQLPayRegister->setTransaction(mdData->Tr);
    SQLPayRegister->setFetchBlock(100);
    DataPayRegister = new DataSource(this);
    DataPayRegister->setObjectName(QStringLiteral("DataPayRegister"));
    DataPayRegister->setDataset(SQLPayRegister);

    SQLPayRegSources = new Dataset(this);
    SQLPayRegSources->setObjectName(QStringLiteral("SQLPayRegSources"));
    SQLPayRegSources->setDatabase(mdData->DB);
    SQLPayRegSources->setTransaction(mdData->Tr);
    SQLPayRegSources->setSelectSql(QString::fromUtf8(kSourcesSql));
    // The sources list is small and is read in full at open.
    SQLPayRegSources->setFetchAll(true);
    DataPayRegSources = new DataSource(this);
    DataPayRegSources->setObjectName(QStringLiteral("DataPayRegSources"));
    DataPayRegSources->setDataset(SQLPayRegSources);

    TblPayGroups = new MemTable(this);
    TblPayGroups->setObjectName(QStringLiteral("TblPayGroups"));
    TblPayGroups->addField(QStringLiteral("GROUP_NAME"), FieldType::String, 120);
    TblPayGroups->addField(QStringLiteral("PAY_COUNT"), FieldType::Integer);
    // One float field per money field, named as in the query results, so each group row copies its
    // values across by name.
    for (const QString& f : PayRegisterQuery::moneyFields())
        TblPayGroups->addField(f, FieldType::Float);

    // createActions must come first: the surname box connects to TimerPayFindName and the toolbar
    // takes the actions.
    createActions();
    // The layout is set before the builders because both add their widgets through layout().
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    buildFilterBox();
    buildGrids();
}

PayRegisterPage::~PayRegisterPage() = default;

void PayRegisterPage::setDataPrint(TDataPrint* module)
{
    m_print = module;
}

void PayRegisterPage::createActions()
{
    ActGoToStudent = new QAction(QStringLiteral("Перейти к студенту"), this);
    ActGoToStudent->setObjectName(QStringLiteral("ActGoToStudent"));
    ActGoToStudent->setIcon(AppIcons::image(AppIcons::Edit));
    connect(ActGoToStudent, &QAction::triggered, this, &PayRegisterPage::ActGoToStudentExecute);

    ActPayRegEdit = new QAction(QStringLiteral("Изменить оплату"), this);
    ActPayRegEdit->setObjectName(QStringLiteral("ActPayRegEdit"));
    connect(ActPayRegEdit, &QAction::triggered, this, &PayRegisterPage::ActPayRegEditExecute);

    ActPayRegPrint =
        new QAction(AppIcons::image(AppIcons::Print), QStringLiteral("Печать реестра"), this);
    ActPayRegPrint->setObjectName(QStringLiteral("ActPayRegPrint"));
    connect(ActPayRegPrint, &QAction::triggered, this, &PayRegisterPage::ActPayRegPrintExecute);

    TimerPayFindName = new QTimer(this);
    TimerPayFindName->setObjectName(QStringLiteral("TimerPayFindName"));
    // Single-shot and restarted by every keystroke in the surname box, so the list is read only
    // after typing pauses for half a second.
    TimerPayFindName->setInterval(500);
    TimerPayFindName->setSingleShot(true);
    connect(TimerPayFindName, &QTimer::timeout, this, &PayRegisterPage::findNameTimer);

    mnuPayRegisterConfig = new QMenu(this);
    mnuPayRegisterConfig->setObjectName(QStringLiteral("mnuPayRegisterConfig"));
}

void PayRegisterPage::buildFilterBox()
{
    auto* box = new QGroupBox(QStringLiteral("Фильтр"), this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(6);
    auto label = [&](const QString& text, int row, int column) {
        auto* l = new QLabel(text, box);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, row, column);
    };

    edtPayDateFrom = named<FilterDateEdit>(box, "edtPayDateFrom");
    edtPayDateTo = named<FilterDateEdit>(box, "edtPayDateTo");
    for (FilterDateEdit* d : {edtPayDateFrom, edtPayDateTo}) {
        d->setFixedWidth(100);
        // Every change of a date's text goes through dateChanged, which lets only complete dates
        // or emptied boxes requery.
        connect(d, &QLineEdit::textChanged, this, &PayRegisterPage::dateChanged);
    }
    auto* dates = new QHBoxLayout;
    dates->addWidget(edtPayDateFrom);
    dates->addWidget(new QLabel(QStringLiteral("по"), box));
    dates->addWidget(edtPayDateTo);
    dates->addStretch();
    label(QStringLiteral("Дата оплаты с"), 0, 0);
    g->addLayout(dates, 0, 1);

    edtPayFindName = named<QLineEdit>(box, "edtPayFindName");
    new DbCharsetValidator(edtPayFindName);
    edtPayFindName->setClearButtonEnabled(true);
    // The page watches the surname box's key presses to handle Enter and Escape itself.
    edtPayFindName->installEventFilter(this);
    connect(edtPayFindName, &QLineEdit::textChanged, TimerPayFindName, qOverload<>(&QTimer::start));
    label(QStringLiteral("Фамилия"), 1, 0);
    g->addWidget(edtPayFindName, 1, 1);

    edtPayFacultyFilter = named<DbLookupCombo>(box, "edtPayFacultyFilter");
    bindList(edtPayFacultyFilter, mdData->DataFilterFaculties, "ID", "NAME_FACULTY");
    edtPayCourseFilter = named<DbLookupCombo>(box, "edtPayCourseFilter");
    bindList(edtPayCourseFilter, mdData->DataFilterCourses, "ID_COURSE", "NUM_COURSE");
    edtPayCountryFilter = named<DbLookupCombo>(box, "edtPayCountryFilter");
    bindList(edtPayCountryFilter, mdData->DataFilterCountries, "ID", "NAME_COUNTRY");
    edtPayFromFilter = named<DbLookupCombo>(box, "edtPayFromFilter");
    bindList(edtPayFromFilter, DataPayRegSources, "ID", "NAME_PAY_FROM");
    label(QStringLiteral("Факультет"), 2, 0);
    g->addWidget(edtPayFacultyFilter, 2, 1);
    label(QStringLiteral("Курс"), 3, 0);
    g->addWidget(edtPayCourseFilter, 3, 1);
    label(QStringLiteral("Страна"), 0, 2);
    g->addWidget(edtPayCountryFilter, 0, 3);
    label(QStringLiteral("Источник"), 1, 2);
    g->addWidget(edtPayFromFilter, 1, 3);
    for (DbLookupCombo* c :
         {edtPayFacultyFilter, edtPayCourseFilter, edtPayCountryFilter, edtPayFromFilter}) {
        c->setMinimumWidth(220);
        // Each lookup change goes to filterChanged, which does nothing while loadFilter is setting
        // the boxes.
        connect(c, &DbLookupCombo::keyChanged, this, &PayRegisterPage::filterChanged);
    }

    cbPayGroup = named<QComboBox>(box, "cbPayGroup");
    cbPayGroup->addItem(QStringLiteral("Без группировки"), int(PayRegisterGrouping::None));
    cbPayGroup->addItem(QStringLiteral("По месяцам"), int(PayRegisterGrouping::Month));
    cbPayGroup->addItem(QStringLiteral("По факультетам"), int(PayRegisterGrouping::Faculty));
    cbPayGroup->addItem(QStringLiteral("По источникам"), int(PayRegisterGrouping::Source));
    cbPayGroup->addItem(QStringLiteral("По странам"), int(PayRegisterGrouping::Country));
    connect(cbPayGroup, &QComboBox::currentIndexChanged, this, &PayRegisterPage::filterChanged);
    label(QStringLiteral("Итоги"), 2, 2);
    g->addWidget(cbPayGroup, 2, 3);
    g->setColumnStretch(4, 1);

    setTabOrder(edtPayDateFrom, edtPayDateTo);
    setTabOrder(edtPayDateTo, edtPayFindName);
    setTabOrder(edtPayFindName, edtPayFacultyFilter);
    setTabOrder(edtPayFacultyFilter, edtPayCourseFilter);
    setTabOrder(edtPayCourseFilter, edtPayCountryFilter);
    setTabOrder(edtPayCountryFilter, edtPayFromFilter);
    setTabOrder(edtPayFromFilter, cbPayGroup);
    layout()->addWidget(box);
}

void PayRegisterPage::buildGrids()
{
    auto* bar = named<QToolBar>(this, "ToolBarPayRegister");
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(ActGoToStudent);
    bar->addSeparator();
    bar->addAction(ActPayRegPrint);
    layout()->addWidget(bar);

    pcPayRegister = named<QStackedWidget>(this, "pcPayRegister");

    // The list is page 0 of the stack and the group grid page 1; requery switches between them by
    // these indices.
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    DBGridPayRegister = named<DataGrid>(list, "DBGridPayRegister");
    DBGridPayRegister->setDataSource(DataPayRegister);
    DBGridPayRegister->setKeepSelectionVisible(true);
    addDesignColumns(DBGridPayRegister, {{"DATA_PAY", "Дата", 72},
                                         {"FAMILY_STUDENT", "Фамилия", 100},
                                         {"NAME_STUDENT", "Имя", 80},
                                         {"SEC_NAME_STUDENT", "Отчество", 100},
                                         {"NAME_FACULTY", "Факультет", 120},
                                         {"NUM_KURS", "Курс", 36}});
    // The exchange-rate column goes in just before the first rouble column.
    for (const DesignColumn& c : kMoneyColumns) {
        if (QLatin1String(c.field) == QLatin1String("STUDY_PAY_RUB"))
            addDesignColumns(DBGridPayRegister, {{"KURS_BY_DAY", "Курс|руб. за $", 60}});
        addDesignColumns(DBGridPayRegister, {c});
    }
    addDesignColumns(DBGridPayRegister, {{"NAME_PAY_FROM", "Источник", 120}});
    connect(DBGridPayRegister, &DataGrid::dblClick, this, &PayRegisterPage::ActPayRegEditExecute);
    connect(DBGridPayRegister, &DataGrid::failed, this,
            [this](const QString& m) { reportError(m); });
    // Enter and Return trigger the edit action only while focus is inside the grid.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        new QShortcut(key, DBGridPayRegister, ActPayRegEdit, &QAction::trigger,
                      Qt::WidgetWithChildrenShortcut);
    lv->addWidget(DBGridPayRegister, 1);
    PayRegisterTotals = new PayRegisterFooter(DBGridPayRegister, list);
    PayRegisterTotals->setObjectName(QStringLiteral("PayRegisterTotals"));
    lv->addWidget(PayRegisterTotals);
    pcPayRegister->addWidget(list);

    // Made without a parent; QStackedWidget::addWidget below reparents it.
    DBGridPayGroups = named<DataGrid>(nullptr, "DBGridPayGroups");
    DBGridPayGroups->setMemTable(TblPayGroups);
    addDesignColumns(DBGridPayGroups, {{"GROUP_NAME", "Группа", 200}, {"PAY_COUNT", "Оплат", 60}});
    for (const DesignColumn& c : kMoneyColumns)
        addDesignColumns(DBGridPayGroups, {c});
    // The last row is the total of the groups above it.
    DBGridPayGroups->setCellParamsHook([this](const GridColumn&, int row, GridCellParams& params) {
        // The last record, the total row that requeryGroups appends last, is drawn bold.
        if (row == TblPayGroups->recordCount() - 1)
            params.font.setBold(true);
    });
    pcPayRegister->addWidget(DBGridPayGroups);
    layout()->addWidget(pcPayRegister);
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(pcPayRegister, 1);
}

// ---- Filter ----

PayRegisterFilter PayRegisterPage::filter() const
{
    PayRegisterFilter f;
    f.dateFrom = edtPayDateFrom->date();
    f.dateTo = edtPayDateTo->date();
    // Faculty and country take the key's integer directly, so a null key reads as 0. Course keeps
    // null as nullopt, and a null source key becomes AllSources.
    f.faculty = edtPayFacultyFilter->key().toInt();
    f.country = edtPayCountryFilter->key().toInt();
    const QVariant course = edtPayCourseFilter->key();
    f.course = course.isNull() ? std::nullopt : std::optional<int>(course.toInt());
    f.source = edtPayFromFilter->key().isNull() ? PayRegisterFilter::AllSources
                                                : edtPayFromFilter->key().toInt();
    f.name = edtPayFindName->text();
    return f;
}

PayRegisterGrouping PayRegisterPage::grouping() const
{
    return PayRegisterGrouping(cbPayGroup->currentData().toInt());
}

void PayRegisterPage::loadFilter()
{
    // m_loading stops each setDate and setKey from requerying. One requery follows at the end,
    // even when the loading failed part way.
    m_loading = true;
    guarded([&] {
        mdData->SQLFilterFaculties->open();
        mdData->SQLFilterCourses->open();
        mdData->SQLFilterCountries->open();
        SQLPayRegSources->open();
        // The current month is the default. A stored "dates" period replaces both ends, and an
        // unreadable stored date leaves that end open.
        PayRegisterFilter f = PayRegisterFilter::monthOf(QDate::currentDate());
        if (mdData->setting(Settings::PayRegisterPeriod).trimmed() == kDates) {
            f.dateFrom = storedDate(mdData->setting(Settings::PayRegisterDateFrom));
            f.dateTo = storedDate(mdData->setting(Settings::PayRegisterDateTo));
        }
        edtPayDateFrom->setDate(f.dateFrom);
        edtPayDateTo->setDate(f.dateTo);
        // A stored key no longer in its list would list nothing: all then.
        auto readKey = [this](const Setting& setting, DbLookupCombo* box, int all) {
            box->setKey(mdData->intSetting(setting));
            // After setKey, a current index below 0 means the stored key is not in the list.
            if (box->currentIndex() < 0)
                box->setKey(all);
        };
        readKey(Settings::PayRegisterFaculty, edtPayFacultyFilter, PayRegisterFilter::AllFaculties);
        readKey(Settings::PayRegisterCountry, edtPayCountryFilter, PayRegisterFilter::AllCountries);
        readKey(Settings::PayRegisterSource, edtPayFromFilter, PayRegisterFilter::AllSources);
        // The no-course word restores the null key; any other text is read as a number.
        if (mdData->setting(Settings::PayRegisterCourse).trimmed() == kNoCourse)
            edtPayCourseFilter->setKey(QVariant());
        else
            readKey(Settings::PayRegisterCourse, edtPayCourseFilter, PayRegisterFilter::AllCourses);
    });
    m_loading = false;
    requery();
}

void PayRegisterPage::saveFilter()
{
    const PayRegisterFilter f = filter();
    const PayRegisterFilter month = PayRegisterFilter::monthOf(QDate::currentDate());
    // A period equal to the current month is stored as "month". Opened in a later month, it then
    // shows that later month instead of the saved dates.
    const bool thisMonth = f.dateFrom == month.dateFrom && f.dateTo == month.dateTo;
    auto dateText = [](const QDate& d) {
        return d.isValid() ? d.toString(kDateFormat) : QString();
    };
    mdData->saveSetting(Settings::PayRegisterPeriod, thisMonth ? kMonth : kDates);
    mdData->saveSetting(Settings::PayRegisterDateFrom, dateText(f.dateFrom));
    mdData->saveSetting(Settings::PayRegisterDateTo, dateText(f.dateTo));
    mdData->saveSetting(Settings::PayRegisterFaculty, QString::number(f.faculty));
    mdData->saveSetting(Settings::PayRegisterCountry, QString::number(f.country));
    mdData->saveSetting(Settings::PayRegisterCourse,
                        f.course ? QString::number(*f.course) : kNoCourse);
    mdData->saveSetting(Settings::PayRegisterSource, QString::number(f.source));
}

void PayRegisterPage::dateChanged()
{
    // A date being typed is no period yet; an empty box opens that end.
    for (FilterDateEdit* d : {edtPayDateFrom, edtPayDateTo}) {
        // A box with no digit counts as empty and opens that end. A half-typed "12.0" has digits
        // but no valid date, so the change is ignored.
        const bool empty = !d->text().contains(QRegularExpression(QStringLiteral("[0-9]")));
        if (!d->date().isValid() && !empty)
            return;
    }
    filterChanged();
}

void PayRegisterPage::filterChanged()
{
    if (!m_loading)
        requery();
}

void PayRegisterPage::findNameTimer()
{
    // Stopped so a timeout still pending after Enter or Escape does not read the list a second
    // time.
    TimerPayFindName->stop();
    requery();
}

bool PayRegisterPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPayFindName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findNameTimer();
            // Consumed so the key goes no further to the line edit.
            return true;
        }
        if (key == Qt::Key_Escape) {
            edtPayFindName->clear();
            findNameTimer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Reading ----

void PayRegisterPage::reload()
{
    requery();
}

void PayRegisterPage::requery()
{
    // Nothing is read while the database is not connected.
    if (!mdData->DB->connected())
        return;
    const bool grouped = grouping() != PayRegisterGrouping::None;
    pcPayRegister->setCurrentIndex(grouped ? 1 : 0);
    ActGoToStudent->setEnabled(!grouped);
    ActPayRegEdit->setEnabled(!grouped);
    guarded([&] {
        if (grouped) {
            // Closing the list makes currentPayment report no row and lets a pending totals read
            // skip.
            SQLPayRegister->close();
            requeryGroups();
        } else {
            requeryList();
            // The first screen shows before the sums, which read every payment of the filter.
            PayRegisterTotals->setValues({});
            if (!m_totalsPending) {
                m_totalsPending = true;
                // A zero-time single shot runs after control returns to the event loop, so the
                // first rows can show before the sums are read.
                QTimer::singleShot(0, this, [this] { guarded([&] { requeryPendingTotals(); }); });
            }
        }
    });
}

void PayRegisterPage::requeryList()
{
    const PayRegisterFilter f = filter();
    Dataset* ds = SQLPayRegister;
    // The payment that was current stays current when it is still listed among the rows read.
    const QVariant current =
        ds->isOpen() && ds->currentRow() >= 0 ? ds->value(QStringLiteral("ID")) : QVariant();
    ds->close();
    ds->setSelectSql(PayRegisterQuery::listSql(f));
    const QVariantHash params = PayRegisterQuery::params(f);
    for (auto it = params.begin(); it != params.end(); ++it)
        ds->setParam(it.key(), it.value());
    ds->open();
    // Looked for among the rows read only: a locate would read the whole period.
    const int id = ds->fieldIndex(QStringLiteral("ID"));
    // Only records already fetched are searched; with a block of 100, a payment further down loses
    // its place and the first row stays current.
    for (int r = 0; current.isValid() && r < ds->recordCount(); ++r) {
        if (ds->value(r, id) == current) {
            ds->setCurrentRow(r);
            break;
        }
    }
}

void PayRegisterPage::requeryTotals()
{
    const PayRegisterFilter f = filter();
    SqlStatement st;
    st.setDatabase(mdData->DB);
    st.setTransaction(mdData->Tr);
    // sumsSource may fold the summary rows before the sums are read.
    st.setSql(PayRegisterQuery::totalsSql(f, sumsSource(f)));
    const QVariantHash params = PayRegisterQuery::params(f);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.setParam(it.key(), it.value());
    QHash<QString, QVariant> values;
    st.execQuery();
    // When the query returns no row, the values stay empty and the footer shows nothing.
    if (!st.eof()) {
        for (const QString& field : PayRegisterQuery::moneyFields())
            values.insert(field, st.value(field));
        // The payment count is drawn as text under the surname column.
        values.insert(
            QStringLiteral("FAMILY_STUDENT"),
            QStringLiteral("Оплат: %1").arg(st.value(QStringLiteral("PAY_COUNT")).toLongLong()));
    }
    st.close();
    PayRegisterTotals->setValues(values);
}

void PayRegisterPage::requeryPendingTotals()
{
    if (!m_totalsPending)
        return;
    m_totalsPending = false;
    // Checked again because the grouping may have changed, or the list been closed, between
    // scheduling and running.
    if (grouping() == PayRegisterGrouping::None && SQLPayRegister->isOpen())
        requeryTotals();
}

void PayRegisterPage::requeryGroups()
{
    const PayRegisterFilter f = filter();
    const PayRegisterGrouping g = grouping();
    SqlStatement st;
    st.setDatabase(mdData->DB);
    st.setTransaction(mdData->Tr);
    const QVariantHash params = PayRegisterQuery::params(f);
    const PayRegisterQuery::SumsSource source = sumsSource(f);
    auto run = [&](const QString& sql) {
        st.close();
        st.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            st.setParam(it.key(), it.value());
        st.execQuery();
    };
    MemTable* t = TblPayGroups;
    // The grid is detached while the table is refilled. On a failure it is re-enabled and the
    // error rethrown for guarded to report.
    t->disableControls();
    t->clear();
    auto addRow = [&](const QString& name) {
        t->append();
        t->setValue(QStringLiteral("GROUP_NAME"), name);
        t->setValue(QStringLiteral("PAY_COUNT"), st.value(QStringLiteral("PAY_COUNT")));
        for (const QString& field : PayRegisterQuery::moneyFields())
            t->setValue(field, st.value(field));
        t->post();
    };
    try {
        // One row per group, labelled by groupLabel from the group's key and name.
        for (run(PayRegisterQuery::groupsSql(f, g, source)); !st.eof(); st.next())
            addRow(PayRegisterQuery::groupLabel(g, st.value(QStringLiteral("GROUP_KEY")),
                                                st.value(QStringLiteral("GROUP_NAME"))));
        // The totals row uses the same filter and source as the groups and is appended last, where
        // the bold hook expects it.
        run(PayRegisterQuery::totalsSql(f, source));
        if (!st.eof())
            addRow(QStringLiteral("Итого"));
        st.close();
    } catch (...) {
        t->enableControls();
        throw;
    }
    t->enableControls();
    // The first group becomes current, and the first column's title names the grouping.
    t->first();
    DBGridPayGroups->column(0)->setTitleCaption(groupTitle(g));
}

PayRegisterQuery::SumsSource PayRegisterPage::sumsSource(const PayRegisterFilter& filter)
{
    const auto source =
        PayRegisterQuery::sumsSource(filter, mdData->schemaVersion() >= PaySummarySchema::kVersion);
    // Every saved payment leaves a delta row; folding them a few times an hour keeps the
    // kept sums small whoever saved them.
    constexpr qint64 kFoldEveryMs = 5 * 60 * 1000;
    // The first use of the summary folds at once, and later uses fold again only once more than
    // five minutes have passed.
    if (source == PayRegisterQuery::SumsSource::Summary &&
        (!m_sinceFold.isValid() || m_sinceFold.elapsed() > kFoldEveryMs)) {
        PaySummaryFold::run(mdData->DB);
        m_sinceFold.start();
    }
    return source;
}

// ---- Commands ----

bool PayRegisterPage::currentPayment(int* studentId, int* payId) const
{
    Dataset* ds = SQLPayRegister;
    // There is no current payment when grouped, when the list is closed or when it has no current
    // row; the out-parameters are then left unset.
    if (grouping() != PayRegisterGrouping::None || !ds->isOpen() || ds->currentRow() < 0)
        return false;
    *studentId = ds->value(QStringLiteral("STUDENT_ID")).toInt();
    *payId = ds->value(QStringLiteral("ID")).toInt();
    return true;
}

void PayRegisterPage::ActGoToStudentExecute()
{
    int student = 0, pay = 0;
    if (currentPayment(&student, &pay))
        emit goToStudent(student);
}

void PayRegisterPage::ActPayRegEditExecute()
{
    int student = 0, pay = 0;
    if (currentPayment(&student, &pay))
        emit editPayment(student, pay);
}

QString PayRegisterPage::reportTitle() const
{
    const PayRegisterFilter f = filter();
    auto date = [](const QDate& d) { return d.toString(kDateFormat); };
    QString period;
    // Both ends give "с … по …", one end gives only that side, and no dates gives the all-time
    // wording.
    if (f.dateFrom.isValid() && f.dateTo.isValid())
        period = QStringLiteral("с %1 по %2").arg(date(f.dateFrom), date(f.dateTo));
    else if (f.dateFrom.isValid())
        period = QStringLiteral("с %1").arg(date(f.dateFrom));
    else if (f.dateTo.isValid())
        period = QStringLiteral("по %1").arg(date(f.dateTo));
    else
        period = QStringLiteral("за всё время");
    return QStringLiteral("Реестр оплат ") + period;
}

QString PayRegisterPage::reportFilterLine() const
{
    const PayRegisterFilter f = filter();
    QStringList parts;
    if (f.faculty != PayRegisterFilter::AllFaculties)
        parts << QStringLiteral("Факультет: ") + edtPayFacultyFilter->currentText();
    // nullopt differs from AllCourses, so the no-course choice is printed as its own wording.
    if (f.course != std::optional<int>(PayRegisterFilter::AllCourses))
        parts << QStringLiteral("курс: ") +
                     (f.course ? edtPayCourseFilter->currentText() : QStringLiteral("без курса"));
    if (f.country != PayRegisterFilter::AllCountries)
        parts << QStringLiteral("страна: ") + edtPayCountryFilter->currentText();
    if (f.source != PayRegisterFilter::AllSources)
        parts << QStringLiteral("источник: ") + edtPayFromFilter->currentText();
    if (!f.name.isEmpty())
        parts << QStringLiteral("фамилия содержит «%1»").arg(f.name);
    if (grouping() != PayRegisterGrouping::None)
        parts << QStringLiteral("итоги ") + cbPayGroup->currentText().toLower();
    QString line = parts.join(QStringLiteral("; "));
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line;
}

void PayRegisterPage::ActPayRegPrintExecute()
{
    if (!m_print)
        return;
    guarded([&] {
        // A totals read still pending is done now, so the printed totals match the footer.
        requeryPendingTotals();
        const bool grouped = grouping() != PayRegisterGrouping::None;
        DataGrid* grid = grouped ? DBGridPayGroups : DBGridPayRegister;
        const QList<ReportColumn> columns = ReportColumn::visibleColumns(grid->view());
        // The list's totals come from the database, as its footer shows them; the groups carry
        // their total row already.
        QStringList totals;
        if (!grouped) {
            for (int i = 0; i < grid->columnCount(); ++i)
                totals << PayRegisterTotals->text(grid->column(i)->fieldName());
        }
        PayRegisterPrintModel model(grid->view()->model(), totals);
        // The list ends with its own total row, which counts the payments.
        if (!m_print->prepareList(columns, &model, reportFilterLine(), reportTitle(), QString()))
            MessageBoxes::error(this, m_print->lastError());
        else
            emit printPrepared();
    });
}

// ---- Layout ----

void PayRegisterPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The layout is loaded once, at the first show while connected; later shows leave the grid as
    // it is.
    if (!m_layoutLoaded && mdData->DB->connected())
        loadLayout();
}

void PayRegisterPage::loadLayout()
{
    m_layoutLoaded = true;
    guarded([&] {
        const QString stored = mdData->LoadGridXML(this, DBGridPayRegister);
        GridLayout::setupFromStoredText(*DBGridPayRegister, mnuPayRegisterConfig, stored);
        // The starting layout is recorded only when one was stored, so an empty record means a
        // layout has to be written.
        if (!stored.isEmpty())
            m_layoutAtStart = GridLayout::toLines(*DBGridPayRegister);
    });
}

void PayRegisterPage::saveLayout()
{
    // A layout read and left as it was is not written back.
    const QStringList lines = GridLayout::toLines(*DBGridPayRegister);
    // The layout is written when nothing was stored before or when it differs from what was read.
    if (m_layoutAtStart.isEmpty() || lines != m_layoutAtStart)
        mdData->SaveGridXML(this, DBGridPayRegister, lines);
}
