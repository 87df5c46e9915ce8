#pragma once

#include "platform/widgets/ReportPreview.h"
#include "print/ReportColumn.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class DataGrid;
class QAbstractItemModel;
class QTableView;
class Report;
class ReportListPreparer;
class ReportRowSource;
struct ReportTable;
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

    // Prepares the student list from rows the report reads itself, a block at a time, so the
    // window answers meanwhile: the preview shows the first page as soon as it is full, and
    // its progress bar and cancel button while the rest is read. The column widths follow the
    // first rows' texts; later texts that are wider wrap. The end is told by listPrepared(),
    // listFailed() (the preview left empty) or listCancelled() (the preview left empty).
    void startList(const QList<ReportColumn>& columns, std::unique_ptr<ReportRowSource> rows,
                   const QString& filterLine = QString());
    // The grid's visible columns over the rows of the grid's set, read afresh with the same
    // select, conditions, parameters and order. Throws DbError.
    void startList(const DataGrid& grid, const QString& filterLine = QString());
    bool isPreparing() const;
    void cancelList();

  signals:
    void listPrepared();
    void listFailed(const QString& message);
    void listCancelled();

  private:
    void setTitles(const QString& filterLine, const QString& title);
    ReportTable tableOf(const QList<ReportColumn>& columns) const;
    void listEnded();
    void prepare(const QList<ReportColumn>& columns, QAbstractItemModel* model,
                 const QString& filterLine, const QString& title,
                 const std::optional<QString>& footer);

    Report* m_report;
    ReportXlsxExport* m_xlsExport;
    ReportPdfExport* m_pdfExport;
    ReportRtfExport* m_rtfExport;
    QPointer<ReportPreview> m_preview;
    QPointer<ReportListPreparer> m_preparer;
    QString m_lastError;
};
