#pragma once

#include "platform/report/ReportExportFilter.h"

// PDF with the text kept as text (fonts embedded), so it can be searched and copied.
class ReportPdfExport : public ReportExportFilter
{
    Q_OBJECT

  public:
    using ReportExportFilter::ReportExportFilter;

    QString caption() const override { return QStringLiteral("Экспорт в PDF..."); }
    QString fileFilter() const override { return QStringLiteral("Документ PDF (*.pdf)"); }
    QString extension() const override { return QStringLiteral("pdf"); }
    void exportDocument(const ReportDocument& document, const QString& path) const override;
    void exportPages(const ReportPageSource& pages, const QString& path,
                     const ReportProgress& progress) const override;

    QString creator() const { return m_creator; }
    void setCreator(const QString& creator) { m_creator = creator; }
    // Document properties of the file; empty ones are left out.
    QString author() const { return m_author; }
    void setAuthor(const QString& author) { m_author = author; }
    QString subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }

  private:
    // Where the writer puts the document information it is finished with.
    static constexpr qsizetype kHeadBytes = 64 * 1024;
    QByteArray xmpMetadata(const QString& title) const;

    QString m_creator;
    QString m_author;
    QString m_subject;
};
