/*
 * Sizes the popup and puts it at the anchor's bottom-left corner. It flips above the anchor when
 * it would pass the screen's bottom, and x is clamped so the right edge stays on screen without
 * crossing the left.
 */
#include "platform/widgets/DbPopupPlacement.h"

#include <QScreen>
#include <QWidget>

void DbPopupPlacement::showBelow(QWidget* popup, QWidget* anchor)
{
    popup->adjustSize();
    QPoint pos = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect avail = screen->availableGeometry();
        if (pos.y() + popup->height() > avail.bottom())
            pos.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height());
        pos.setX(qBound(avail.left(), pos.x(), qMax(avail.left(), avail.right() - popup->width())));
    }
    popup->move(pos);
    popup->show();
}
