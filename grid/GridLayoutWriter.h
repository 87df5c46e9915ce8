#pragma once

#include <QStringList>

class DataGrid;
class XmlElement;

// Builds the layout document of a live grid.
class GridLayoutWriter
{
  public:
    static QStringList write(const DataGrid& grid);
    static void build(const DataGrid& grid, XmlElement& root);
};
