/*
 * Paints the row indicator's sections: each gets the style's empty header look, and only the one
 * whose index equals the grid's current row gets a mark picked from the grid's record set.
 */
#include "platform/widgets/GridIndicatorHeader.h"

#include "platform/widgets/DataGrid.h"

#include <QPainter>
#include <QStyleOptionHeader>

GridIndicatorHeader::GridIndicatorHeader(DataGrid* grid, QWidget* parent)
    : QHeaderView(Qt::Vertical, parent), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize GridIndicatorHeader::sizeHint() const
{
    // Width is fixed at 12 pixels; height comes from the base class.
    return QSize(12, QHeaderView::sizeHint().height());
}

void GridIndicatorHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.text.clear();
    p->save();
    style()->drawControl(QStyle::CE_Header, &opt, p, this);
    p->restore();
    if (logicalIndex != m_grid->currentRow())
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(palette().color(QPalette::ButtonText));
    const RecordSet* records = m_grid->recordSet();
    const QPoint c = rect.center();
    // Inserting is tested before editing, so a new row shows '*' even while it is also being
    // edited; with no record set the arrow is drawn.
    if (records && records->isInserting()) {
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else if (records && records->isEditing()) {
        p->drawText(rect, Qt::AlignCenter, QStringLiteral("I"));
    } else {
        p->setBrush(palette().color(QPalette::ButtonText));
        const QPolygon arrow(
            {QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4)});
        p->drawPolygon(arrow);
    }
    p->restore();
}
