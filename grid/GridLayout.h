#pragma once

#include <QStringList>

class DataGrid;
class QMenu;
struct GridLayoutDescription;

// A live grid and its layout document: the grid described and written as a document, a
// document read into the grid, and a grid set up from its stored document with its indicator
// menu. Needs no properties editor: that only edits a document.
class GridLayout
{
  public:
    static GridLayoutDescription describe(const DataGrid& grid);
    static QStringList toLines(const DataGrid& grid);
    // Rebuilds the grid's columns and look from the document.
    static void apply(const QStringList& lines, DataGrid& grid);

    // Applies lines, or the grid's present layout when there are none, then gives the grid
    // its indicator menu (see GridContextMenu; a null menu leaves it without one), its row
    // height and one line per row.
    static void setup(DataGrid& grid, QMenu* menu, const QStringList& lines);
    // The same from the text the layout is stored as: lines each ended by CR LF, empty when
    // the grid has no stored layout.
    static void setupFromStoredText(DataGrid& grid, QMenu* menu, const QString& text);
    static QStringList storedLines(const QString& text);

    // A row is double height when it is taller than the font's size in points.
    static bool hasDoubleHeight(const DataGrid& grid);
    // Double height is the font's size and 12 pixels, single height 4 pixels.
    static void setDoubleHeight(DataGrid& grid, bool on);
};
