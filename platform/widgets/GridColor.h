#pragma once

#include <QColor>

// Colour values as layout documents keep them: a 32-bit signed integer whose low byte is red,
// then green, then blue; a negative value (top byte 255) names a system colour by its index.
class GridColor
{
  public:
    static QColor toColor(int value);
    // A colour's value; always an explicit colour, never a system one.
    static int toValue(const QColor& color);
};
