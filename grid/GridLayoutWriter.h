#pragma once

#include <QStringList>

struct GridLayoutDescription;
class XmlElement;

// Writes the layout document. The only writer of its text, so a grid's layout and the one the
// properties editor makes come out alike.
class GridLayoutWriter
{
  public:
    static QStringList write(const GridLayoutDescription& layout);
    static void build(const GridLayoutDescription& layout, XmlElement& root);
};
