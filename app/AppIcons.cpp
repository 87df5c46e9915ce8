/*
 * Builds each icon on request by running one drawing function over a fresh transparent 32×32
 * pixmap with antialiasing on, then wrapping the finished pixmap in a QIcon. image() picks one of
 * four drawers by its Image value, and clearFilter() and collapsePanel() each have a drawer of
 * their own. Nothing is cached, so every call paints a new pixmap.
 */
#include "app/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A new QPixmap's contents are undefined, so it is filled transparent to let everything outside
// the drawn shapes show the background.
QPixmap canvas()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon drawn(void (*draw)(QPainter&))
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // Painting is ended before the pixmap is copied into the icon, so the icon holds the finished
    // picture.
    p.end();
    return QIcon(pm);
}

void drawAdd(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 139, 87));
    p.drawRoundedRect(13, 4, 6, 24, 2, 2);
    p.drawRoundedRect(4, 13, 24, 6, 2, 2);
}

void drawEdit(QPainter& p)
{
    // Moves the origin to the canvas centre and turns it 45 degrees, so the upright body and tip
    // drawn below come out diagonal.
    p.translate(16, 16);
    p.rotate(45);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(240, 180, 40));
    p.drawRect(-4, -13, 8, 20);
    p.setBrush(QColor(230, 200, 160));
    QPainterPath tip;
    tip.moveTo(-4, 7);
    tip.lineTo(4, 7);
    tip.lineTo(0, 14);
    tip.closeSubpath();
    p.drawPath(tip);
}

void drawDelete(QPainter& p)
{
    p.setPen(QPen(QColor(200, 40, 40), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(7, 7, 25, 25);
    p.drawLine(25, 7, 7, 25);
}

void drawPrint(QPainter& p)
{
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(9, 3, 14, 10);
    p.setBrush(QColor(110, 120, 140));
    p.drawRoundedRect(3, 12, 26, 12, 3, 3);
    p.setBrush(Qt::white);
    p.drawRect(9, 19, 14, 10);
    p.drawLine(12, 23, 20, 23);
    p.drawLine(12, 26, 20, 26);
}

void drawClear(QPainter& p)
{
    p.setPen(QPen(QColor(120, 120, 120), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(10, 10, 22, 22);
    p.drawLine(22, 10, 10, 22);
}

void drawCollapse(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 90, 130));
    QPainterPath a;
    a.moveTo(10, 6);
    a.lineTo(22, 16);
    a.lineTo(10, 26);
    a.closeSubpath();
    p.drawPath(a);
}

} // namespace

QIcon AppIcons::image(Image which)
{
    switch (which) {
    case Add:
        return drawn(drawAdd);
    case Edit:
        return drawn(drawEdit);
    case Delete:
        return drawn(drawDelete);
    case Print:
        return drawn(drawPrint);
    }
    // Reached only for a value outside the four enumerated cases, which gets an empty icon.
    return {};
}

QIcon AppIcons::clearFilter()
{
    return drawn(drawClear);
}
QIcon AppIcons::collapsePanel()
{
    return drawn(drawCollapse);
}
