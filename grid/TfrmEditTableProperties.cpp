/*
 * A dialog that edits a grid's layout document through an in-memory table with one row per grid
 * column. It also forwards the grid's menu and title events to the layout and context-menu code.
 * editGridLayout stores the target grid's present layout as lines; showing the dialog fills the
 * general controls and the table from those lines, and Apply writes the table and the controls
 * back to lines through the shared writer. Changing the general font name, size or font colour
 * rewrites only the rows that still held the previous general value, while the title buttons on
 * the font columns copy the general value into every row. SetupGrid and GridToLayout set the
 * shared TargetGrid and LayoutText, and FormShow reads LayoutText each time the dialog opens.
 */
#include "grid/TfrmEditTableProperties.h"

#include "grid/ColorBox.h"
#include "grid/ColumnParams.h"
#include "grid/FontSizeSpinBox.h"
#include "grid/GridContextMenu.h"
#include "grid/GridLayout.h"
#include "grid/GridLayoutDescription.h"
#include "grid/GridLayoutNames.h"
#include "grid/GridLayoutReader.h"
#include "grid/GridLayoutWriter.h"
#include "grid/TfrmListActions.h"
#include "grid/Utils.h"
#include "platform/core/DbError.h"
#include "platform/core/MemTable.h"
#include "platform/core/RecordSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/xml/XmlElement.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace GridLayoutNames;
namespace Param = ColumnParams;

namespace {

template <typename T> T* named(T* object, const char* name)
{
    // Sets the object name and returns the object, so the call can be used in the member
    // initializer list.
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
    // This is the same 7..46 range that FormShow bounds the stored size to.
    edtFontSize->setRange(7, 46);
    edtFontSize->setValue(10);
    QStringList families = QFontDatabase::families();
    // The default family is always offered, even when it is not installed, so FormShow can select
    // it.
    if (!families.contains(DefaultFontName))
        families.append(DefaultFontName);
    // Names the program maps to an installed font (the windows' Tahoma) are offered too, so a
    // layout keeps its font on a computer that lacks the original.
    for (const QString& name : QFont::substitutions()) {
        if (!families.contains(name))
            families.append(name);
    }
    // The sort ignores letter case, so the appended default and substitute names fall among the
    // installed families rather than at the end.
    std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    edtFontName->addItems(families);
    // With editing off, the current text is always one of the listed families.
    edtFontName->setEditable(false);

    // The table gets its fields first, because buildGrid binds columns to those field names and
    // attaches the table. buildLayout then places the finished grid.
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
    // Errors that the grid raises while editing are shown in a message box.
    connect(DBGridEh1, &DataGrid::failed, this, &TfrmEditTableProperties::showError);
    connect(btnApply, &QPushButton::clicked, this, &TfrmEditTableProperties::btnApplyClick);
    // Cancel rejects the dialog, so editGridLayout leaves the caller's lines unchanged.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditTableProperties::buildTable()
{
    MemTable* t = TblMemColumnsParams;
    // These field names come from ColumnParams and are shared with the editor's columns and with
    // every value lookup below.
    t->addField(Param::Number, FieldType::Integer);
    t->addField(Param::FieldName, FieldType::String, 100);
    t->addField(Param::Caption, FieldType::String, 150);
    t->addField(Param::Width, FieldType::Integer);
    t->addField(Param::Visible, FieldType::Boolean);
    t->addField(Param::ReadOnly, FieldType::Boolean);
    t->addField(Param::FontColor, FieldType::Integer);
    t->addField(Param::FontName, FieldType::String, 50);
    t->addField(Param::FontSize, FieldType::Integer);
    t->addField(Param::Bold, FieldType::Boolean);
    t->addField(Param::Italic, FieldType::Boolean);
    t->addField(Param::ButtonCount, FieldType::Integer);
    // Holds action names as a comma list with a leading comma, e.g. ,a,b, for actions a and b.
    // ButtonCount is set together with it wherever the list is written.
    t->addField(Param::Buttons, FieldType::String, 500);
    t->addField(Param::Checkboxes, FieldType::Boolean);
    t->addField(Param::Sum, FieldType::Boolean);
    t->addField(Param::Format, FieldType::String, 20);
    // The sample column holds no text. Its cell is painted in the row's font colour by the hook in
    // buildGrid.
    t->addCalcField(Param::FontColorSample, FieldType::String, 1,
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
        // Refers to a ColumnParams constant, which outlives this local array.
        const QString& field;
        const char* title;
        int width;
        bool vertical;
        bool check;
        bool centred;
        bool readOnly;
        // Its title copies the general value into every row.
        bool titleButton;
    };
    // Only the three font columns get title buttons. DBGridEh1TitleBtnClick handles exactly those
    // three and ignores any other column.
    const ColumnDef columnDefs[] = {
        {Param::Number, "№ п/п", 24, true, false, true, true, false},
        {Param::Caption, "Заголовок", 150, false, false, false, false, false},
        {Param::FieldName, "Поле данных", 120, false, false, false, false, false},
        {Param::Format, "Формат", 70, false, false, false, false, false},
        {Param::Visible, "Видимость", 24, true, true, false, false, false},
        {Param::Width, "Ширина", 50, false, false, true, false, false},
        {Param::ReadOnly, "Только чтение", 24, true, true, false, false, false},
        {Param::FontName, "Шрифт|Наименование", 120, false, false, false, false, true},
        {Param::FontColorSample, "Шрифт|Цвет", 40, false, false, false, false, true},
        {Param::FontSize, "Шрифт|Размер", 50, false, false, true, false, true},
        {Param::Bold, "Шрифт|Стиль|Жирный", 24, true, true, false, false, false},
        {Param::Italic, "Шрифт|Стиль|Курсив", 24, true, true, false, false, false},
        {Param::Checkboxes, "Флажки", 24, true, true, false, false, false},
        {Param::Sum, "Сумма по колонке", 24, true, true, false, false, false},
        {Param::ButtonCount, "Доп. кнопки", 70, false, false, true, true, false},
    };
    for (const ColumnDef& s : columnDefs) {
        GridColumn* c = g->addColumn(s.field);
        c->setTitleCaption(QString::fromUtf8(s.title));
        c->setWidth(s.width);
        c->setTitleVertical(s.vertical);
        c->setCheckboxes(s.check);
        if (s.centred)
            c->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        if (s.readOnly)
            c->setReadOnly(true);
        if (s.titleButton)
            c->setTitleButton(true);
    }
    // The count is set by the action list its button opens.
    GridColumn* buttons = editorColumn(Param::ButtonCount);
    GridEditButton ellipsis;
    // The ellipsis button opens the action list for the current row.
    ellipsis.onClick = [this] { DBGridEh1Columns12EditButtons0Click(); };
    buttons->addEditButton(ellipsis);
    buttons->setAlwaysShowEditButton(true);
    g->endUpdate();
    // The hook paints only the sample column. Its background is the row's FontColor value, and a
    // null value leaves the default background.
    g->setCellParamsHook([this](const GridColumn& column, int row, GridCellParams& params) {
        if (column.fieldName() != Param::FontColorSample)
            return;
        const QVariant v =
            TblMemColumnsParams->value(row, TblMemColumnsParams->fieldIndex(Param::FontColor));
        if (!v.isNull())
            params.background = GridColor::toColor(v.toInt());
    });
    // The table is attached after all columns and the hook are set up.
    g->setMemTable(TblMemColumnsParams);
}

GridColumn* TfrmEditTableProperties::editorColumn(const QString& field) const
{
    // A linear search by field name. It returns null when no editor column uses the field.
    for (int i = 0; i < DBGridEh1->columnCount(); ++i) {
        if (DBGridEh1->column(i)->fieldName() == field)
            return DBGridEh1->column(i);
    }
    return nullptr;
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
    // With auto-default off, pressing Enter in the table or in the size box does not trigger Apply
    // or Cancel.
    btnApply->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(columns, 1);
    layout->addLayout(panel);
    resize(1000, 560);
}

// Editing a grid's layout.

bool TfrmEditTableProperties::editGridLayout(DataGrid& grid, QObject* actionOwner,
                                             QStringList& lines)
{
    // The owner is set before exec, so the action list opened from the buttons column uses it.
    listActions()->ActionOwner = actionOwner;
    QStringList fields;
    if (const RecordSet* records = grid.recordSet()) {
        for (int i = 0; i < records->fieldCount(); ++i)
            fields << records->field(i).name;
    }
    // The grid's field names are offered as choices in the field column. The list is empty when
    // the grid has no record set.
    editorColumn(Param::FieldName)->setPickList(fields);
    // Makes the grid the target and stores its present layout in LayoutText. FormShow fills the
    // controls from that text when exec shows the dialog.
    GridToLayout(&grid, nullptr);
    if (exec() != QDialog::Accepted)
        return false;
    // Lines are written only on accept. On cancel, the caller's list is left as it was.
    LayoutFromEditor(lines);
    return true;
}

GridLayoutDescription TfrmEditTableProperties::editedLayout() const
{
    const MemTable* t = TblMemColumnsParams;
    GridLayoutDescription layout;
    // The root element gets the target grid's object name, or an empty name when no grid has been
    // set.
    layout.gridName = TargetGrid ? TargetGrid->objectName() : QString();
    layout.doubleHeight = cbDoubleHeight->isChecked();
    layout.fontSize = fontSizeValue();
    layout.fontName = edtFontName->currentText();
    layout.fontColor = boxFontColor->colorValue();
    layout.evenRowColor = boxEvenRowColor->colorValue();
    layout.oddRowColor = boxOddRowColor->colorValue();
    for (int row = 0; row < t->recordCount(); ++row) {
        const auto value = [t, row](const QString& field) {
            return t->value(row, t->fieldIndex(field));
        };
        // A number left unset in the table stays unset in the document.
        const auto number = [&value](const QString& field) -> std::optional<int> {
            const QVariant v = value(field);
            return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
        };
        GridLayoutDescription::Column c;
        c.visible = value(Param::Visible).toBool();
        c.fieldName = value(Param::FieldName).toString();
        c.caption = value(Param::Caption).toString();
        c.format = value(Param::Format).toString();
        c.width = number(Param::Width);
        c.readOnly = value(Param::ReadOnly).toBool();
        c.fontColor = number(Param::FontColor);
        c.fontName = value(Param::FontName).toString();
        c.fontSize = number(Param::FontSize);
        c.bold = value(Param::Bold).toBool();
        c.italic = value(Param::Italic).toBool();
        c.checkboxes = value(Param::Checkboxes).toBool();
        c.sum = value(Param::Sum).toBool();
        // The names stand between commas after a leading one; an empty name ends the list.
        const QString names = value(Param::Buttons).toString();
        // Counting starts at item 2 to skip the empty item before the leading comma, e.g. ,a,b,
        // yields a then b. The loop stops at the first empty item, which includes the one after
        // the trailing comma.
        for (int k = 2;; ++k) {
            const QString name = GetDelimitedItem(k, names, QStringLiteral(","));
            if (name.isEmpty())
                break;
            c.buttons << name;
        }
        layout.columns << c;
    }
    return layout;
}

void TfrmEditTableProperties::LayoutFromEditor(QStringList& lines)
{
    // Goes through the same writer as GridLayout::toLines, so edited documents and grid-made
    // documents share one format.
    lines = GridLayoutWriter::write(editedLayout());
}

// Layout operations, handed over to the grid's layout and menu.

void TfrmEditTableProperties::GridToLayout(DataGrid* grid, QStringList* lines)
{
    // A null grid keeps the earlier target. With no target at all, LayoutText becomes empty.
    if (grid)
        TargetGrid = grid;
    LayoutText = TargetGrid ? GridLayout::toLines(*TargetGrid) : QStringList();
    // The caller gets a copy of the layout only when it passes a list.
    if (lines)
        *lines = LayoutText;
}

void TfrmEditTableProperties::ApplyLayout(const QStringList& lines)
{
    // Without a target grid, the lines are ignored.
    if (TargetGrid)
        GridLayout::apply(lines, *TargetGrid);
}

QString TfrmEditTableProperties::ChildText(const XmlElement* element, const QString& tag,
                                           const QString& fallback)
{
    return GridLayoutReader::childText(element, tag, fallback);
}

void TfrmEditTableProperties::SetupGrid(QMenu* menu, const QStringList* lines, DataGrid* grid)
{
    if (grid)
        TargetGrid = grid;
    // Without any target, neither the layout nor the menu is set up.
    if (!TargetGrid)
        return;
    // The layout the grid had before is what this editor shows next.
    GridToLayout(nullptr, nullptr);
    // Table setup from the grid's menu opens this editor.
    GridContextMenu::of(*TargetGrid)->setEditor(this);
    // A null lines pointer passes an empty list, so setup applies the grid's present layout.
    GridLayout::setup(*TargetGrid, menu, lines ? *lines : QStringList());
}

void TfrmEditTableProperties::GridIndicatorTitleMouseDown(DataGrid* grid, Qt::MouseButton,
                                                          const QPoint& pos)
{
    // A null grid is ignored, and so is the mouse button: any button opens the menu at pos.
    if (grid)
        GridContextMenu::popup(*grid, pos);
}

void TfrmEditTableProperties::GridTitleBtnClick(DataGrid* grid, int, GridColumn* column)
{
    if (grid)
        GridContextMenu::sortBy(*grid, column);
}

void TfrmEditTableProperties::ColumnItemClick(QAction* item)
{
    GridContextMenu::columnItemClick(item);
}

void TfrmEditTableProperties::TableSetupClick(QAction* item)
{
    GridContextMenu::tableSetupClick(item, this);
}

void TfrmEditTableProperties::AutoFitClick(QAction* item)
{
    GridContextMenu::autoFitClick(item);
}

void TfrmEditTableProperties::DoubleHeightClick(QAction* item)
{
    GridContextMenu::doubleHeightClick(item);
}

DataGrid* TfrmEditTableProperties::gridOfItem(const QAction* item)
{
    return GridContextMenu::gridOfItem(item);
}

bool TfrmEditTableProperties::columnMatches(const QString& title, const QString& caption)
{
    return GridContextMenu::columnMatches(title, caption);
}

void TfrmEditTableProperties::setListActions(TfrmListActions* form)
{
    m_listActions = form;
}

TfrmListActions* TfrmEditTableProperties::listActions()
{
    // Looks first for an action-list window already open at top level. The one found, or the one
    // set through setListActions, is cached.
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

// The dialog.

void TfrmEditTableProperties::showEvent(QShowEvent* event)
{
    // Refills from LayoutText before the base handler runs, so each opening starts from the stored
    // layout and drops table edits that were never applied.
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
    // Rows from an earlier opening are removed before the table is refilled.
    t->clear();
    const std::unique_ptr<XmlElement> document = GridLayoutReader::parse(LayoutText);
    const XmlElement& root = *document;

    cbDoubleHeight->setChecked(root.attribute(DoubleHeight) == QLatin1String("1"));
    // A missing or invalid size reads as 10 and is then bounded to the spin box range, e.g. a
    // stored 60 shows as 46.
    const QString size = QString::number(qBound(7, toInt(root.attribute(GridFontSize), 10), 46));
    edtFontSize->setValue(size.toInt());
    // The editor text is set as well, so the text shown matches the value.
    edtFontSize->editor()->setText(size);
    // PrevFontSize is taken after the value and text are set. The change handlers compare new
    // sizes against it.
    PrevFontSize = fontSizeValue();

    // The name is matched ignoring letter case. An empty or unlisted name selects the default
    // family instead.
    int font = edtFontName->findText(root.attribute(FontName), Qt::MatchFixedString);
    if (font < 0 || root.attribute(FontName).isEmpty())
        font = edtFontName->findText(DefaultFontName);
    edtFontName->setCurrentIndex(font);
    // PrevFontName keeps the stored text, not the selected item. realign compares exactly, so only
    // rows holding that exact text follow the next change of font name.
    PrevFontName = root.attribute(FontName);

    boxFontColor->setColorValue(toInt(root.attribute(FontColor), 0));
    // The general font colour that the column rows are later compared with.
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
        // Number is the one-based position, e.g. the third column element shows 3.
        t->setValue(Param::Number, int(n + 1));
        t->setValue(Param::Caption, text(Caption, QString()));
        t->setValue(Param::FieldName, text(FieldName, QString()));
        t->setValue(Param::Format, text(Format, QString()));
        t->setValue(Param::Visible, isOne(Visible, QStringLiteral("1")));
        t->setValue(Param::Width, toInt(text(Width, QStringLiteral("40")), 40));
        t->setValue(Param::ReadOnly, isOne(ReadOnly, QStringLiteral("1")));
        t->setValue(Param::FontName, text(FontName, DefaultFontName));
        t->setValue(Param::FontColor, toInt(text(FontColor, QStringLiteral("0")), 0));
        t->setValue(Param::FontSize, toInt(text(ColumnFontSize, QStringLiteral("11")), 11));
        t->setValue(Param::Bold, isOne(Bold, QStringLiteral("1")));
        t->setValue(Param::Italic, isOne(Italic, QStringLiteral("1")));
        bool checkboxes = false;
        // Checkboxes are kept only when the target grid has a Boolean or Integer field with
        // exactly this name, the same rule the reader applies.
        if (isOne(Checkboxes, QStringLiteral("1")) && TargetGrid) {
            const int f = GridLayoutReader::exactField(*TargetGrid, text(FieldName, QString()));
            if (f >= 0) {
                const FieldType type = TargetGrid->recordSet()->field(f).type;
                checkboxes = type == FieldType::Boolean || type == FieldType::Integer;
            }
        }
        t->setValue(Param::Checkboxes, checkboxes);
        t->setValue(Param::Sum, isOne(Sum, QStringLiteral("0")));
        int count = 0;
        if (const XmlElement* buttons = e->child(Buttons)) {
            count = int(buttons->childCount());
            // Names are stored with a leading and a trailing comma, e.g. buttons a and b give
            // ,a,b, which editedLayout splits again.
            QString names = QStringLiteral(",");
            for (qsizetype b = 0; b < buttons->childCount(); ++b)
                names += buttons->childAt(b)->name() + u',';
            t->setValue(Param::Buttons, names);
        }
        // A column without a buttons element gets a count of 0 and no Buttons value.
        t->setValue(Param::ButtonCount, count);
        t->post();
    }
    t->enableControls();
}

QString TfrmEditTableProperties::realign(const QString& field, const QVariant& from,
                                         const QVariant& to)
{
    // Gives the new value to every row whose field still equals the previous general value, so
    // rows changed by hand keep their own value. Strings are compared as text and anything else as
    // an integer. For example, changing the general size from 10 to 12 updates rows holding 10 but
    // not a row holding 14. The current row is restored afterwards. A DbError stops the loop, and
    // its message is returned instead of thrown.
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
    const QString error = realign(Param::FontName, PrevFontName, name);
    PrevFontName = name;
    if (!error.isEmpty())
        showError(error);
}

void TfrmEditTableProperties::edtFontSizeChange()
{
    const int size = fontSizeValue();
    // Several signals fire for a single edit. An unchanged size returns here, so the rows are
    // realigned only once.
    if (size == PrevFontSize)
        return;
    const QString error = realign(Param::FontSize, PrevFontSize, size);
    PrevFontSize = size;
    if (!error.isEmpty())
        showError(error);
}

bool TfrmEditTableProperties::pickColor(ColorBox* box)
{
    // The colour dialog opens at the box's colour. Cancelling leaves the box unchanged and returns
    // false.
    dlgColor->setCurrentColor(box->color());
    if (dlgColor->exec() != QDialog::Accepted)
        return false;
    box->setColorValue(GridColor::toValue(dlgColor->selectedColor()));
    return true;
}

void TfrmEditTableProperties::boxFontColorMouseUp(Qt::MouseButton button)
{
    // Only a left-button release that ends with a chosen colour realigns the rows.
    if (button != Qt::LeftButton || !pickColor(boxFontColor))
        return;
    const int color = boxFontColor->colorValue();
    const QString error = realign(Param::FontColor, PrevFontColor, color);
    PrevFontColor = color;
    if (!error.isEmpty())
        showError(error);
}

void TfrmEditTableProperties::boxRowColorMouseUp(ColorBox* box, Qt::MouseButton button)
{
    // Row colours are general settings only, so no column rows are realigned.
    if (button == Qt::LeftButton)
        pickColor(box);
}

void TfrmEditTableProperties::DBGridEh1TitleBtnClick(int, GridColumn* column)
{
    QString field;
    QVariant value;
    const QString shown = column->fieldName();
    if (shown == Param::FontName) {
        field = Param::FontName;
        value = edtFontName->currentText();
    } else if (shown == Param::FontSize) {
        field = Param::FontSize;
        value = fontSizeValue();
    } else if (shown == Param::FontColorSample) {
        field = Param::FontColor;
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
        // The table moves back to the first row once every row has been written.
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
        // The current row's comma list is handed to the action list before it opens.
        dialog->SelectedActions = t->asString(Param::Buttons);
        if (dialog->exec() != QDialog::Accepted)
            return;
        // The list is rebuilt in the same leading-comma form. The count and the list are posted
        // together so they stay in step.
        QString text = QStringLiteral(",");
        int count = 0;
        for (int i = 0; i < dialog->clbActList->count(); ++i) {
            if (dialog->isItemChecked(i)) {
                text += dialog->ActionNames.value(i) + u',';
                ++count;
            }
        }
        t->edit();
        t->setValue(Param::ButtonCount, count);
        t->setValue(Param::Buttons, text);
        t->post();
    } catch (const DbError& e) {
        showError(e.message());
    }
}

void TfrmEditTableProperties::btnApplyClick()
{
    try {
        // A row still being edited is posted first, so its last change is part of the layout. A
        // posting error keeps the dialog open.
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
