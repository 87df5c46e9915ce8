/*
 * Paints, edits and handles clicks for a DataGrid's cells. paint fills the cell, draws any
 * always-shown edit buttons at its right edge, then either a check box for the model's check
 * columns or the cell's text, elided to one line with alignment from the column or else from the
 * field's type. Editors are a combo box when the column has a pick list, otherwise a frameless
 * line edit, kept left of the buttons. editorEvent turns left clicks into button actions or check
 * box toggles, and helpEvent shows a button's hint.
 */
#include "platform/widgets/GridItemDelegate.h"

#include "platform/widgets/DataGrid.h"
#include "platform/widgets/GridModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

namespace {

// Widest an edit button gets; narrow cells share their width equally among the buttons.
constexpr int kButtonWidth = 16;

} // namespace

GridItemDelegate::GridItemDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QRect GridItemDelegate::editButtonRect(const QRect& cell, int column, int n) const
{
    const GridColumn* c = m_grid->column(column);
    const int count = int(c->editButtons().size());
    // Buttons exist only when the column always shows them; an out-of-range n gives an empty
    // rectangle, which contains no point.
    if (!c->alwaysShowEditButton() || n < 0 || n >= count)
        return QRect();
    const int width = qMin(kButtonWidth, cell.width() / count);
    // Buttons are packed against the right edge with button 0 leftmost: with 2 buttons in an
    // 80-pixel cell, each is 16 wide and button 0 starts 32 pixels from the right.
    return QRect(cell.right() + 1 - (count - n) * width, cell.top(), width, cell.height());
}

QRect GridItemDelegate::checkBoxRect(const QRect& cell) const
{
    // At most 13 pixels, centred, and 2 pixels less than the cell height in short rows.
    const int size = qMin(13, cell.height() - 2);
    return QRect(cell.center().x() - size / 2, cell.center().y() - size / 2, size, size);
}

int GridItemDelegate::editButtonAt(const QRect& cell, int column, const QPoint& pos) const
{
    const int count = int(m_grid->column(column)->editButtons().size());
    for (int n = 0; n < count; ++n) {
        if (editButtonRect(cell, column, n).contains(pos))
            return n;
    }
    return -1;
}

void GridItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const int row = index.row();
    const int column = index.column();
    // Model columns beyond the grid's columns are not painted.
    if (column >= m_grid->columnCount())
        return;
    const GridColumn* c = m_grid->column(column);
    const GridCellParams params = m_grid->cellParams(row, column);
    const QWidget* widget = option.widget;
    // Without focus a selection shows only where the grid is told to keep it.
    const bool focused = widget && widget->hasFocus();
    const bool selected =
        (option.state & QStyle::State_Selected) && (focused || m_grid->keepSelectionVisible());
    // Keeping the selection visible also keeps the active colours when the window is inactive.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) || m_grid->keepSelectionVisible()
            ? QPalette::Active
            : QPalette::Inactive;

    p->save();
    QRect cell = option.rect;
    p->fillRect(cell, selected ? option.palette.brush(group, QPalette::Highlight)
                               : QBrush(params.background));

    const auto* model = qobject_cast<const GridModel*>(index.model());
    const QWidget* styleWidget = widget ? widget : m_grid;
    QStyle* style = styleWidget->style();

    // Edit buttons take the right edge of the cell.
    const int buttons = c->alwaysShowEditButton() ? int(c->editButtons().size()) : 0;
    for (int n = 0; n < buttons; ++n) {
        const GridEditButton& b = c->editButtons()[n];
        QStyleOptionButton bo;
        bo.rect = editButtonRect(cell, column, n);
        bo.state = QStyle::State_Enabled | QStyle::State_Raised;
        bo.palette = option.palette;
        style->drawControl(QStyle::CE_PushButtonBevel, &bo, p, styleWidget);
        QIcon icon = b.glyph;
        // A button without its own glyph borrows its action's icon; one with no icon or not of
        // Glyph style shows "...".
        if (icon.isNull() && b.action)
            icon = b.action->icon();
        if (b.style == GridEditButton::Style::Glyph && !icon.isNull()) {
            const int s = qMin(bo.rect.width(), bo.rect.height()) - 2;
            icon.paint(p, QRect(bo.rect.center().x() - s / 2, bo.rect.center().y() - s / 2, s, s));
        } else {
            p->setPen(option.palette.color(QPalette::ButtonText));
            p->drawText(bo.rect, Qt::AlignCenter, QStringLiteral("..."));
        }
    }
    // The rest of the cell ends one pixel left of button 0.
    if (buttons > 0)
        cell.setRight(editButtonRect(cell, column, 0).left() - 1);

    if (model && model->isCheckColumn(column)) {
        QStyleOptionButton box;
        box.rect = checkBoxRect(cell);
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                           : QStyle::State_Off);
        box.palette = option.palette;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, styleWidget);
    } else {
        Qt::Alignment align = c->alignment();
        // With no horizontal alignment set, numeric fields align right and all others, or a column
        // without a field, left.
        if (!(align & Qt::AlignHorizontal_Mask)) {
            const int f = m_grid->fieldIndexOf(*c);
            const RecordSet* records = m_grid->recordSet();
            align |= f >= 0 && records && isNumeric(records->field(f).type) ? Qt::AlignRight
                                                                            : Qt::AlignLeft;
        }
        if (!(align & Qt::AlignVertical_Mask))
            align |= Qt::AlignVCenter;
        p->setFont(params.font);
        p->setPen(selected ? option.palette.color(group, QPalette::HighlightedText)
                           : params.fontColor);
        const QRect textRect = cell.adjusted(2, 0, -2, 0);
        QString oneLine = params.text;
        // Line breaks become spaces so multi-line text stays on one elided line.
        oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
        const QString text =
            QFontMetrics(params.font).elidedText(oneLine, Qt::ElideRight, textRect.width());
        p->drawText(textRect, int(align), text);
    }
    // A dotted focus frame appears only when the grid allows editing.
    if (option.state & QStyle::State_HasFocus && m_grid->editingEnabled()) {
        p->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    const GridColumn* c = m_grid->column(index.column());
    QWidget* editor;
    // A pick list gives an editable combo box, so text outside the list can still be typed.
    if (!c->pickList().isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(c->pickList());
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    }
    editor->setFont(c->font());
    return editor;
}

void GridItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    // Doubles are edited as their displayed text rather than the raw number's string.
    const QString text =
        v.typeId() == QMetaType::Double ? index.data(Qt::DisplayRole).toString() : v.toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setEditText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

void GridItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else
        return;
    const QVariant old = index.data(Qt::EditRole);
    // Nothing is written when the text is unchanged, or when a null value is left empty, so
    // opening and closing an editor without typing sets no data.
    if (old.toString() == text || (old.isNull() && text.isEmpty()))
        return;
    // The value is passed as text, whatever the field's type.
    model->setData(index, text, Qt::EditRole);
}

void GridItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QRect r = option.rect;
    const GridColumn* c = m_grid->column(index.column());
    // Keeps the editor off the always-shown buttons so they stay clickable while editing.
    if (c->alwaysShowEditButton() && !c->editButtons().isEmpty())
        r.setRight(editButtonRect(r, index.column(), 0).left() - 1);
    editor->setGeometry(r);
}

bool GridItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Only left mouse presses, releases and double clicks are handled here; returning false leaves
    // other events to the view.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton)
        return false;
    const QPoint pos = me->position().toPoint();
    const int column = index.column();
    const int button = editButtonAt(option.rect, column, pos);
    if (button >= 0) {
        // The press that the button takes still makes its row current.
        if (event->type() == QEvent::MouseButtonPress)
            m_grid->view()->setCurrentIndex(index);
        if (event->type() == QEvent::MouseButtonRelease) {
            // Either the action or onClick runs, only on release, and the action wins when a
            // button has both.
            const GridEditButton b = m_grid->column(column)->editButtons()[button];
            if (b.action)
                b.action->trigger();
            else if (b.onClick)
                b.onClick();
        }
        return true;
    }
    const auto* gm = qobject_cast<const GridModel*>(model);
    if (gm && gm->isCheckColumn(column) && gm->isEditable(index.row(), column) &&
        checkBoxRect(option.rect).adjusted(-3, -3, 3, 3).contains(pos)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // The release toggles; release and double click report the event as handled, while the
        // press does not, so the view still processes it.
        return event->type() != QEvent::MouseButtonPress;
    }
    return false;
}

bool GridItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const int button = editButtonAt(option.rect, index.column(), event->pos());
        if (button >= 0) {
            const GridEditButton& b = m_grid->column(index.column())->editButtons()[button];
            // An explicit hint wins; without one the action's text is used, and a button with
            // neither shows no tooltip, leaving the base class to handle the event.
            const QString hint = !b.hint.isEmpty() || !b.action ? b.hint : b.action->text();
            if (!hint.isEmpty()) {
                QToolTip::showText(event->globalPos(), hint, view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
