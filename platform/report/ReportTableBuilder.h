#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportTable.h"
#include "platform/report/ReportTextMeasure.h"

#include <QHash>

#include <optional>

// Lays a table out over as many pages as it needs: the title objects on the first page, the
// column captions at the top of every page, the rows, the footer line after the last row and,
// when asked, the page numbers at the bottom of every page. A row never splits across pages.
//
// build() lays out a whole table at once. A builder object serves a list read row by row: it
// chooses the paper and the column widths from the rows the table holds (the first rows of the
// list), and then measures and places any row given to it.
class ReportTableBuilder
{
  public:
    static constexpr double kGapMm = 2.0;

    static ReportDocument build(const ReportPageSetup& setup,
                                const QList<ReportTextObject>& titleObjects,
                                const ReportTable& table);

    // Throws ReportError when the table does not fit the paper.
    ReportTableBuilder(const ReportPageSetup& setup, const QList<ReportTextObject>& titleObjects,
                       const ReportTable& table);

    const ReportPageSetup& pageSetup() const { return m_setup; }
    const ReportTable& table() const { return m_table; }
    const QList<ReportTextObject>& titleObjects() const { return m_titleObjects; }
    bool hasColumns() const { return !m_table.columns.isEmpty(); }
    // The height rows may fill on a page: above the page number line when pages are numbered.
    double areaHeight() const { return m_areaHeight; }
    double captionHeight() const { return m_captionHeight; }
    // Where the table starts under the titles on the first page, and whether the titles leave
    // it no room there (the table then starts on the second page).
    double titlesBottom() const;
    bool titlesFillFirstPage() const;
    // The height a row takes, cut to what a page holds under the captions.
    double rowHeight(const QStringList& row) const;

    void addCaptionRow(ReportPage& page, double top) const;
    void addRow(ReportPage& page, double top, double height, const QStringList& row) const;
    ReportTextObject footer(double top) const;
    ReportTextObject pageNumber(int page, int count) const;

  private:
    void measureContent();
    void chooseOrientation();
    void fitColumns();
    void fitToContent(double available);
    // Of a row of the table, or of the caption row.
    double rowHeight(int row, bool captions) const;
    // Whether a text surely fits on one line of the room, told without shaping it.
    bool fitsSurely(const QString& text, double room) const;
    // A cell text's width on one line, remembered for the texts met lately.
    double textWidth(const QString& text) const;
    ReportTextObject cell(double left, double top, double width, double height,
                          const QString& text) const;

    ReportPageSetup m_setup;
    ReportTable m_table;
    QList<ReportTextObject> m_titleObjects;
    QList<double> m_widths;
    // What each column needs for its widest text on one line, and for its widest word.
    QList<double> m_natural;
    QList<double> m_minimum;
    double m_tableWidth = 0;
    double m_captionHeight = 0;
    double m_areaHeight = 0;
    // Each cell's text on one line, row by row.
    QList<double> m_cellWidths;
    std::optional<ReportTextMeasure> m_cellText;
    std::optional<ReportTextMeasure> m_captionText;
    static constexpr qsizetype kKnownWidths = 20000;
    mutable QHash<QString, double> m_knownWidths;
    mutable QHash<char16_t, double> m_charWidths;
};
