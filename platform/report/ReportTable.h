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
};
