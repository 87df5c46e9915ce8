#pragma once

#include "platform/report/ReportExportFilter.h"

// A spreadsheet of one sheet: the pages laid end to end as cells, page headers once.
class ReportXlsxExport : public ReportExportFilter
{
    Q_OBJECT

  public:
    using ReportExportFilter::ReportExportFilter;

    QString caption() const override { return QStringLiteral("Экспорт в Excel (XLSX)..."); }
    QString fileFilter() const override { return QStringLiteral("Книга Excel (*.xlsx)"); }
    QString extension() const override { return QStringLiteral("xlsx"); }
    void exportDocument(const ReportDocument& document, const QString& path) const override;

    QString sheetName() const { return m_sheetName; }
    void setSheetName(const QString& name) { m_sheetName = name; }
    // Page breaks of the sheet where the prepared pages break.
    bool pageBreaks() const { return m_pageBreaks; }
    void setPageBreaks(bool on) { m_pageBreaks = on; }

  private:
    QString m_sheetName = QStringLiteral("Отчет");
    bool m_pageBreaks = true;
};
