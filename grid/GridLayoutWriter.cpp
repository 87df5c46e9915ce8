/*
 * Builds the layout element tree from a description and turns it into lines of text. Grid-wide
 * settings become attributes of a root element named after the grid, together with a column count.
 * Each column becomes a child element whose values are text children in a fixed order, with the
 * extra buttons as empty elements named after their actions. Flags are written as 1 or 0 and unset
 * numbers as empty text, which the reader then replaces with its defaults.
 */
#include "grid/GridLayoutWriter.h"

#include "grid/GridLayoutDescription.h"
#include "grid/GridLayoutNames.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlTextWriter.h"

using namespace GridLayoutNames;

namespace {

void addText(XmlElement& parent, const QString& name, const QString& value)
{
    parent.appendChild(name)->setText(value);
}

QString number(const std::optional<int>& value)
{
    // An unset value gives empty text, e.g. an unset width is written as an empty element.
    return value ? QString::number(*value) : QString();
}

} // namespace

void GridLayoutWriter::build(const GridLayoutDescription& layout, XmlElement& root)
{
    // Clears the element first, so a reused root holds only this layout.
    root.clear();
    root.setName(layout.gridName);
    root.setAttributes({
        {DoubleHeight, flag(layout.doubleHeight)},
        {ColumnCount, QString::number(layout.columns.size())},
        {GridFontSize, QString::number(layout.fontSize)},
        {FontName, layout.fontName},
        {FontColor, QString::number(layout.fontColor)},
        {EvenRowColor, QString::number(layout.evenRowColor)},
        {OddRowColor, QString::number(layout.oddRowColor)},
    });
    for (qsizetype n = 0; n < layout.columns.size(); ++n) {
        const GridLayoutDescription::Column& c = layout.columns[n];
        XmlElement* e = root.appendChild(ColumnPrefix + QString::number(n));
        addText(*e, Visible, flag(c.visible));
        addText(*e, FieldName, c.fieldName);
        addText(*e, Caption, c.caption);
        addText(*e, Format, c.format);
        addText(*e, Width, number(c.width));
        addText(*e, ReadOnly, flag(c.readOnly));
        addText(*e, FontColor, number(c.fontColor));
        addText(*e, FontName, c.fontName);
        addText(*e, ColumnFontSize, number(c.fontSize));
        addText(*e, Bold, flag(c.bold));
        addText(*e, Italic, flag(c.italic));
        addText(*e, Checkboxes, flag(c.checkboxes));
        addText(*e, Sum, flag(c.sum));
        // The buttons element is written even when the list is empty, so every column has one.
        XmlElement* buttons = e->appendChild(Buttons);
        for (const QString& name : c.buttons)
            buttons->appendChild(name);
    }
}

QStringList GridLayoutWriter::write(const GridLayoutDescription& layout)
{
    XmlElement root;
    build(layout, root);
    return XmlTextWriter::toLines(root);
}
