#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

struct ReportTableColumn
{
    QString caption;
    double widthMm = 20.0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Rows of text laid out as a table under the report's title, with a closing line after them.
struct ReportTable
{
    QList<ReportTableColumn> columns;
    QList<QStringList> rows;
    QString footer;
    double leftMm = 0.0;
    double rowHeightMm = 5.0;
    QString fontFamily = QStringLiteral("Arial");
    double fontSizePt = 10.0;
    // Column widths follow the texts rather than widthMm: each column gets what its widest text
    // needs, and when the page is too narrow the columns shrink in proportion to that need, no
    // column below its widest word. Cells then wrap and a row grows to its tallest cell.
    bool fitToContent = false;
    // With fitToContent, a portrait page turns landscape when the texts need more width.
    bool landscapeWhenWide = false;
    // Printed at the bottom of every page, "%1" the page number and "%2" the page count;
    // empty: no page numbers.
    QString pageNumberFormat;
};
