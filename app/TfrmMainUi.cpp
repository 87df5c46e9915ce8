// Construction of the main window's controls.
#include "app/AppIcons.h"
#include "app/BalanceLabel.h"
#include "app/FilterDateEdit.h"
#include "app/TfrmMain.h"
#include "data/TmdData.h"
#include "platform/core/DataSource.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DbCalcEdit.h"
#include "platform/widgets/DbCharsetValidator.h"
#include "platform/widgets/DbDateEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbLookupCombo.h"
#include "platform/widgets/ReportPreview.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates a T under parent and gives it name as its object name. With a null parent, the widget
// goes to whatever layout, tab widget or splitter it is later added to.
template <typename T> T* named(QWidget* parent, const char* name)
{
    T* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Sized to its text first so that its width is known; the label then ends at x = right, 3 px below
// top. A 60 px caption with right 107 lands at x 47, which leaves 5 px before an editor at x 112.
QLabel* labelAt(QWidget* parent, const QString& text, int right, int top)
{
    auto* l = new QLabel(text, parent);
    l->adjustSize();
    l->move(right - l->width(), top + 3);
    return l;
}

// A flat 23 by 22 button at a fixed spot. With no focus policy, Tab skips it and a click leaves
// the keyboard focus where it was.
QToolButton* clearButton(QWidget* parent, const char* name, int left, int top)
{
    auto* b = named<QToolButton>(parent, name);
    b->setIcon(AppIcons::clearFilter());
    b->setAutoRaise(true);
    b->setGeometry(left, top, 23, 22);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A separator goes between neighbours but not before the first or after the last action, so three
// actions give A | B | C. Callers add later groups with their own addSeparator first.
QToolBar* commandBar(QWidget* parent, const char* name, const QList<QAction*>& actions)
{
    auto* bar = named<QToolBar>(parent, name);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int i = 0; i < actions.size(); ++i) {
        if (i > 0)
            bar->addSeparator();
        bar->addAction(actions[i]);
    }
    return bar;
}

// A data-aware editor of the current student's field, with its caption on its left.
template <typename T>
T* studentEditor(QWidget* page, const char* name, DataSource* students, const char* field,
                 const QString& caption)
{
    // Binds the editor to one column of the current row of students. The caption is handed to the
    // editor itself, so no separate QLabel is made for it.
    T* e = named<T>(page, name);
    e->setDataSource(students);
    e->setDataField(QString::fromLatin1(field));
    e->setLabelText(caption);
    return e;
}

// A lookup box showing shown of list's rows and storing their key.
void bindList(DbLookupCombo* box, DataSource* list, const char* key, const char* shown)
{
    box->setListSource(list);
    box->setKeyField(QString::fromLatin1(key));
    box->setListField(QString::fromLatin1(shown));
}

// One grid column as the tables below write it: a field name in Latin-1, a caption in UTF-8 and a
// width.
struct DesignColumn
{
    const char* field;
    const char* title;
    int width; // -1: the grid's default
};

// Columns are added in the order given. Only a positive width is applied, so -1 (or 0) leaves the
// grid's own width.
void addDesignColumns(DataGrid* grid, std::initializer_list<DesignColumn> columns)
{
    for (const DesignColumn& c : columns) {
        GridColumn* col = grid->addColumn(QString::fromLatin1(c.field));
        col->setTitleCaption(QString::fromUtf8(c.title));
        if (c.width > 0)
            col->setWidth(c.width);
    }
}

// A page of labelled editors stacked top to bottom; labels sit to the left of each editor.
QVBoxLayout* editorColumn(QWidget* page)
{
    // The 118 px left margin is the strip kept for the editors' captions, and the editors sit 8 px
    // apart. Callers add a stretch last so that the editors stay at the top.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(118, 12, 10, 10);
    column->setSpacing(8);
    return column;
}

// The list's commands from the keyboard while the list has the focus: Insert adds, F2 or Enter
// edits, Delete deletes (after its question). Ctrl+Delete stays the grid's own.
void bindCommandKeys(DataGrid* grid, QAction* add, QAction* edit, QAction* remove)
{
    // Return and Enter both edit, Enter being the keypad key. Each shortcut belongs to the grid
    // and, in the widget-with-children context, fires only while the grid or a child of it has the
    // focus. So the same keys on the student and payment grids reach their own actions.
    const struct
    {
        QKeySequence key;
        QAction* action;
    } keys[] = {{QKeySequence(Qt::Key_Insert), add},
                {QKeySequence(Qt::Key_F2), edit},
                {QKeySequence(Qt::Key_Return), edit},
                {QKeySequence(Qt::Key_Enter), edit},
                {QKeySequence(Qt::Key_Delete), remove}};
    for (const auto& k : keys)
        new QShortcut(k.key, grid, k.action, &QAction::trigger, Qt::WidgetWithChildrenShortcut);
}

} // namespace

// Must run before the build methods, because commandBar and bindCommandKeys take the Act* members
// and those stay unset until this method fills them. Each action is made from one table row, with
// the window as its parent.
void TfrmMain::createActions()
{
    // slot points at the member that receives the new action, so one loop both creates and stores
    // every action. category ends up as a dynamic property on the action.
    struct ActionDef
    {
        QAction** slot;
        const char* name;
        const char* category;
        QString caption;
        AppIcons::Image image;
        // Some captions are the commands' internal names; the buttons then say in words what
        // they do instead of showing the caption as their tool tip.
        QString hint = {};
    };
    const ActionDef actionDefs[] = {
        {&ActAddStudent, "ActAddStudent", "Студенты", QStringLiteral("Добавить студента"),
         AppIcons::Add},
        {&ActEditStudent, "ActEditStudent", "Студенты", QStringLiteral("ActEditStudent"),
         AppIcons::Edit, QStringLiteral("Изменить данные студента")},
        {&ActDelStudent, "ActDelStudent", "Студенты", QStringLiteral("ActDelStudent"),
         AppIcons::Delete, QStringLiteral("Удалить студента")},
        {&ActAddPay, "ActAddPay", "Оплаты", QStringLiteral("ActAddPay"), AppIcons::Add,
         QStringLiteral("Добавить оплату")},
        {&ActEditPay, "ActEditPay", "Оплаты", QStringLiteral("ActEditPay"), AppIcons::Edit,
         QStringLiteral("Изменить оплату")},
        {&ActDelPay, "ActDelPay", "Оплаты", QStringLiteral("ActDelPay"), AppIcons::Delete,
         QStringLiteral("Удалить оплату")},
        {&ActPrint, "ActPrint", "Студенты", QStringLiteral("Печать списка"), AppIcons::Print},
        {&ActPrintReceipt, "ActPrintReceipt", "Оплаты", QStringLiteral("Квитанция"),
         AppIcons::Print, QStringLiteral("Квитанция об оплате: печать или PDF")},
        {&ActDebtors, "ActDebtors", "Оплаты", QStringLiteral("Должники"), AppIcons::Print,
         QStringLiteral("Студенты с долгом по оплате обучения на дату")},
        {&ActHistory, "ActHistory", "Студенты", QStringLiteral("История изменений"), AppIcons::Edit,
         QStringLiteral("Кто и когда менял данные студента и его оплаты")},
    };
    for (const ActionDef& s : actionDefs) {
        auto* a = new QAction(AppIcons::image(s.image), s.caption, this);
        a->setObjectName(QString::fromLatin1(s.name));
        a->setProperty("category", QString::fromUtf8(s.category));
        // An empty hint shows the caption.
        a->setToolTip(s.hint);
        *s.slot = a;
    }
    // Connected only after the loop, since the members hold nothing until their row has been
    // processed.
    connect(ActAddStudent, &QAction::triggered, this, &TfrmMain::ActAddStudentExecute);
    connect(ActEditStudent, &QAction::triggered, this, &TfrmMain::ActEditStudentExecute);
    connect(ActDelStudent, &QAction::triggered, this, &TfrmMain::ActDelStudentExecute);
    connect(ActAddPay, &QAction::triggered, this, &TfrmMain::ActAddPayExecute);
    connect(ActEditPay, &QAction::triggered, this, &TfrmMain::ActEditPayExecute);
    connect(ActDelPay, &QAction::triggered, this, &TfrmMain::ActDelPayExecute);
    connect(ActPrint, &QAction::triggered, this, &TfrmMain::ActPrintExecute);
    connect(ActPrintReceipt, &QAction::triggered, this, &TfrmMain::ActPrintReceiptExecute);
    connect(ActDebtors, &QAction::triggered, this, &TfrmMain::ActDebtorsExecute);
    connect(ActHistory, &QAction::triggered, this, &TfrmMain::ActHistoryExecute);
    // Not a command of the list's image set: the style's own picture for details.
    ActHistory->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));

    // Created stopped and repeating, not single-shot; once started, it calls TimerFindNameTimer
    // every 500 ms.
    TimerFindName = new QTimer(this);
    TimerFindName->setObjectName(QStringLiteral("TimerFindName"));
    TimerFindName->setInterval(500);
    connect(TimerFindName, &QTimer::timeout, this, &TfrmMain::TimerFindNameTimer);

    // Created with no entries and attached to no button in this method.
    mnuStudentListConfig = new QMenu(this);
    mnuStudentListConfig->setObjectName(QStringLiteral("mnuStudentListConfig"));
}

// Places the filter editors at fixed coordinates inside a box of fixed height 129, so nothing here
// resizes with the window. The box has no parent when returned, and the caller's layout takes it.
// The combo lists come from mdData, which must already exist.
QGroupBox* TfrmMain::buildFilterBox()
{
    auto* box = new QGroupBox(QStringLiteral("Фильтр"));
    box->setFixedHeight(129);

    dsDogovorFrom = named<FilterDateEdit>(box, "dsDogovorFrom");
    // Each row's y is written as a base plus a shift (16 + 8 here). The caption uses the same y,
    // and labelAt moves it 3 px lower.
    dsDogovorFrom->setGeometry(112, 16 + 8, 100, 21);
    labelAt(box, QStringLiteral("Договор с"), 107, 16 + 8);
    dsDogovorTo = named<FilterDateEdit>(box, "dsDogovorTo");
    dsDogovorTo->setGeometry(240, 16 + 8, 100, 21);
    labelAt(box, QStringLiteral("по"), 235, 16 + 8);

    edtFindName = named<QLineEdit>(box, "edtFindName");
    // The name editor spans 112 to 340, the same width as the two date editors (112 to 212 and 240
    // to 340) with the gap between them.
    edtFindName->setGeometry(112, 43 + 8, 228, 21);
    // A name the database cannot hold would never match.
    new DbCharsetValidator(edtFindName);
    // The trailing clear action goes to edtFindNameButtonClick and each text change to
    // edtFindNameChange; the window also filters the editor's events.
    QAction* clear = edtFindName->addAction(AppIcons::clearFilter(), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("edtFindNameButton"));
    connect(clear, &QAction::triggered, this, &TfrmMain::edtFindNameButtonClick);
    connect(edtFindName, &QLineEdit::textChanged, this, &TfrmMain::edtFindNameChange);
    edtFindName->installEventFilter(this);
    labelAt(box, QStringLiteral("По имени"), 107, 43 + 8);

    // Each filter combo reads its own mdData filter list, separate from the lists behind the data
    // panel's editors.
    edtFilterFaculties = named<DbLookupCombo>(box, "edtFilterFaculties");
    bindList(edtFilterFaculties, mdData->DataFilterFaculties, "ID", "NAME_FACULTY");
    edtFilterFaculties->setGeometry(112, 70 + 8, 228, 21);
    labelAt(box, QStringLiteral("По факультету"), 107, 70 + 8);
    edtFilterCourses = named<DbLookupCombo>(box, "edtFilterCourses");
    bindList(edtFilterCourses, mdData->DataFilterCourses, "ID_COURSE", "NUM_COURSE");
    edtFilterCourses->setGeometry(112, 98 + 6, 228, 21);
    labelAt(box, QStringLiteral("По курсу"), 107, 98 + 6);
    edtFilterCountries = named<DbLookupCombo>(box, "edtFilterCountries");
    bindList(edtFilterCountries, mdData->DataFilterCountries, "ID", "NAME_COUNTRY");
    edtFilterCountries->setGeometry(450, 70 + 8, 228, 21);
    labelAt(box, QStringLiteral("По стране"), 445, 70 + 8);

    // The names do not follow the positions. sSpeedButton2 sits by the faculty combo (y 77),
    // sSpeedButton1 by the course combo (y 103) and sSpeedButton3 by the country combo. Each x is
    // the combo's right edge plus 2: 112 + 228 + 2 = 342 and 450 + 228 + 2 = 680.
    sSpeedButton2 = clearButton(box, "sSpeedButton2", 342, 70 + 7);
    sSpeedButton1 = clearButton(box, "sSpeedButton1", 342, 98 + 5);
    sSpeedButton3 = clearButton(box, "sSpeedButton3", 680, 70 + 7);
    connect(sSpeedButton1, &QToolButton::clicked, this, &TfrmMain::sSpeedButton1Click);
    connect(sSpeedButton2, &QToolButton::clicked, this, &TfrmMain::sSpeedButton2Click);
    connect(sSpeedButton3, &QToolButton::clicked, this, &TfrmMain::sSpeedButton3Click);
    // All three combos send the closing of their list to the one handler named after the faculty
    // combo.
    for (DbLookupCombo* c : {edtFilterFaculties, edtFilterCourses, edtFilterCountries})
        connect(c, &DbLookupCombo::closeUp, this, &TfrmMain::edtFilterFacultiesCloseUp);

    // Tab runs through the two dates, the name, then the three combos; the clear buttons take no
    // focus.
    setTabOrder(dsDogovorFrom, dsDogovorTo);
    setTabOrder(dsDogovorTo, edtFindName);
    setTabOrder(edtFindName, edtFilterFaculties);
    setTabOrder(edtFilterFaculties, edtFilterCourses);
    setTabOrder(edtFilterCourses, edtFilterCountries);
    return box;
}

// Builds the right-hand panel: a toggle button above a tab widget with the main, payment and
// contract pages, all bound to mdData. It sets sPanel2 and the members it creates, and returns
// sPanel2 without a parent for the caller's splitter to take.
QWidget* TfrmMain::buildDataPanel()
{
    sPanel2 = new QWidget;
    sPanel2->setObjectName(QStringLiteral("sPanel2"));
    sPanel2->installEventFilter(this);
    auto* v = new QVBoxLayout(sPanel2);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    // Checkable, so it keeps a pressed state between clicks. A minimum width of 0 lets the panel
    // shrink below the width of the button's text.
    sbVisiblePays = named<QPushButton>(sPanel2, "sbVisiblePays");
    sbVisiblePays->setCheckable(true);
    sbVisiblePays->setFixedHeight(32);
    sbVisiblePays->setText(QStringLiteral("Скрыть панель данных"));
    sbVisiblePays->setIcon(AppIcons::collapsePanel());
    sbVisiblePays->setMinimumWidth(0);
    connect(sbVisiblePays, &QPushButton::clicked, this, &TfrmMain::sbVisiblePaysClick);
    v->addWidget(sbVisiblePays);

    pcStudentData = named<QTabWidget>(sPanel2, "pcStudentData");
    // The tab widget takes all the spare height (stretch 1).
    v->addWidget(pcStudentData, 1);
    // Keeps the toggle button on top while the pages are hidden.
    v->addStretch(0);

    // Page "Основное".
    DataSource* students = mdData->DataStudents;
    // The pages start without a parent; addTab reparents each one to the tab widget.
    auto* main = named<QWidget>(nullptr, "tsStudentData");
    QVBoxLayout* mainColumn = editorColumn(main);
    auto* family = studentEditor<DbEdit>(main, "edtFamilyStudent", students, "FAMILY_STUDENT",
                                         QStringLiteral("Фамилия"));
    auto* name = studentEditor<DbEdit>(main, "edtNameStudent", students, "NAME_STUDENT",
                                       QStringLiteral("Имя"));
    auto* secName = studentEditor<DbEdit>(main, "edtSecNameStudent", students, "SEC_NAME_STUDENT",
                                          QStringLiteral("Отчество"));
    auto* country = studentEditor<DbLookupCombo>(main, "edtCountry", students, "COUNTRY_ID",
                                                 QStringLiteral("Страна"));
    // Country, faculty and course each store a key (ID or ID_COURSE) in the student row and show a
    // name or number from their own list.
    bindList(country, mdData->DataCountry, "ID", "NAME_COUNTRY");
    auto* faculty = studentEditor<DbLookupCombo>(main, "edtFaculty", students, "FACULTY_ID",
                                                 QStringLiteral("Факультет"));
    bindList(faculty, mdData->DataFaculty, "ID", "NAME_FACULTY");
    auto* course = studentEditor<DbLookupCombo>(main, "edtCourse", students, "NUM_KURS",
                                                QStringLiteral("Курс"));
    bindList(course, mdData->DataCourse, "ID_COURSE", "NUM_COURSE");
    // The order added here is the top-to-bottom order on the page.
    for (QWidget* w :
         std::initializer_list<QWidget*>{family, name, secName, country, faculty, course})
        mainColumn->addWidget(w);
    mainColumn->addStretch();
    setTabOrder(family, name);
    setTabOrder(name, secName);
    setTabOrder(secName, faculty);
    setTabOrder(faculty, country);
    setTabOrder(country, course);
    pcStudentData->addTab(main, QStringLiteral("Основное"));

    // Page "Оплаты".
    auto* pays = named<QWidget>(nullptr, "tsPagePay");
    auto* payColumn = new QVBoxLayout(pays);
    payColumn->setContentsMargins(2, 2, 2, 2);
    // commandBar separates add, edit and delete; the receipt action follows after one more
    // separator.
    ToolBar2 = commandBar(pays, "ToolBar2", {ActAddPay, ActEditPay, ActDelPay});
    ToolBar2->addSeparator();
    ToolBar2->addAction(ActPrintReceipt);
    payColumn->addWidget(ToolBar2);
    // Lists DataPays. A double-click goes to DBGridEh1DblClick, and the command keys go to the
    // three pay actions.
    DBGridEh1 = named<DataGrid>(pays, "DBGridEh1");
    DBGridEh1->setDataSource(mdData->DataPays);
    // Fixed widths for the date and the three sums; the source column keeps the grid's default.
    addDesignColumns(DBGridEh1, {{"DATA_PAY", "Дата", 72},
                                 {"STUDY_PAY", "Оплата|обучения", 67},
                                 {"LIVE_PAY", "Оплата|проживания", 70},
                                 {"SUM_PAY", "Оплата|общая", 68},
                                 {"NAME_PAY_FROM", "Источник", -1}});
    connect(DBGridEh1, &DataGrid::dblClick, this, &TfrmMain::DBGridEh1DblClick);
    bindCommandKeys(DBGridEh1, ActAddPay, ActEditPay, ActDelPay);
    // Stretch 1 gives the grid the spare height, which leaves the balance label at its own height
    // below it.
    payColumn->addWidget(DBGridEh1, 1);
    lblBalance = new BalanceLabel(pays);
    // The panel is narrow: the line wraps rather than losing its end.
    lblBalance->setWordWrap(true);
    payColumn->addWidget(lblBalance);
    pcStudentData->addTab(pays, QStringLiteral("Оплаты"));

    // Page "Данные договора".
    auto* contract = named<QWidget>(nullptr, "tsPageDogovor");
    // Laid out like the main page. The two 6 px gaps set apart the contract group, the validity
    // period and the sums.
    QVBoxLayout* contractColumn = editorColumn(contract);
    auto* fio = studentEditor<DbEdit>(contract, "edtFioDogovor", students, "FIO_DOGOVOR",
                                      QStringLiteral("Договор на"));
    auto* number = studentEditor<DbEdit>(contract, "edtNumDogovor", students, "NUM_DOGOVOR",
                                         QStringLiteral("Номер договора"));
    auto* date = studentEditor<DbDateEdit>(contract, "edtDataDogovor", students, "DATA_DOGOVOR",
                                           QStringLiteral("Дата договора"));
    // A centred heading over the two dates. Being a plain label with no caption of its own, it
    // spans the column.
    auto* period = new QLabel(QStringLiteral("Срок действия договора"), contract);
    period->setAlignment(Qt::AlignCenter);
    auto* from = studentEditor<DbDateEdit>(contract, "edtDogovorFrom", students, "DOGOVOR_FROM",
                                           QStringLiteral("с"));
    auto* to = studentEditor<DbDateEdit>(contract, "edtDogovorTo", students, "DOGOVOR_TO",
                                         QStringLiteral("по"));
    // The two sums use the calculating editor, and both write to the student row like the others.
    auto* full = studentEditor<DbCalcEdit>(contract, "edtFullSumDogovor", students,
                                           "FULL_SUM_DOGOVOR", QStringLiteral("Полная сумма"));
    auto* perYear = studentEditor<DbCalcEdit>(contract, "edtSumByYear", students, "SUM_BY_YEAR",
                                              QStringLiteral("Сумма за год"));
    contractColumn->addWidget(fio);
    contractColumn->addWidget(number);
    contractColumn->addWidget(date);
    contractColumn->addSpacing(6);
    contractColumn->addWidget(period);
    contractColumn->addWidget(from);
    contractColumn->addWidget(to);
    contractColumn->addSpacing(6);
    contractColumn->addWidget(full);
    contractColumn->addWidget(perYear);
    contractColumn->addStretch();
    pcStudentData->addTab(contract, QStringLiteral("Данные договора"));
    return sPanel2;
}

// Stacks the filter box above a horizontal splitter. The splitter holds the student list with its
// toolbar on the left and the data panel on the right.
void TfrmMain::buildStudentsPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(buildFilterBox());

    studentSplitter = new QSplitter(Qt::Horizontal, page);
    studentSplitter->setObjectName(QStringLiteral("sSplitter1"));
    // Neither side can be dragged to zero width, so the data panel cannot be lost behind the
    // splitter handle.
    studentSplitter->setChildrenCollapsible(false);

    auto* studentArea = new QWidget;
    auto* sv = new QVBoxLayout(studentArea);
    sv->setContentsMargins(0, 0, 0, 0);
    // Student commands and Print form one group; history stands apart after a separator.
    ToolBar1 = commandBar(studentArea, "ToolBar1",
                          {ActAddStudent, ActEditStudent, ActDelStudent, ActPrint});
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActHistory);
    sv->addWidget(ToolBar1);
    auto* studentsBox = new QGroupBox(QStringLiteral("Студенты"), studentArea);
    auto* gv = new QVBoxLayout(studentsBox);
    gv->setContentsMargins(2, 2, 2, 2);
    // The grid and the main page's editors share DataStudents, so both show the same current row.
    DBGridStudents = named<DataGrid>(studentsBox, "DBGridStudents");
    DBGridStudents->setDataSource(mdData->DataStudents);
    DBGridStudents->setKeepSelectionVisible(true);
    // The name columns get fixed widths; faculty, course and country keep the default.
    addDesignColumns(DBGridStudents, {{"FAMILY_STUDENT", "Фамилия", 78},
                                      {"NAME_STUDENT", "Имя", 77},
                                      {"SEC_NAME_STUDENT", "Отчество", 80},
                                      {"NAME_FACULTY", "Факультет", -1},
                                      {"NUM_KURS", "Курс", -1},
                                      {"NAME_COUNTRY", "Страна", -1}});
    connect(DBGridStudents, &DataGrid::dblClick, this, &TfrmMain::DBGridStudentsDblClick);
    bindCommandKeys(DBGridStudents, ActAddStudent, ActEditStudent, ActDelStudent);
    gv->addWidget(DBGridStudents);
    sv->addWidget(studentsBox, 1);

    studentSplitter->addWidget(studentArea);
    // buildDataPanel must run before the following lines, which use the sPanel2 it sets.
    studentSplitter->addWidget(buildDataPanel());
    // Stretch 1 against 0: when the window widens, the student list takes the extra width and the
    // panel keeps its size.
    studentSplitter->setStretchFactor(0, 1);
    studentSplitter->setStretchFactor(1, 0);
    // Applied after the panel is built. With non-collapsible children, the splitter stops the
    // panel at 30 px.
    sPanel2->setMinimumWidth(30);
    v->addWidget(studentSplitter, 1);
}

// A report list of fixed width 273 beside a report preview, both starting 41 px below the top of
// the page.
void TfrmMain::buildReportsPage(QWidget* page)
{
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, page);
    auto* left = new QWidget;
    left->setFixedWidth(273);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 41, 0, 0);
    sListBox1 = named<QListWidget>(left, "sListBox1");
    // The size is set in pixels (19), so it does not follow a point-size scale; each item below is
    // 23 px high.
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPixelSize(19);
    sListBox1->setFont(listFont);
    // Three rows: a heading, an empty spacer row and a notice.
    for (const QString& item :
         {QStringLiteral("Список отчетов..."), QString(), QStringLiteral("В разработке")}) {
        auto* it = new QListWidgetItem(item, sListBox1);
        it->setSizeHint(QSize(0, 23));
    }
    lv->addWidget(sListBox1);
    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 41, 0, 0);
    frxPreview1 = named<ReportPreview>(right, "frxPreview1");
    rv->addWidget(frxPreview1);
    split->addWidget(left);
    split->addWidget(right);
    // Only the preview (index 1) grows with the page; the list's width is fixed in any case.
    split->setStretchFactor(1, 1);
    h->addWidget(split);
}

// Fixed-position buttons on the settings page: the update button at y 24, then five more from a
// table below it.
void TfrmMain::buildConfigPage(QWidget* page)
{
    sBitBtn1 = named<QPushButton>(page, "sBitBtn1");
    sBitBtn1->setText(QStringLiteral("Обновить программу"));
    sBitBtn1->setGeometry(24, 24, 241, 25);
    connect(sBitBtn1, &QPushButton::clicked, this, &TfrmMain::sBitBtn1Click);

    // Below the update button, in its size and spacing.
    const struct
    {
        // click is a pointer to a TfrmMain member function, so one connect in the loop binds each
        // button to its own slot.
        QPushButton** slot;
        const char* name;
        QString caption;
        void (TfrmMain::*click)();
    } buttons[] = {
        {&btnReferences, "btnReferences", QStringLiteral("Справочники"),
         &TfrmMain::btnReferencesClick},
        {&btnBackup, "btnBackup", QStringLiteral("Резервная копия"), &TfrmMain::btnBackupClick},
        {&btnUsers, "btnUsers", QStringLiteral("Пользователи"), &TfrmMain::btnUsersClick},
        {&btnAuditLog, "btnAuditLog", QStringLiteral("Журнал изменений"),
         &TfrmMain::btnAuditLogClick},
        {&btnAbout, "btnAbout", QStringLiteral("О программе"), &TfrmMain::btnAboutClick},
    };
    // y rises by 36 before each button, so the five land at y 60, 96, 132, 168 and 204. At 25 px
    // high, that leaves 11 px between them.
    int y = 24;
    for (const auto& b : buttons) {
        y += 36;
        *b.slot = named<QPushButton>(page, b.name);
        (*b.slot)->setText(b.caption);
        (*b.slot)->setGeometry(24, y, 241, 25);
        connect(*b.slot, &QPushButton::clicked, this, b.click);
    }
}
