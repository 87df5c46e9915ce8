/*
 * Paints icons on a transparent 32×32 pixmap with antialiasing. The calendar is a framed page with
 * a red header band over a 4×3 grid of day squares. The calculator is a rounded body with a green
 * display above a 3×3 key grid.
 */
#include "platform/widgets/DbGlyphs.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap canvas()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QIcon DbGlyphs::calendar()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 5, 26, 24));
    p.fillRect(QRectF(3, 5, 26, 7), QColor(178, 34, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    // Day squares are 3 px wide at 6 px steps: columns start at x 6, 12, 18 and 24, rows at y 14,
    // 19 and 24.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(6 + col * 6, 14 + row * 5, 3, 3));
    }
    return QIcon(pm);
}

QIcon DbGlyphs::calculator()
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(QRectF(5, 2, 22, 28), 3, 3);
    p.setBrush(QColor(190, 215, 190));
    p.drawRect(QRectF(8, 5, 16, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(8 + col * 6, 14 + row * 5, 4, 3));
    }
    return QIcon(pm);
}
