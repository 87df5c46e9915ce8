#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

// One text box of a prepared page. Geometry is in millimetres from the corner of the page's
// printable area (inside the margins).
struct ReportTextObject
{
    // Page headers repeat on every page; exports that flatten pages keep only the first copy.
    enum class Band : quint8
    {
        Body = 0,
        PageHeader = 1,
    };

    QString name;
    QRectF rectMm;
    QString text;
    QString fontFamily = QStringLiteral("Arial");
    double fontSizePt = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    QColor background; // invalid: transparent
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool frame = false;
    Band band = Band::Body;

    bool operator==(const ReportTextObject&) const = default;
};
