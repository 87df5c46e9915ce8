/*
 * Paints the grid's top-left corner as one header section, adds a small downward triangle when the
 * grid asks for a drop-down sign, and hands every mouse press to the grid.
 */
#include "platform/widgets/GridIndicatorTitle.h"

#include "platform/widgets/DataGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

GridIndicatorTitle::GridIndicatorTitle(DataGrid* grid, QWidget* parent)
    : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("indicatorTitle"));
}

void GridIndicatorTitle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = rect();
    opt.position = QStyleOptionHeader::OnlyOneSection;
    p.save();
    style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    p.restore();
    if (!m_grid->indicatorDropDownSign())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::ButtonText));
    const QPoint c = rect().center();
    p.drawPolygon(QPolygon(
        {QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 4, c.y() - 1), QPoint(c.x(), c.y() + 3)}));
}

void GridIndicatorTitle::mousePressEvent(QMouseEvent* event)
{
    // The press position is mapped into the grid's coordinates and sent with the button for the
    // grid to report.
    m_grid->emitIndicatorTitlePress(event->button(), mapTo(m_grid, event->position().toPoint()));
}
