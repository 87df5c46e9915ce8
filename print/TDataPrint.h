#pragma once

#include "platform/widgets/ReportPreview.h"
#include "print/ReportColumn.h"

#include <QObject>
#include <QPointer>
#include <optional>

class QAbstractItemModel;
class QTableView;
class Report;
class ReportPdfExport;
class ReportRtfExport;
class ReportXlsxExport;

// The printing module: the student list report, its export filters and the preview it is
// prepared into.
class TDataPrint : public QObject
{
    Q_OBJECT

  public:
    explicit TDataPrint(QObject* parent = nullptr);

    Report* frxReportPrintList() const { return m_report; }
    ReportXlsxExport* frxXLSExport1() const { return m_xlsExport; }
    ReportPdfExport* frxPDFExport1() const { return m_pdfExport; }
    ReportRtfExport* frxRTFExport1() const { return m_rtfExport; }

    // The preview the report is prepared into; the export filters are offered there.
    void setPreview(ReportPreview* preview);
    ReportPreview* preview() const { return m_preview; }

    // Prepares the report afresh from the model's rows (display texts), one table column per
    // column given, and shows it in the preview. The filter line, when given, is printed under
    // the title; an empty title keeps the student list's own. Columns take the width their
    // texts need, cells wrap, the page turns landscape for wide lists and every page is
    // numbered. The footer closes the list; none: the count of students, an empty text: no
    // line (a list that carries its own totals). On failure the
    // preview is left empty, the result is false and lastError() tells why.
    bool prepareList(const QList<ReportColumn>& columns, QAbstractItemModel* model,
                     const QString& filterLine = QString(), const QString& title = QString(),
                     const std::optional<QString>& footer = std::nullopt);
    // The same with the view's visible columns and its model.
    bool prepareList(const QTableView* view, const QString& filterLine = QString());
    QString lastError() const { return m_lastError; }

  private:
    void prepare(const QList<ReportColumn>& columns, QAbstractItemModel* model,
                 const QString& filterLine, const QString& title,
                 const std::optional<QString>& footer);

    Report* m_report;
    ReportXlsxExport* m_xlsExport;
    ReportPdfExport* m_pdfExport;
    ReportRtfExport* m_rtfExport;
    QPointer<ReportPreview> m_preview;
    QString m_lastError;
};
