#include "print/TDataPrint.h"

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/ReportPreview.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>

#include <exception>

namespace {

const QString kTitle = QStringLiteral("Список отфильтрованных студентов");
constexpr double kMmPerPixel = 25.4 / 96.0;

ReportTextObject titleMemo()
{
    ReportTextObject memo;
    memo.name = QStringLiteral("Memo1");
    memo.rectMm = QRectF(9.0, 8.0, 108.0, 5.0);
    memo.text = kTitle;
    memo.fontFamily = QStringLiteral("Arial");
    memo.fontSizePt = 10.0;
    memo.color = Qt::black;
    memo.alignment = Qt::AlignLeft | Qt::AlignTop;
    return memo;
}

// Shows values as a grid cell without a display format does.
class CellText : public QStyledItemDelegate
{
  public:
    QString operator()(const QVariant& value) const { return displayText(value, m_locale); }

  private:
    QLocale m_locale;
};

} // namespace

TDataPrint::TDataPrint(QObject* parent)
    : QObject(parent), m_report(new Report(this)), m_xlsExport(new ReportXlsxExport(this)),
      m_pdfExport(new ReportPdfExport(this)), m_rtfExport(new ReportRtfExport(this))
{
    setObjectName(QStringLiteral("DataPrint"));
    m_report->setObjectName(QStringLiteral("frxReportPrintList"));
    m_xlsExport->setObjectName(QStringLiteral("frxXLSExport1"));
    m_pdfExport->setObjectName(QStringLiteral("frxPDFExport1"));
    m_rtfExport->setObjectName(QStringLiteral("frxRTFExport1"));

    ReportPageSetup a4;
    a4.paperSizeMm = QSizeF(210.0, 297.0);
    a4.orientation = QPageLayout::Portrait;
    a4.marginsMm = QMarginsF(10.0, 10.0, 10.0, 10.0);
    m_report->setPageSetup(a4);
    m_report->setTitle(kTitle);
    m_report->setTitleObjects({titleMemo()});
    m_pdfExport->setCreator(QStringLiteral("Прием оплат"));
}

void TDataPrint::setPreview(ReportPreview* preview)
{
    m_preview = preview;
    if (!preview)
        return;
    preview->setZoom(1.0);
    preview->addExportFilter(m_pdfExport);
    preview->addExportFilter(m_xlsExport);
    preview->addExportFilter(m_rtfExport);
}

bool TDataPrint::prepareList(const QTableView* view)
{
    return prepareList(ReportColumn::visibleColumns(view), view ? view->model() : nullptr);
}

bool TDataPrint::prepareList(const QList<ReportColumn>& columns, QAbstractItemModel* model)
{
    m_lastError.clear();
    m_report->clearPrepared();
    try {
        prepare(columns, model);
    } catch (const ReportError& e) {
        m_lastError = e.message();
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    if (m_preview)
        m_preview->setDocument(m_report->preparedDocument());
    return m_lastError.isEmpty();
}

void TDataPrint::prepare(const QList<ReportColumn>& columns, QAbstractItemModel* model)
{
    if (!model)
        throw ReportError(QStringLiteral("Нет списка студентов для отчета"));
    // The list may hold only the rows shown so far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());

    ReportTable table;
    table.leftMm = titleMemo().rectMm.left();
    table.fontFamily = QStringLiteral("Arial");
    table.fontSizePt = 10.0;
    const int columnCount = model->columnCount();
    for (const ReportColumn& chosen : columns) {
        if (chosen.modelColumn < 0 || chosen.modelColumn >= columnCount)
            throw ReportError(QStringLiteral("Столбец %1 отсутствует в списке студентов")
                                  .arg(chosen.modelColumn));
        ReportTableColumn column;
        // A two-level grid title "Top|Bottom" prints on one line.
        column.caption = chosen.caption.split(QLatin1Char('|')).join(QLatin1Char(' ')).trimmed();
        column.widthMm = std::max(chosen.widthPx, 1) * kMmPerPixel;
        if (model->rowCount() > 0) {
            const QVariant align = model->index(0, chosen.modelColumn).data(Qt::TextAlignmentRole);
            if (align.isValid())
                column.alignment = Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask;
        }
        table.columns.append(column);
    }

    const CellText cellText;
    const int rowCount = model->rowCount();
    table.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(columns.size());
        for (const ReportColumn& chosen : columns)
            row.append(cellText(model->index(r, chosen.modelColumn).data(Qt::DisplayRole)));
        table.rows.append(row);
    }
    table.footer = QStringLiteral("Всего студентов: %1").arg(rowCount);
    m_report->prepare(table);
}
