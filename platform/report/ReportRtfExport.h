#pragma once

#include "platform/report/ReportExportFilter.h"

// Rich text with one page per prepared page; each line of objects becomes a table row.
class ReportRtfExport : public ReportExportFilter
{
    Q_OBJECT

  public:
    using ReportExportFilter::ReportExportFilter;

    QString caption() const override { return QStringLiteral("Экспорт в RTF..."); }
    QString fileFilter() const override { return QStringLiteral("Документ RTF (*.rtf)"); }
    QString extension() const override { return QStringLiteral("rtf"); }
    void exportDocument(const ReportDocument& document, const QString& path) const override;
    // Page by page: only one page's rows are held at a time.
    void exportPages(const ReportPageSource& pages, const QString& path,
                     const ReportProgress& progress) const override;

    // The whole file; ASCII only.
    static QByteArray toRtf(const ReportDocument& document);
};
