#include "grid/TfrmEditTableProperties.h"

#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlTextWriter.h"
#include "grid/ColorBox.h"
#include "grid/FontSizeSpinBox.h"
#include "grid/GridLayoutNames.h"
#include "grid/GridLayoutReader.h"
#include "grid/GridLayoutWriter.h"
#include "grid/TfrmListActions.h"
#include "grid/Utils.h"
#include "platform/core/DbError.h"
#include "platform/core/MemTable.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"
#include "platform/widgets/GridDataLink.h"
#include "platform/widgets/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GridLayoutNames;

namespace {

const QString kTitleFontName = QStringLiteral("Шрифт|Наименование");
const QString kTitleFontColor = QStringLiteral("Шрифт|Цвет");
const QString kTitleFontSize = QStringLiteral("Шрифт|Размер");
const QString kSetupItem = QStringLiteral("Настройка таблицы");
const QString kAutoFitItem = QStringLiteral("Автоподбор ширины колонок");
const QString kDoubleHeightItem = QStringLiteral("Двойная высота строк");

// Menu entries show their caption as it is; "&" would otherwise mark an accelerator.
QAction* makeItem(QMenu* menu, const QString& caption)
{
    auto* item = new QAction(menu);
    item->setText(QString(caption).replace(u'&', QStringLiteral("&&")));
    item->setData(caption);
    menu->addAction(item);
    return item;
}

QString itemCaption(const QAction* item)
{
    return item->data().toString();
}

QString boolText(const QVariant& v)
{
    return flag(v.toBool());
}

template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TfrmEditTableProperties::TfrmEditTableProperties(QWidget* parent)
    : QDialog(parent), cbDoubleHeight(named(new QCheckBox(this), "cbDoubleHeight")),
      edtFontSize(named(new FontSizeSpinBox(this), "edtFontSize")),
      edtFontName(named(new QComboBox(this), "edtFontName")),
      boxFontColor(named(new ColorBox(this), "boxFontColor")),
      boxEvenRowColor(named(new ColorBox(this), "boxEvenRowColor")),
      boxOddRowColor(named(new ColorBox(this), "boxOddRowColor")),
      dlgColor(named(new QColorDialog(this), "dlgColor")),
      TblMemColumnsParams(named(new MemTable(this), "TblMemColumnsParams")),
      DBGridEh1(named(new DataGrid(this), "DBGridEh1")),
      btnApply(named(new QPushButton(QStringLiteral("Применить изменения"), this), "btnApply")),
      btnCancel(named(new QPushButton(QStringLiteral("Отменить изменения"), this), "btnCancel"))
{
    setObjectName(QStringLiteral("frmEditTableProperties"));
    setWindowTitle(QStringLiteral("Редактор свойств таблицы"));
    dlgColor->setOption(QColorDialog::DontUseNativeDialog);

    cbDoubleHeight->setText(QStringLiteral("Двойная высота строки"));
    edtFontSize->setRange(7, 46);
    edtFontSize->setValue(10);
    QStringList families = QFontDatabase::families();
    if (!families.contains(DefaultFontName))
        families.append(DefaultFontName);
    // Names the program maps to an installed font (the windows' Tahoma) are offered too, so a
    // layout keeps its font on a computer that lacks the original.
    for (const QString& name : QFont::substitutions()) {
        if (!families.contains(name))
            families.append(name);
    }
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    edtFontName->addItems(families);
    edtFontName->setEditable(false);

    buildTable();
    buildGrid();
    buildLayout();

    connect(edtFontName, &QComboBox::currentIndexChanged, this,
            &TfrmEditTableProperties::edtFontNameChange);
    // Typed text (also out of range), stepped and corrected values, and the text left at
    // losing the focus all count as changes.
    connect(edtFontSize->editor(), &QLineEdit::textChanged, this,
            &TfrmEditTableProperties::edtFontSizeChange);
    connect(edtFontSize, &QSpinBox::textChanged, this, &TfrmEditTableProperties::edtFontSizeChange);
    connect(edtFontSize, &QAbstractSpinBox::editingFinished, this,
            &TfrmEditTableProperties::edtFontSizeChange);
    connect(boxFontColor, &ColorBox::mouseReleased, this,
            &TfrmEditTableProperties::boxFontColorMouseUp);
    connect(boxEvenRowColor, &ColorBox::mouseReleased, this,
            [this](Qt::MouseButton b) { boxRowColorMouseUp(boxEvenRowColor, b); });
    connect(boxOddRowColor, &ColorBox::mouseReleased, this,
            [this](Qt::MouseButton b) { boxRowColorMouseUp(boxOddRowColor, b); });
    connect(DBGridEh1, &DataGrid::titleBtnClick, this,
            &TfrmEditTableProperties::DBGridEh1TitleBtnClick);
    connect(DBGridEh1, &DataGrid::failed, this, &TfrmEditTableProperties::showError);
    connect(btnApply, &QPushButton::clicked, this, &TfrmEditTableProperties::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditTableProperties::buildTable()
{
    MemTable* t = TblMemColumnsParams;
    t->addField(QStringLiteral("NUM_COLUMN"), FieldType::Integer);
    t->addField(QStringLiteral("NAME_FIELD"), FieldType::String, 100);
    t->addField(QStringLiteral("CAPTION_COLUMN"), FieldType::String, 150);
    t->addField(QStringLiteral("WIDTH_COLUMN"), FieldType::Integer);
    t->addField(QStringLiteral("VISIBLE_COLUMN"), FieldType::Boolean);
    t->addField(QStringLiteral("IS_READ_ONLY"), FieldType::Boolean);
    t->addField(QStringLiteral("COLOR_FONT"), FieldType::Integer);
    t->addField(QStringLiteral("NAME_FONT"), FieldType::String, 50);
    t->addField(QStringLiteral("SIZE_FONT"), FieldType::Integer);
    t->addField(QStringLiteral("FONT_IS_BOLD"), FieldType::Boolean);
    t->addField(QStringLiteral("FONT_IS_ITALIC"), FieldType::Boolean);
    t->addField(QStringLiteral("COUNT_EDIT_BUTTONS"), FieldType::Integer);
    t->addField(QStringLiteral("ADDITIONAL_BUTTONS"), FieldType::String, 500);
    t->addField(QStringLiteral("CHECK_BOXES"), FieldType::Boolean);
    t->addField(QStringLiteral("SUM_BY_COLUMN"), FieldType::Boolean);
    t->addField(QStringLiteral("DISPLAY_FORMAT"), FieldType::String, 20);
    // Shows no text; its cell is painted in the row's font colour.
    t->addCalcField(QStringLiteral("ColorFont"), FieldType::String, 1,
                    [](const MemTable&, int) { return QVariant(QString()); });
}

void TfrmEditTableProperties::buildGrid()
{
    DataGrid* g = DBGridEh1;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(8);
    g->setFont(font);
    QFont title(QStringLiteral("Tahoma"));
    title.setPointSize(8);
    g->setTitleFont(title);
    g->setEvenRowColor(GridColor::toColor(13488336));
    g->setOddRowColor(Qt::white);
    g->setEditingEnabled(true);
    g->beginUpdate();
    struct ColumnDef
    {
        const char* field;
        const char* title;
        int width;
        bool vertical;
        bool check;
        bool centred;
    };
    const ColumnDef columnDefs[] = {
        {"NUM_COLUMN", "№ п/п", 24, true, false, true},
        {"CAPTION_COLUMN", "Заголовок", 150, false, false, false},
        {"NAME_FIELD", "Поле данных", 120, false, false, false},
        {"DISPLAY_FORMAT", "Формат", 70, false, false, false},
        {"VISIBLE_COLUMN", "Видимость", 24, true, true, false},
        {"WIDTH_COLUMN", "Ширина", 50, false, false, true},
        {"IS_READ_ONLY", "Только чтение", 24, true, true, false},
        {"NAME_FONT", "Шрифт|Наименование", 120, false, false, false},
        {"ColorFont", "Шрифт|Цвет", 40, false, false, false},
        {"SIZE_FONT", "Шрифт|Размер", 50, false, false, true},
        {"FONT_IS_BOLD", "Шрифт|Стиль|Жирный", 24, true, true, false},
        {"FONT_IS_ITALIC", "Шрифт|Стиль|Курсив", 24, true, true, false},
        {"CHECK_BOXES", "Флажки", 24, true, true, false},
        {"SUM_BY_COLUMN", "Сумма по колонке", 24, true, true, false},
        {"COUNT_EDIT_BUTTONS", "Доп. кнопки", 70, false, false, true},
    };
    for (const ColumnDef& s : columnDefs) {
        GridColumn* c = g->addColumn(QString::fromUtf8(s.field));
        c->setTitleCaption(QString::fromUtf8(s.title));
        c->setWidth(s.width);
        c->setTitleVertical(s.vertical);
        c->setCheckboxes(s.check);
        if (s.centred)
            c->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    g->column(0)->setReadOnly(true);
    for (int i : {7, 8, 9})
        g->column(i)->setTitleButton(true);
    GridColumn* buttons = g->column(14);
    buttons->setReadOnly(true);
    GridEditButton ellipsis;
    ellipsis.onClick = [this] { DBGridEh1Columns12EditButtons0Click(); };
    buttons->addEditButton(ellipsis);
    buttons->setAlwaysShowEditButton(true);
    g->endUpdate();
    g->setCellParamsHook([this](const GridColumn& column, int row, GridCellParams& params) {
        if (column.fieldName() != QLatin1String("ColorFont"))
            return;
        const QVariant v =
            TblMemColumnsParams->value(row, TblMemColumnsParams->fieldIndex("COLOR_FONT"));
        if (!v.isNull())
            params.background = GridColor::toColor(v.toInt());
    });
    g->setMemTable(TblMemColumnsParams);
}

void TfrmEditTableProperties::buildLayout()
{
    auto* general = named(new QGroupBox(QStringLiteral("Общие свойства"), this), "gbGeneral");
    auto* form = new QHBoxLayout(general);
    auto* left = new QFormLayout;
    left->addRow(cbDoubleHeight);
    left->addRow(QStringLiteral("Размер шрифта"), edtFontSize);
    left->addRow(QStringLiteral("Шрифт"), edtFontName);
    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Цвет шрифта"), boxFontColor);
    right->addRow(QStringLiteral("Четные строки"), boxEvenRowColor);
    right->addRow(QStringLiteral("Нечетные строки"), boxOddRowColor);
    form->addLayout(left);
    form->addSpacing(24);
    form->addLayout(right);
    form->addStretch();
    edtFontName->setMinimumWidth(220);

    auto* columns =
        named(new QGroupBox(QStringLiteral("Параметры колонок таблицы"), this), "gbColumns");
    auto* columnsLayout = new QVBoxLayout(columns);
    columnsLayout->addWidget(DBGridEh1);

    auto* panel = new QHBoxLayout;
    panel->addWidget(btnApply);
    panel->addStretch();
    panel->addWidget(btnCancel);
    btnApply->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(columns, 1);
    layout->addLayout(panel);
    resize(1000, 560);
}

// Layout document operations.

void TfrmEditTableProperties::GridToLayout(DataGrid* grid, QStringList* lines)
{
    if (grid)
        TargetGrid = grid;
    LayoutText = TargetGrid ? GridLayoutWriter::write(*TargetGrid) : QStringList();
    if (lines)
        *lines = LayoutText;
}

void TfrmEditTableProperties::LayoutFromEditor(QStringList& lines)
{
    MemTable* t = TblMemColumnsParams;
    XmlElement root(TargetGrid ? TargetGrid->objectName() : QString());
    root.setAttributes({
        {DoubleHeight, flag(cbDoubleHeight->isChecked())},
        {ColumnCount, QString::number(t->recordCount())},
        {GridFontSize, QString::number(fontSizeValue())},
        {FontName, edtFontName->currentText()},
        {FontColor, QString::number(boxFontColor->colorValue())},
        {EvenRowColor, QString::number(boxEvenRowColor->colorValue())},
        {OddRowColor, QString::number(boxOddRowColor->colorValue())},
    });
    const auto value = [t](int row, const char* field) {
        return t->value(row, t->fieldIndex(QLatin1String(field)));
    };
    for (int row = 0; row < t->recordCount(); ++row) {
        XmlElement* e = root.appendChild(ColumnPrefix + QString::number(row));
        const auto add = [e](const QString& name, const QString& text) {
            e->appendChild(name)->setText(text);
        };
        add(Visible, boolText(value(row, "VISIBLE_COLUMN")));
        add(FieldName, value(row, "NAME_FIELD").toString());
        add(Caption, value(row, "CAPTION_COLUMN").toString());
        add(Format, value(row, "DISPLAY_FORMAT").toString());
        add(Width, value(row, "WIDTH_COLUMN").toString());
        add(ReadOnly, boolText(value(row, "IS_READ_ONLY")));
        add(FontColor, value(row, "COLOR_FONT").toString());
        add(FontName, value(row, "NAME_FONT").toString());
        add(ColumnFontSize, value(row, "SIZE_FONT").toString());
        add(Bold, boolText(value(row, "FONT_IS_BOLD")));
        add(Italic, boolText(value(row, "FONT_IS_ITALIC")));
        add(Checkboxes, boolText(value(row, "CHECK_BOXES")));
        add(Sum, boolText(value(row, "SUM_BY_COLUMN")));
        XmlElement* buttons = e->appendChild(Buttons);
        const QString text = value(row, "ADDITIONAL_BUTTONS").toString();
        for (int k = 2;; ++k) {
            const QString name = GetDelimitedItem(k, text, QStringLiteral(","));
            if (name.isEmpty())
                break;
            buttons->appendChild(name);
        }
    }
    lines = XmlTextWriter::toLines(root);
}

void TfrmEditTableProperties::ApplyLayout(const QStringList& lines)
{
    if (TargetGrid)
        GridLayoutReader::apply(lines, *TargetGrid);
}

QString TfrmEditTableProperties::ChildText(const XmlElement* element, const QString& tag,
                                           const QString& fallback)
{
    return GridLayoutReader::childText(element, tag, fallback);
}

// Grid set-up and context menu.

void TfrmEditTableProperties::SetupGrid(QMenu* menu, const QStringList* lines, DataGrid* grid)
{
    if (grid)
        TargetGrid = grid;
    if (!TargetGrid)
        return;
    DataGrid* g = TargetGrid;
    QStringList present;
    GridToLayout(nullptr, &present);

    g->setIndicatorMenu(menu);
    g->setIndicatorDropDownSign(true);
    connect(g, &DataGrid::indicatorTitleMouseDown, this,
            &TfrmEditTableProperties::onIndicatorTitleMouseDown, Qt::UniqueConnection);
    connect(g, &DataGrid::titleBtnClick, this, &TfrmEditTableProperties::onTitleBtnClick,
            Qt::UniqueConnection);

    ApplyLayout(lines && !lines->isEmpty() ? *lines : present);

    bool doubleHeight = g->rowHeight() > g->font().pointSize();
    if (menu) {
        menu->clear();
        for (int i = 0; i < g->columnCount(); ++i) {
            QAction* item = makeItem(menu, g->column(i)->titleCaption().section(u'|', -1));
            item->setCheckable(true);
            connect(item, &QAction::triggered, this, [this, item] { ColumnItemClick(item); });
        }
        // "-" is the separator's caption; drawn, a separator shows only its line.
        menu->addSeparator();
        QAction* setup = makeItem(menu, kSetupItem);
        connect(setup, &QAction::triggered, this, [this, setup] { TableSetupClick(setup); });
        QAction* fit = makeItem(menu, kAutoFitItem);
        connect(fit, &QAction::triggered, this, [this, fit] { AutoFitClick(fit); });
        QAction* dbl = makeItem(menu, kDoubleHeightItem);
        dbl->setCheckable(true);
        dbl->setChecked(doubleHeight);
        connect(dbl, &QAction::triggered, this, [this, dbl] { DoubleHeightClick(dbl); });
    }
    g->setRowHeight(doubleHeight ? g->font().pointSize() + 12 : 4);
    g->setRowLines(1);
}

bool TfrmEditTableProperties::columnMatches(const QString& title, const QString& caption)
{
    return title == caption || title.contains(u'|' + caption);
}

DataGrid* TfrmEditTableProperties::gridOfItem(const QAction* item)
{
    const auto* menu = item ? qobject_cast<const QMenu*>(item->parent()) : nullptr;
    const QObject* form = menu ? menu->parent() : nullptr;
    if (!form)
        return nullptr;
    DataGrid* found = nullptr;
    for (DataGrid* g : form->findChildren<DataGrid*>()) {
        if (g->indicatorMenu() == menu)
            found = g;
    }
    return found;
}

void TfrmEditTableProperties::onIndicatorTitleMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    if (auto* grid = qobject_cast<DataGrid*>(sender()))
        GridIndicatorTitleMouseDown(grid, button, pos);
}

void TfrmEditTableProperties::onTitleBtnClick(int index, GridColumn* column)
{
    if (auto* grid = qobject_cast<DataGrid*>(sender()))
        GridTitleBtnClick(grid, index, column);
}

void TfrmEditTableProperties::GridIndicatorTitleMouseDown(DataGrid* grid, Qt::MouseButton,
                                                          const QPoint& pos)
{
    QMenu* menu = grid->indicatorMenu();
    if (!menu)
        return;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn* c = grid->column(i);
        for (QAction* item : menu->actions()) {
            if (columnMatches(c->titleCaption(), itemCaption(item)))
                item->setChecked(c->isVisible());
        }
    }
    menu->popup(grid->mapToGlobal(pos));
}

void TfrmEditTableProperties::GridTitleBtnClick(DataGrid* grid, int, GridColumn* column)
{
    GridDataLink* link = grid->dataLink();
    if (!link || !column)
        return;
    try {
        link->sortBy(column->fieldName());
    } catch (const DbError& e) {
        showError(e.message());
    }
}

void TfrmEditTableProperties::ColumnItemClick(QAction* item)
{
    // Errors here are not shown.
    try {
        DataGrid* grid = gridOfItem(item);
        if (!grid)
            return;
        const QString caption = itemCaption(item);
        for (int i = 0; i < grid->columnCount(); ++i) {
            GridColumn* c = grid->column(i);
            if (columnMatches(c->titleCaption(), caption))
                c->setVisible(!c->isVisible());
        }
    } catch (...) {
    }
}

void TfrmEditTableProperties::setListActions(TfrmListActions* form)
{
    m_listActions = form;
}

TfrmListActions* TfrmEditTableProperties::listActions()
{
    if (!m_listActions) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TfrmListActions*>(w)) {
                m_listActions = form;
                break;
            }
        }
    }
    if (!m_listActions)
        m_listActions = new TfrmListActions(this);
    return m_listActions;
}

void TfrmEditTableProperties::TableSetupClick(QAction* item)
{
    const QObject* menu = item ? item->parent() : nullptr;
    listActions()->ActionOwner = menu ? menu->parent() : nullptr;
    DataGrid* grid = gridOfItem(item);
    if (!grid)
        return;
    QStringList fields;
    if (const GridDataLink* link = grid->dataLink()) {
        for (int i = 0; i < link->fieldCount(); ++i)
            fields << link->field(i).name;
    }
    DBGridEh1->column(2)->setPickList(fields);
    GridToLayout(grid, nullptr);
    if (exec() != QDialog::Accepted)
        return;
    QStringList lines;
    LayoutFromEditor(lines);
    SetupGrid(grid->indicatorMenu(), &lines, nullptr);
}

void TfrmEditTableProperties::AutoFitClick(QAction* item)
{
    DataGrid* grid = gridOfItem(item);
    if (!grid)
        return;
    // Errors here are not shown; the sum comes first, so widths stay as they were.
    try {
        const GridDataLink* link = grid->dataLink();
        if (!link)
            throw DbError(QStringLiteral("Grid has no data"));
        QList<int> widths;
        int total = 10;
        for (int i = 0; i < grid->columnCount(); ++i) {
            const int f = link->fieldIndex(grid->column(i)->fieldName());
            if (f < 0)
                throw DbError(
                    QStringLiteral("Field '%1' not found").arg(grid->column(i)->fieldName()));
            widths << GridDataLink::displayWidth(link->field(f));
            total += widths.last();
        }
        const double scale = double(grid->width()) / total;
        grid->beginUpdate();
        for (int i = 0; i < grid->columnCount(); ++i)
            grid->column(i)->setWidth(int(widths[i] * scale));
        grid->endUpdate();
    } catch (...) {
    }
}

void TfrmEditTableProperties::DoubleHeightClick(QAction* item)
{
    DataGrid* grid = gridOfItem(item);
    if (!grid)
        return;
    grid->setRowHeight(item->isChecked() ? grid->font().pointSize() + 12 : 4);
}

// The dialog.

void TfrmEditTableProperties::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

int TfrmEditTableProperties::fontSizeValue() const
{
    return edtFontSize->typedValue();
}

void TfrmEditTableProperties::FormShow()
{
    MemTable* t = TblMemColumnsParams;
    t->clear();
    const std::unique_ptr<XmlElement> document = GridLayoutReader::parse(LayoutText);
    const XmlElement& root = *document;

    cbDoubleHeight->setChecked(root.attribute(DoubleHeight) == QLatin1String("1"));
    const QString size = QString::number(qBound(7, toInt(root.attribute(GridFontSize), 10), 46));
    edtFontSize->setValue(size.toInt());
    edtFontSize->editor()->setText(size);
    PrevFontSize = fontSizeValue();

    int font = edtFontName->findText(root.attribute(FontName), Qt::MatchFixedString);
    if (font < 0 || root.attribute(FontName).isEmpty())
        font = edtFontName->findText(DefaultFontName);
    edtFontName->setCurrentIndex(font);
    PrevFontName = root.attribute(FontName);

    boxFontColor->setColorValue(toInt(root.attribute(FontColor), 0));
    PrevFontColor = boxFontColor->colorValue();
    boxEvenRowColor->setColorValue(toInt(root.attribute(EvenRowColor), 12632256));
    boxOddRowColor->setColorValue(toInt(root.attribute(OddRowColor), 16777215));

    t->disableControls();
    for (qsizetype n = 0; n < root.childCount(); ++n) {
        const XmlElement* e = root.childAt(n);
        const auto text = [e](const QString& tag, const QString& fallback) {
            return ChildText(e, tag, fallback);
        };
        const auto isOne = [&text](const QString& tag, const QString& fallback) {
            return text(tag, fallback) == QLatin1String("1");
        };
        t->append();
        t->setValue(QStringLiteral("NUM_COLUMN"), int(n + 1));
        t->setValue(QStringLiteral("CAPTION_COLUMN"), text(Caption, QString()));
        t->setValue(QStringLiteral("NAME_FIELD"), text(FieldName, QString()));
        t->setValue(QStringLiteral("DISPLAY_FORMAT"), text(Format, QString()));
        t->setValue(QStringLiteral("VISIBLE_COLUMN"), isOne(Visible, QStringLiteral("1")));
        t->setValue(QStringLiteral("WIDTH_COLUMN"), toInt(text(Width, QStringLiteral("40")), 40));
        t->setValue(QStringLiteral("IS_READ_ONLY"), isOne(ReadOnly, QStringLiteral("1")));
        t->setValue(QStringLiteral("NAME_FONT"), text(FontName, DefaultFontName));
        t->setValue(QStringLiteral("COLOR_FONT"), toInt(text(FontColor, QStringLiteral("0")), 0));
        t->setValue(QStringLiteral("SIZE_FONT"),
                    toInt(text(ColumnFontSize, QStringLiteral("11")), 11));
        t->setValue(QStringLiteral("FONT_IS_BOLD"), isOne(Bold, QStringLiteral("1")));
        t->setValue(QStringLiteral("FONT_IS_ITALIC"), isOne(Italic, QStringLiteral("1")));
        bool checkboxes = false;
        if (isOne(Checkboxes, QStringLiteral("1")) && TargetGrid) {
            const int f = GridLayoutReader::exactField(*TargetGrid, text(FieldName, QString()));
            if (f >= 0) {
                const FieldType type = TargetGrid->dataLink()->field(f).type;
                checkboxes = type == FieldType::Boolean || type == FieldType::Integer;
            }
        }
        t->setValue(QStringLiteral("CHECK_BOXES"), checkboxes);
        t->setValue(QStringLiteral("SUM_BY_COLUMN"), isOne(Sum, QStringLiteral("0")));
        int count = 0;
        if (const XmlElement* buttons = e->child(Buttons)) {
            count = int(buttons->childCount());
            QString names = QStringLiteral(",");
            for (qsizetype b = 0; b < buttons->childCount(); ++b)
                names += buttons->childAt(b)->name() + u',';
            t->setValue(QStringLiteral("ADDITIONAL_BUTTONS"), names);
        }
        t->setValue(QStringLiteral("COUNT_EDIT_BUTTONS"), count);
        t->post();
    }
    t->enableControls();
}

QString TfrmEditTableProperties::realign(const QString& field, const QVariant& from,
                                         const QVariant& to)
{
    MemTable* t = TblMemColumnsParams;
    const int f = t->fieldIndex(field);
    const int current = t->currentRow();
    const bool text = from.typeId() == QMetaType::QString;
    QString error;
    t->disableControls();
    try {
        for (int row = 0; row < t->recordCount(); ++row) {
            const QVariant v = t->value(row, f);
            if (text ? v.toString() != from.toString() : v.toInt() != from.toInt())
                continue;
            t->setCurrentRow(row);
            t->edit();
            t->setValue(f, to);
            t->post();
        }
    } catch (const DbError& e) {
        error = e.message();
    }
    t->setCurrentRow(current);
    t->enableControls();
    return error;
}

void TfrmEditTableProperties::edtFontNameChange()
{
    const QString name = edtFontName->currentText();
    const QString error = realign(QStringLiteral("NAME_FONT"), PrevFontName, name);
    PrevFontName = name;
    if (!error.isEmpty())
        showError(error);
}

void TfrmEditTableProperties::edtFontSizeChange()
{
    const int size = fontSizeValue();
    if (size == PrevFontSize)
        return;
    const QString error = realign(QStringLiteral("SIZE_FONT"), PrevFontSize, size);
    PrevFontSize = size;
    if (!error.isEmpty())
        showError(error);
}

bool TfrmEditTableProperties::pickColor(ColorBox* box)
{
    dlgColor->setCurrentColor(box->color());
    if (dlgColor->exec() != QDialog::Accepted)
        return false;
    box->setColorValue(GridColor::toValue(dlgColor->selectedColor()));
    return true;
}

void TfrmEditTableProperties::boxFontColorMouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !pickColor(boxFontColor))
        return;
    const int color = boxFontColor->colorValue();
    const QString error = realign(QStringLiteral("COLOR_FONT"), PrevFontColor, color);
    PrevFontColor = color;
    if (!error.isEmpty())
        showError(error);
}

void TfrmEditTableProperties::boxRowColorMouseUp(ColorBox* box, Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        pickColor(box);
}

void TfrmEditTableProperties::DBGridEh1TitleBtnClick(int, GridColumn* column)
{
    QString field;
    QVariant value;
    const QString title = column->titleCaption();
    if (title == kTitleFontName) {
        field = QStringLiteral("NAME_FONT");
        value = edtFontName->currentText();
    } else if (title == kTitleFontSize) {
        field = QStringLiteral("SIZE_FONT");
        value = fontSizeValue();
    } else if (title == kTitleFontColor) {
        field = QStringLiteral("COLOR_FONT");
        value = PrevFontColor;
    } else {
        return;
    }
    MemTable* t = TblMemColumnsParams;
    try {
        for (int row = 0; row < t->recordCount(); ++row) {
            t->setCurrentRow(row);
            t->edit();
            t->setValue(field, value);
            t->post();
        }
        t->first();
    } catch (const DbError& e) {
        showError(e.message());
    }
}

void TfrmEditTableProperties::DBGridEh1Columns12EditButtons0Click()
{
    MemTable* t = TblMemColumnsParams;
    TfrmListActions* dialog = listActions();
    try {
        dialog->SelectedActions = t->asString(QStringLiteral("ADDITIONAL_BUTTONS"));
        if (dialog->exec() != QDialog::Accepted)
            return;
        QString text = QStringLiteral(",");
        int count = 0;
        for (int i = 0; i < dialog->clbActList->count(); ++i) {
            if (dialog->isItemChecked(i)) {
                text += dialog->ActionNames.value(i) + u',';
                ++count;
            }
        }
        t->edit();
        t->setValue(QStringLiteral("COUNT_EDIT_BUTTONS"), count);
        t->setValue(QStringLiteral("ADDITIONAL_BUTTONS"), text);
        t->post();
    } catch (const DbError& e) {
        showError(e.message());
    }
}

void TfrmEditTableProperties::btnApplyClick()
{
    try {
        if (TblMemColumnsParams->isEditing())
            TblMemColumnsParams->post();
    } catch (const DbError& e) {
        showError(e.message());
        return;
    }
    accept();
}

void TfrmEditTableProperties::showError(const QString& message)
{
    MessageBoxes::error(this, message);
}
