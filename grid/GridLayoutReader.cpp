/*
 * Turns the document's lines into an element tree and rebuilds a live grid from it. The root's
 * attributes set the grid's font, colours and row height, then each child element becomes one
 * column, in document order. Every value is read with a default, and font sizes and column widths
 * are bounded to ranges the grid can show. Checkboxes and sums are kept only when the named field
 * exists in the grid's record set with a fitting type. Extra buttons are matched by object name to
 * actions on the grid's window. The whole rebuild runs inside one beginUpdate/endUpdate pair.
 */
#include "grid/GridLayoutReader.h"

#include "grid/GridLayoutNames.h"
#include "platform/core/RecordSet.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridColor.h"
#include "platform/xml/XmlElement.h"
#include "platform/xml/XmlTextReader.h"

#include <QAction>

using namespace GridLayoutNames;

namespace {

QString attribute(const XmlElement& root, const QString& name, const QString& fallback)
{
    // Reads a root attribute, unlike childText, which reads children. An attribute that is present
    // but empty returns empty, not the fallback.
    return root.hasAttribute(name) ? root.attribute(name) : fallback;
}

// What the grid can still show; a stored document may hold anything.
constexpr int MaxFontSize = 72;
constexpr int MinColumnWidth = 10;
constexpr int MaxColumnWidth = 2000;

// A size of zero or less keeps the font's own size.
void setPointSize(QFont& font, int size)
{
    if (size > 0)
        font.setPointSize(qMin(size, MaxFontSize));
}

// Plain colours are 24-bit; negative values name a system colour and stay as they are.
QColor color(int value)
{
    // Positive values are masked to their low 24 bits before GridColor converts them, e.g.
    // 0x01FFFFFF becomes 0xFFFFFF.
    return GridColor::toColor(value < 0 ? value : value & 0xFFFFFF);
}

QAction* findAction(const DataGrid& grid, const QString& name)
{
    // An empty name or no match yields null.
    if (name.isEmpty())
        return nullptr;
    const QWidget* form = grid.window();
    // Searches all descendants of the grid's top-level window by object name. With several
    // matches, the first one found is used.
    const QList<QAction*> actions = form->findChildren<QAction*>(name);
    return actions.isEmpty() ? nullptr : actions.first();
}

} // namespace

QString GridLayoutReader::childText(const XmlElement* element, const QString& tag,
                                    const QString& fallback)
{
    // A null element also gives the fallback, so callers need not check for a missing column
    // element.
    const XmlElement* child = element ? element->child(tag) : nullptr;
    return child ? child->text() : fallback;
}

int GridLayoutReader::exactField(const DataGrid& grid, const QString& name)
{
    const RecordSet* records = grid.recordSet();
    if (!records)
        return -1;
    for (int i = 0; i < records->fieldCount(); ++i) {
        // Names are compared with ==, so a column whose field differs only in letter case gets no
        // checkboxes and no sum.
        if (records->field(i).name == name)
            return i;
    }
    return -1;
}

std::unique_ptr<XmlElement> GridLayoutReader::parse(const QStringList& lines)
{
    auto root = std::make_unique<XmlElement>();
    XmlTextReader().readLines(lines, *root);
    // The root is unwrapped only when the read wrapper has no name, no attributes and exactly one
    // child that itself has no children. A root that holds columns is returned as read.
    if (root->name().isEmpty() && root->attributes().isEmpty() && root->childCount() == 1 &&
        root->childAt(0)->childCount() == 0)
        return root->takeChild(0);
    return root;
}

void GridLayoutReader::apply(const QStringList& lines, DataGrid& grid)
{
    apply(*parse(lines), grid);
}

void GridLayoutReader::apply(const XmlElement& root, DataGrid& grid)
{
    grid.beginUpdate();
    // Every column is removed first, so applying the same document twice gives the same columns
    // rather than doubling them.
    grid.clearColumns();

    QFont font = grid.font();
    // A missing or non-numeric size reads as 10 points. Sizes over 72 are cut to 72, and zero or
    // less keeps the grid's current size.
    setPointSize(font, toInt(attribute(root, GridFontSize, QString()), 10));
    font.setFamily(root.hasAttribute(FontName) ? root.attribute(FontName) : DefaultFontName);
    grid.setFont(font);
    grid.setFontColor(color(toInt(attribute(root, FontColor, QString()), 0)));
    // Each colour takes its own default, so a document that holds only some colours gets these
    // values for the rest, not the grid's earlier ones.
    grid.setEvenRowColor(color(toInt(attribute(root, EvenRowColor, QString()), 13488336)));
    grid.setOddRowColor(color(toInt(attribute(root, OddRowColor, QString()), 16777215)));
    // Only the exact text 1 turns on double height. With a 10-point font the row height is then
    // 22; otherwise it is 4.
    grid.setRowHeight(root.attribute(DoubleHeight) == QLatin1String("1") ? font.pointSize() + 12
                                                                         : 4);
    grid.setTitleFont(font);
    // The title takes the font just built and the font colour just set, so titles follow the
    // document, not earlier settings.
    grid.setTitleFontColor(grid.fontColor());

    // This may be null. It is dereferenced below only when exactField has found a field, which
    // needs a record set.
    const RecordSet* records = grid.recordSet();
    for (qsizetype i = 0; i < root.childCount(); ++i) {
        const XmlElement* e = root.childAt(i);
        GridColumn* c = grid.addColumn();
        c->setAlwaysShowEditButton(true);
        c->setTitleButton(true);
        c->setVisible(childText(e, Visible, QStringLiteral("1")) == QLatin1String("1"));
        c->setFieldName(childText(e, FieldName, QString()));
        c->setTitleCaption(childText(e, Caption, c->fieldName()));
        c->setDisplayFormat(childText(e, Format, QString()));
        // The width is converted, then bounded to 10..2000. For example, an empty width reads as
        // 40 and 5000 becomes 2000.
        c->setWidth(qBound(MinColumnWidth, toInt(childText(e, Width, QStringLiteral("40")), 40),
                           MaxColumnWidth));
        c->setReadOnly(childText(e, ReadOnly, QStringLiteral("1")) == QLatin1String("1"));
        c->setFontColor(color(toInt(childText(e, FontColor, QStringLiteral("0")), 0)));
        QFont cf = font;
        const QString name = childText(e, FontName, DefaultFontName);
        // A font element that is present but empty keeps the grid font's family instead of the
        // default name.
        if (!name.isEmpty())
            cf.setFamily(name);
        setPointSize(cf, toInt(childText(e, ColumnFontSize, QStringLiteral("11")), 11));
        cf.setBold(childText(e, Bold, QStringLiteral("1")) == QLatin1String("1"));
        cf.setItalic(childText(e, Italic, QStringLiteral("1")) == QLatin1String("1"));
        c->setFont(cf);

        const int field = exactField(grid, c->fieldName());
        const FieldType type = field >= 0 ? records->field(field).type : FieldType::Unknown;
        // Checkboxes start off and are turned on only for Boolean or Integer fields found in the
        // record set, whatever the document says.
        c->setCheckboxes(false);
        if (childText(e, Checkboxes, QStringLiteral("1")) == QLatin1String("1") && field >= 0)
            c->setCheckboxes(type == FieldType::Boolean || type == FieldType::Integer);
        // Checkbox columns get a vertical title.
        if (c->checkboxes())
            c->setTitleVertical(true);
        // A sum footer is added only for Float, Bcd or Integer fields. An unknown field has type
        // Unknown and gets none.
        if (childText(e, Sum, QStringLiteral("1")) == QLatin1String("1") &&
            (type == FieldType::Float || type == FieldType::Bcd || type == FieldType::Integer))
            c->addFooter({c->fieldName(), GridFooter::ValueType::Sum});

        if (const XmlElement* buttons = e->child(Buttons)) {
            for (qsizetype b = 0; b < buttons->childCount(); ++b) {
                GridEditButton button;
                // A button is added for each listed name. Only a found action fills in the
                // button's action, hint, glyph style and icon.
                if (QAction* action = findAction(grid, buttons->childAt(b)->name())) {
                    button.action = action;
                    button.hint = action->text();
                    button.style = GridEditButton::Style::Glyph;
                    // The grid's menu has no images: the action shows its own icon.
                    button.glyph = action->icon();
                }
                c->addEditButton(button);
            }
        }
    }
    grid.endUpdate();
}
