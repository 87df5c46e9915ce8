/*
 * Holds one column's settings for its DataGrid and asks the grid for what the column leaves unset:
 * width, font and font colour fall back to the grid's, and the caption falls back to the field
 * name. Each setter reports to the grid through changed. It passes true when sizes or layout can
 * change (field, title, width, visibility, font, footers) and false when only drawing differs.
 * setTitleButton and setPickList notify nothing.
 */
#include "platform/widgets/GridColumn.h"

#include "platform/widgets/DataGrid.h"

GridColumn::GridColumn(DataGrid* grid) : m_grid(grid) {}

int GridColumn::index() const
{
    return m_grid->columnIndex(this);
}

void GridColumn::setFieldName(const QString& name)
{
    m_fieldName = name;
    changed(true);
}

QString GridColumn::titleCaption() const
{
    return m_caption ? *m_caption : m_fieldName;
}

void GridColumn::setTitleCaption(const QString& caption)
{
    m_caption = caption;
    changed(true);
}

void GridColumn::setTitleVertical(bool on)
{
    m_titleVertical = on;
    changed(true);
}

void GridColumn::setDisplayFormat(const QString& format)
{
    m_displayFormat = format;
    changed();
}

int GridColumn::width() const
{
    // -1 marks a column never sized, so the grid decides; setWidth clamps negatives to 0, so once
    // set the column never goes back to the grid's width.
    return m_width >= 0 ? m_width : m_grid->defaultColumnWidth(*this);
}

void GridColumn::setWidth(int pixels)
{
    m_width = qMax(0, pixels);
    changed(true);
}

void GridColumn::setVisible(bool on)
{
    m_visible = on;
    changed(true);
}

void GridColumn::setReadOnly(bool on)
{
    m_readOnly = on;
    changed();
}

QFont GridColumn::font() const
{
    return m_font ? *m_font : m_grid->font();
}

void GridColumn::setFont(const QFont& font)
{
    m_font = font;
    changed(true);
}

QColor GridColumn::fontColor() const
{
    return m_fontColor ? *m_fontColor : m_grid->fontColor();
}

void GridColumn::setFontColor(const QColor& color)
{
    m_fontColor = color;
    changed();
}

void GridColumn::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    changed();
}

void GridColumn::setCheckboxes(bool on)
{
    m_checkboxes = on;
    changed();
}

void GridColumn::addFooter(const GridFooter& footer)
{
    m_footers.append(footer);
    changed(true);
}

void GridColumn::clearFooters()
{
    m_footers.clear();
    changed(true);
}

void GridColumn::addEditButton(const GridEditButton& button)
{
    m_editButtons.append(button);
    changed();
}

void GridColumn::clearEditButtons()
{
    m_editButtons.clear();
    changed();
}

void GridColumn::setAlwaysShowEditButton(bool on)
{
    m_alwaysShowEditButton = on;
    changed();
}

void GridColumn::changed(bool geometry)
{
    m_grid->columnChanged(this, geometry);
}
