#include "grid/GridLayoutWriter.h"

#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlTextWriter.h"
#include "grid/GridLayoutNames.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"

#include <QAction>

using namespace GridLayoutNames;

namespace {

void addText(XmlElement& parent, const QString& name, const QString& value)
{
    parent.appendChild(name)->setText(value);
}

} // namespace

void GridLayoutWriter::build(const DataGrid& grid, XmlElement& root)
{
    root.clear();
    root.setName(grid.objectName());
    const QFont font = grid.font();
    root.setAttributes({
        {DoubleHeight, flag(grid.rowHeight() >= 5)},
        {ColumnCount, QString::number(grid.columnCount())},
        {GridFontSize, QString::number(font.pointSize())},
        {FontName, font.family()},
        {FontColor, QString::number(GridColor::toValue(grid.fontColor()))},
        {EvenRowColor, QString::number(GridColor::toValue(grid.evenRowColor()))},
        {OddRowColor, QString::number(GridColor::toValue(grid.oddRowColor()))},
    });
    for (int n = 0; n < grid.columnCount(); ++n) {
        const GridColumn* c = grid.column(n);
        XmlElement* e = root.appendChild(ColumnPrefix + QString::number(n));
        const QFont cf = c->font();
        addText(*e, Visible, flag(c->isVisible()));
        addText(*e, FieldName, c->fieldName());
        addText(*e, Caption, c->titleCaption());
        addText(*e, Format, c->displayFormat());
        addText(*e, Width, QString::number(c->width()));
        addText(*e, ReadOnly, flag(c->isReadOnly()));
        addText(*e, FontColor, QString::number(GridColor::toValue(c->fontColor())));
        addText(*e, FontName, cf.family());
        addText(*e, ColumnFontSize, QString::number(cf.pointSize()));
        addText(*e, Bold, flag(cf.bold()));
        addText(*e, Italic, flag(cf.italic()));
        addText(*e, Checkboxes, flag(c->checkboxes()));
        addText(*e, Sum, flag(!c->footers().isEmpty()));
        XmlElement* buttons = e->appendChild(Buttons);
        // A button that lost its action (its name matched none when read) is not kept.
        for (const GridEditButton& b : c->editButtons()) {
            if (b.action && !b.action->objectName().isEmpty())
                buttons->appendChild(b.action->objectName());
        }
    }
}

QStringList GridLayoutWriter::write(const DataGrid& grid)
{
    XmlElement root;
    build(grid, root);
    return XmlTextWriter::toLines(root);
}
