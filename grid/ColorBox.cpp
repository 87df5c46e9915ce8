/*
 * Fills its frame's contents with the colour its stored value converts to through GridColor, and
 * reports a mouse release only when it happens inside the box.
 */
#include "grid/ColorBox.h"

#include "platform/widgets/GridColor.h"

#include <QMouseEvent>
#include <QPainter>

ColorBox::ColorBox(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setMinimumSize(40, 20);
    setCursor(Qt::PointingHandCursor);
}

void ColorBox::setColorValue(int value)
{
    m_value = value;
    update();
}

QColor ColorBox::color() const
{
    return GridColor::toColor(m_value);
}

void ColorBox::paintEvent(QPaintEvent* event)
{
    {
        // The painter ends with this block, before QFrame::paintEvent draws the border over the
        // fill with its own painter.
        QPainter p(this);
        p.fillRect(contentsRect(), color());
    }
    QFrame::paintEvent(event);
}

void ColorBox::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A press dragged out of the box and released there emits nothing.
    if (rect().contains(event->position().toPoint()))
        emit mouseReleased(event->button());
}
