/*
 * Keeps one handler for each grid as the grid's direct child, found through of(), and connects the
 * grid's indicator click to popup and its title clicks to sortBy. fill builds the indicator menu's
 * entries and binds each to a static handler. That handler finds its grid again from the menu
 * through gridOfItem instead of holding it. Each entry keeps its raw caption in its data, and
 * columnMatches pairs entries with columns by that caption. Table setup runs the properties editor
 * and then GridLayout::setup, which refills the menu through attach.
 */
#include "grid/GridContextMenu.h"

#include "grid/GridLayout.h"
#include "grid/TfrmEditTableProperties.h"
#include "platform/core/DatasetModel.h"
#include "platform/core/DbError.h"
#include "platform/core/RecordSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/MessageBoxes.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kSetupItem = QStringLiteral("Настройка таблицы");
const QString kAutoFitItem = QStringLiteral("Автоподбор ширины колонок");
const QString kDoubleHeightItem = QStringLiteral("Двойная высота строк");

// Entries show their caption as it is; "&" would otherwise mark an accelerator.
QAction* makeItem(QMenu* menu, const QString& caption)
{
    auto* item = new QAction(menu);
    // A caption such as "Цена & кол." is shown as typed, while the data keeps the unescaped text
    // for matching.
    item->setText(QString(caption).replace(u'&', QStringLiteral("&&")));
    item->setData(caption);
    menu->addAction(item);
    return item;
}

QString itemCaption(const QAction* item)
{
    return item->data().toString();
}

} // namespace

GridContextMenu::GridContextMenu(DataGrid& grid) : QObject(&grid), m_grid(grid)
{
    connect(&grid, &DataGrid::indicatorTitleMouseDown, this,
            [this](Qt::MouseButton, const QPoint& pos) { popup(m_grid, pos); });
    connect(&grid, &DataGrid::titleBtnClick, this,
            [this](int, GridColumn* column) { sortBy(m_grid, column); });
}

GridContextMenu* GridContextMenu::of(DataGrid& grid)
{
    // Only direct children are searched, so a handler of a grid nested inside this one is not
    // taken for this grid's.
    auto* handler = grid.findChild<GridContextMenu*>(QString(), Qt::FindDirectChildrenOnly);
    return handler ? handler : new GridContextMenu(grid);
}

GridContextMenu* GridContextMenu::attach(DataGrid& grid, QMenu* menu)
{
    GridContextMenu* handler = of(grid);
    grid.setIndicatorMenu(menu);
    grid.setIndicatorDropDownSign(true);
    if (menu)
        handler->fill(menu);
    return handler;
}

void GridContextMenu::fill(QMenu* menu)
{
    // QMenu::clear deletes the entries the menu owns, so refilling after each setup does not
    // duplicate them.
    menu->clear();
    for (int i = 0; i < m_grid.columnCount(); ++i) {
        // A multi-level title such as "Сумма|НДС" gives the entry "НДС", its last part.
        QAction* item = makeItem(menu, m_grid.column(i)->titleCaption().section(u'|', -1));
        item->setCheckable(true);
        // The lambdas hold only their entry; this is the connection's context, so they stop firing
        // once the handler is destroyed.
        connect(item, &QAction::triggered, this, [item] { columnItemClick(item); });
    }
    // "-" is the separator's caption; drawn, a separator shows only its line.
    menu->addSeparator();
    QAction* setup = makeItem(menu, kSetupItem);
    connect(setup, &QAction::triggered, this, [setup] { tableSetupClick(setup); });
    QAction* fit = makeItem(menu, kAutoFitItem);
    connect(fit, &QAction::triggered, this, [fit] { autoFitClick(fit); });
    QAction* dbl = makeItem(menu, kDoubleHeightItem);
    dbl->setCheckable(true);
    // The check mark starts from the grid's current row height.
    dbl->setChecked(GridLayout::hasDoubleHeight(m_grid));
    connect(dbl, &QAction::triggered, this, [dbl] { doubleHeightClick(dbl); });
}

void GridContextMenu::setEditor(TfrmEditTableProperties* editor)
{
    m_editor = editor;
}

TfrmEditTableProperties* GridContextMenu::editor()
{
    QWidget* form = m_grid.window();
    if (!m_editor)
        m_editor = form->findChild<TfrmEditTableProperties*>();
    if (!m_editor)
        m_editor = new TfrmEditTableProperties(form);
    return m_editor;
}

bool GridContextMenu::columnMatches(const QString& title, const QString& caption)
{
    // "Сумма|НДС" answers to "НДС" through "|НДС"; as a substring test it also answers to "НД".
    return title == caption || title.contains(u'|' + caption);
}

DataGrid* GridContextMenu::gridOfItem(const QAction* item)
{
    // The menu is the entry's parent (set in makeItem), and the menu's parent is taken as the form
    // to search.
    const auto* menu = item ? qobject_cast<const QMenu*>(item->parent()) : nullptr;
    const QObject* form = menu ? menu->parent() : nullptr;
    if (!form)
        return nullptr;
    DataGrid* found = nullptr;
    // Grids are searched at any depth under the form; when several share the menu, the last one
    // found is used.
    for (DataGrid* g : form->findChildren<DataGrid*>()) {
        if (g->indicatorMenu() == menu)
            found = g;
    }
    return found;
}

void GridContextMenu::popup(DataGrid& grid, const QPoint& pos)
{
    QMenu* menu = grid.indicatorMenu();
    if (!menu)
        return;
    // Each column sets every entry it matches, so when two columns match one entry, the later
    // column's visibility decides its mark.
    for (int i = 0; i < grid.columnCount(); ++i) {
        const GridColumn* c = grid.column(i);
        for (QAction* item : menu->actions()) {
            if (columnMatches(c->titleCaption(), itemCaption(item)))
                item->setChecked(c->isVisible());
        }
    }
    menu->popup(grid.mapToGlobal(pos));
}

void GridContextMenu::sortBy(DataGrid& grid, GridColumn* column)
{
    RecordSet* records = grid.recordSet();
    if (!records || !column)
        return;
    try {
        records->sortBy(column->fieldName());
    } catch (const DbError& e) {
        MessageBoxes::error(grid.window(), e.message());
    }
}

void GridContextMenu::columnItemClick(QAction* item)
{
    // Errors here are not shown.
    try {
        DataGrid* grid = gridOfItem(item);
        if (!grid)
            return;
        const QString caption = itemCaption(item);
        for (int i = 0; i < grid->columnCount(); ++i) {
            GridColumn* c = grid->column(i);
            // Each matching column is flipped on its own, so columns in different states each
            // change to the opposite state.
            if (columnMatches(c->titleCaption(), caption))
                c->setVisible(!c->isVisible());
        }
    } catch (...) {
    }
}

void GridContextMenu::tableSetupClick(QAction* item, TfrmEditTableProperties* editor)
{
    DataGrid* grid = gridOfItem(item);
    if (!grid)
        return;
    if (!editor)
        editor = of(*grid)->editor();
    // The menu's form offers its actions as additional buttons.
    QObject* form = item->parent()->parent();
    QStringList lines;
    // The editor fills lines only when the edit is accepted; setup then reapplies them and refills
    // the grid's own menu.
    if (editor->editGridLayout(*grid, form, lines))
        GridLayout::setup(*grid, grid->indicatorMenu(), lines);
}

void GridContextMenu::autoFitClick(QAction* item)
{
    DataGrid* grid = gridOfItem(item);
    const RecordSet* records = grid ? grid->recordSet() : nullptr;
    if (!records)
        return;
    // Every width is worked out first: a column without a field leaves them all as they were.
    QList<int> widths;
    // For a grid 500 wide and fields 100 and 140 wide, total is 250 and scale is 2, giving widths
    // 200 and 280.
    int total = 10;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const int f = records->fieldIndex(grid->column(i)->fieldName());
        if (f < 0)
            return;
        widths << DatasetModel::displayWidth(records->field(f));
        total += widths.last();
    }
    const double scale = double(grid->width()) / total;
    // The widths are set between beginUpdate and endUpdate, so the grid takes them as one change.
    grid->beginUpdate();
    for (int i = 0; i < grid->columnCount(); ++i)
        grid->column(i)->setWidth(int(widths[i] * scale));
    grid->endUpdate();
}

void GridContextMenu::doubleHeightClick(QAction* item)
{
    // Qt flips a checkable entry before it emits triggered, so isChecked is already the state
    // asked for.
    if (DataGrid* grid = gridOfItem(item))
        GridLayout::setDoubleHeight(*grid, item->isChecked());
}
