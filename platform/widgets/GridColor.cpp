#include "platform/widgets/GridColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// System colour indices and the palette roles that play their part here.
QColor systemColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 4:  // menu
    case 1:  // desktop
    case 12: // application workspace
        return pal.color(QPalette::Window);
    case 5: // window
        return pal.color(QPalette::Base);
    case 7: // menu text
    case 8: // window text
        return pal.color(QPalette::Text);
    case 13: // highlight
    case 2:  // active caption
        return pal.color(QPalette::Highlight);
    case 14: // highlight text
    case 9:  // caption text
        return pal.color(QPalette::HighlightedText);
    case 15: // button face
        return pal.color(QPalette::Button);
    case 16: // button shadow
        return pal.color(QPalette::Dark);
    case 17: // grey text
        return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return pal.color(QPalette::ButtonText);
    case 20: // button highlight
        return pal.color(QPalette::Light);
    case 21: // dark shadow
        return pal.color(QPalette::Shadow);
    case 22: // 3D light
        return pal.color(QPalette::Midlight);
    case 23: // tooltip text
        return pal.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return pal.color(QPalette::ToolTipBase);
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace

QColor GridColor::toColor(int value)
{
    if (value < 0)
        return systemColor(value & 0xFF);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int GridColor::toValue(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}
