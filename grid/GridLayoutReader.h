#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class DataGrid;
class XmlElement;

// Rebuilds a live grid from a layout document. Reading never rejects a document: what is
// missing or does not convert takes its default.
class GridLayoutReader
{
  public:
    // The document's root element. A document whose root was written without content reads
    // as an unnamed element holding that root; the root itself is taken then.
    static std::unique_ptr<XmlElement> parse(const QStringList& lines);
    static void apply(const QStringList& lines, DataGrid& grid);
    static void apply(const XmlElement& root, DataGrid& grid);
    // Value of the first child named tag (letter case ignored); fallback when there is none.
    static QString childText(const XmlElement* element, const QString& tag,
                             const QString& fallback);
    // The field of the grid's data named exactly name (letter case counts); -1 when none.
    static int exactField(const DataGrid& grid, const QString& name);
};
