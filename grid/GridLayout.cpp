/*
 * Reads a grid's look and columns into a GridLayoutDescription and writes it as lines through
 * GridLayoutWriter; GridLayoutReader applies lines back to a grid. setup applies lines (or the
 * grid's own current layout when there are none), resets the row height from the font and
 * reattaches the context menu. Stored text is split at CRLF into those lines first.
 */
#include "grid/GridLayout.h"

#include "grid/GridContextMenu.h"
#include "grid/GridLayoutDescription.h"
#include "grid/GridLayoutReader.h"
#include "grid/GridLayoutWriter.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"

#include <QAction>

GridLayoutDescription GridLayout::describe(const DataGrid& grid)
{
    GridLayoutDescription layout;
    const QFont font = grid.font();
    layout.gridName = grid.objectName();
    // Any row taller than the single height is written as double height.
    layout.doubleHeight = grid.rowHeight() >= 5;
    layout.fontSize = font.pointSize();
    layout.fontName = font.family();
    layout.fontColor = GridColor::toValue(grid.fontColor());
    layout.evenRowColor = GridColor::toValue(grid.evenRowColor());
    layout.oddRowColor = GridColor::toValue(grid.oddRowColor());
    for (int n = 0; n < grid.columnCount(); ++n) {
        const GridColumn* c = grid.column(n);
        const QFont cf = c->font();
        GridLayoutDescription::Column column;
        column.visible = c->isVisible();
        column.fieldName = c->fieldName();
        column.caption = c->titleCaption();
        column.format = c->displayFormat();
        column.width = c->width();
        column.readOnly = c->isReadOnly();
        column.fontColor = GridColor::toValue(c->fontColor());
        column.fontName = cf.family();
        column.fontSize = cf.pointSize();
        column.bold = cf.bold();
        column.italic = cf.italic();
        column.checkboxes = c->checkboxes();
        // A column is marked for a sum when it has any footer at all.
        column.sum = !c->footers().isEmpty();
        // A button that lost its action (its name matched none when read) is not kept.
        for (const GridEditButton& b : c->editButtons()) {
            if (b.action && !b.action->objectName().isEmpty())
                column.buttons << b.action->objectName();
        }
        layout.columns << column;
    }
    return layout;
}

QStringList GridLayout::toLines(const DataGrid& grid)
{
    return GridLayoutWriter::write(describe(grid));
}

void GridLayout::apply(const QStringList& lines, DataGrid& grid)
{
    GridLayoutReader::apply(lines, grid);
}

void GridLayout::setup(DataGrid& grid, QMenu* menu, const QStringList& lines)
{
    // With no lines the grid's own layout is written and applied again, so the steps after it
    // still run.
    apply(lines.isEmpty() ? toLines(grid) : lines, grid);
    // After apply, the height is rebuilt from the grid's font, e.g. 21 for a 9-point font whose
    // rows were double.
    setDoubleHeight(grid, hasDoubleHeight(grid));
    grid.setRowLines(1);
    GridContextMenu::attach(grid, menu);
}

QStringList GridLayout::storedLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // "a\r\nb\r\n" splits into "a", "b" and an empty part, and only that one trailing empty part
    // is dropped.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void GridLayout::setupFromStoredText(DataGrid& grid, QMenu* menu, const QString& text)
{
    setup(grid, menu, storedLines(text));
}

bool GridLayout::hasDoubleHeight(const DataGrid& grid)
{
    // With a 9-point font, height 21 counts as double and 4 does not.
    return grid.rowHeight() > grid.font().pointSize();
}

void GridLayout::setDoubleHeight(DataGrid& grid, bool on)
{
    // A 9-point font gives 9 + 12 = 21 for double height; single height is always 4.
    grid.setRowHeight(on ? grid.font().pointSize() + 12 : 4);
}
