/*
 * Prepares the student list report in two ways: prepareList copies every row of an item model into
 * a table at once and returns whether it succeeded, while startList hands a row source to a
 * ReportListPreparer that builds pages in the background and reports through signals. Both paths
 * set the title and optional filter line through setTitles and build the table layout through
 * tableOf, so fonts, captions and placement match. The constructor creates the report and the PDF,
 * XLSX and RTF export objects as its children; setPreview offers those exports on the preview that
 * then receives documents or pages. m_preparer points at the latest list started.
 */
#include "print/TDataPrint.h"

#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportListPreparer.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportPdfExport.h"
#include "platform/report/ReportRtfExport.h"
#include "platform/report/ReportTextMeasure.h"
#include "platform/report/ReportXlsxExport.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/ReportPreview.h"
#include "print/CellText.h"
#include "print/SelectRowSource.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QTableView>

#include <exception>

namespace {

const QString kTitle = QStringLiteral("Список отфильтрованных студентов");
// Millimetres per pixel at 96 pixels per inch: a 64-pixel column becomes about 16.9 mm.
constexpr double kMmPerPixel = 25.4 / 96.0;

// The title text box sits at a fixed place near the page's top left; its left edge also sets the
// table's left edge in tableOf.
ReportTextObject titleMemo(const QString& text = kTitle)
{
    ReportTextObject memo;
    memo.name = QStringLiteral("Memo1");
    memo.rectMm = QRectF(9.0, 8.0, 108.0, 5.0);
    memo.text = text;
    memo.fontFamily = QStringLiteral("Arial");
    memo.fontSizePt = 10.0;
    memo.color = Qt::black;
    memo.alignment = Qt::AlignLeft | Qt::AlignTop;
    return memo;
}

// The filter line right under the title, as wide as the page allows and as tall as its text.
ReportTextObject filterMemo(const QString& text, const ReportPageSetup& setup)
{
    ReportTextObject memo = titleMemo(text);
    memo.name = QStringLiteral("FilterLine");
    const QRectF title = memo.rectMm;
    // The width is the printable width less the title's left offset of 9 mm.
    const double width = setup.printableRectMm().width() - title.left();
    const ReportTextMeasure measure(memo);
    const double textRoom = width - 2 * ReportPainter::kPaddingMm - 1.0;
    const int lines = measure.lineCount(text, textRoom);
    // One line keeps the title's 5 mm height; more lines take the line height times their count
    // plus padding on both sides, so three lines of height h need 3h plus twice the padding.
    const double height = lines == 1
                              ? title.height()
                              : lines * measure.lineHeightMm() + 2 * ReportPainter::kPaddingMm;
    // The line starts 1 mm below the title's bottom, at 14 mm (title top 8 plus height 5 plus 1).
    memo.rectMm = QRectF(title.left(), title.bottom() + 1.0, width, height);
    return memo;
}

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

    // A4 portrait with 10 mm margins; tableOf allows a wide table to turn the page landscape.
    ReportPageSetup a4;
    a4.paperSizeMm = QSizeF(210.0, 297.0);
    a4.orientation = QPageLayout::Portrait;
    a4.marginsMm = QMarginsF(10.0, 10.0, 10.0, 10.0);
    m_report->setPageSetup(a4);
    m_report->setTitle(kTitle);
    m_report->setTitleObjects({titleMemo()});
    m_pdfExport->setCreator(QStringLiteral("Прием оплат"));
    m_pdfExport->setAuthor(QStringLiteral("FastReport"));
    m_pdfExport->setSubject(QStringLiteral("FastReport PDF export"));
}

void TDataPrint::setPreview(ReportPreview* preview)
{
    m_preview = preview;
    if (!preview)
        return;
    // Each preview set here starts at 100% zoom and offers the three exports; a null preview only
    // clears m_preview.
    preview->setZoom(1.0);
    preview->addExportFilter(m_pdfExport);
    preview->addExportFilter(m_xlsExport);
    preview->addExportFilter(m_rtfExport);
}

bool TDataPrint::prepareList(const QTableView* view, const QString& filterLine)
{
    return prepareList(ReportColumn::visibleColumns(view), view ? view->model() : nullptr,
                       filterLine);
}

bool TDataPrint::prepareList(const QList<ReportColumn>& columns, QAbstractItemModel* model,
                             const QString& filterLine, const QString& title,
                             const std::optional<QString>& footer)
{
    // Errors are caught here, so both overloads report failure only through the result and
    // lastError, and the preview is handed the report's document either way.
    m_lastError.clear();
    m_report->clearPrepared();
    try {
        // An empty title falls back to the student list's own.
        prepare(columns, model, filterLine, title.isEmpty() ? kTitle : title, footer);
    } catch (const ReportError& e) {
        m_lastError = e.message();
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    if (m_preview)
        m_preview->setDocument(m_report->preparedDocument());
    return m_lastError.isEmpty();
}

void TDataPrint::prepare(const QList<ReportColumn>& columns, QAbstractItemModel* model,
                         const QString& filterLine, const QString& title,
                         const std::optional<QString>& footer)
{
    // A null model throws, which prepareList turns into lastError.
    if (!model)
        throw ReportError(QStringLiteral("Нет списка студентов для отчета"));
    // The list may hold only the rows shown so far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());

    setTitles(filterLine, title);
    // tableOf with no columns gives the shared layout; each chosen column is then built the same
    // way and added, so a bad index is rejected before any row is read.
    ReportTable table = tableOf({});
    const int columnCount = model->columnCount();
    for (const ReportColumn& chosen : columns) {
        if (chosen.modelColumn < 0 || chosen.modelColumn >= columnCount)
            throw ReportError(QStringLiteral("Столбец %1 отсутствует в списке студентов")
                                  .arg(chosen.modelColumn));
        ReportTableColumn column = tableOf({chosen}).columns.first();
        // Alignment comes from the first row's cell only, keeping its horizontal part; an empty
        // model keeps tableOf's default.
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
    // Each model row becomes one table row of its display values passed through CellText, in the
    // chosen columns' order.
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(columns.size());
        for (const ReportColumn& chosen : columns)
            row.append(cellText(model->index(r, chosen.modelColumn).data(Qt::DisplayRole)));
        table.rows.append(row);
    }
    // No footer gives the count of rows; an empty footer string is used as is, printing no line.
    table.footer = footer ? *footer : QStringLiteral("Всего студентов: %1").arg(rowCount);
    m_report->prepare(table);
}

void TDataPrint::setTitles(const QString& filterLine, const QString& title)
{
    QList<ReportTextObject> titles{titleMemo(title)};
    // A filter line of only spaces adds no second text box; any other has its runs of whitespace
    // collapsed to single spaces before it is measured.
    if (!filterLine.trimmed().isEmpty())
        titles.append(filterMemo(filterLine.simplified(), m_report->pageSetup()));
    m_report->setTitle(title);
    m_report->setTitleObjects(titles);
}

ReportTable TDataPrint::tableOf(const QList<ReportColumn>& columns) const
{
    ReportTable table;
    // The table starts at the title's left edge, 9 mm.
    table.leftMm = titleMemo().rectMm.left();
    table.fontFamily = QStringLiteral("Arial");
    table.fontSizePt = 10.0;
    // Every value prints whole: the columns follow their texts, not the grid's widths.
    table.fitToContent = true;
    table.landscapeWhenWide = true;
    table.pageNumberFormat = QStringLiteral("Стр. %1 из %2");
    for (const ReportColumn& chosen : columns) {
        ReportTableColumn column;
        // A two-level grid title "Top|Bottom" prints on one line.
        column.caption = chosen.caption.split(QLatin1Char('|')).join(QLatin1Char(' ')).trimmed();
        // Widths under one pixel count as one: a zero width gives 1 px, about 0.26 mm.
        column.widthMm = std::max(chosen.widthPx, 1) * kMmPerPixel;
        table.columns.append(column);
    }
    return table;
}

void TDataPrint::startList(const DataGrid& grid, const QString& filterLine)
{
    const QList<ReportColumn> columns = ReportColumn::visibleColumns(grid.view());
    startList(columns, SelectRowSource::fromGrid(grid, columns), filterLine);
}

void TDataPrint::startList(const QList<ReportColumn>& columns,
                           std::unique_ptr<ReportRowSource> rows, const QString& filterLine)
{
    // Any list still being prepared is asked to cancel first.
    cancelList();
    m_lastError.clear();
    m_report->clearPrepared();
    setTitles(filterLine, kTitle);
    // expected is read before rows moves into the preparer; -1 or 0 means unknown, and progress
    // then shows a bar with no fixed end.
    const qint64 expected = rows ? rows->expectedRows() : -1;
    auto* preparer = new ReportListPreparer(
        std::move(rows), m_report->pageSetup(), m_report->titleObjects(), tableOf(columns), kTitle,
        [](qint64 count) { return QStringLiteral("Всего студентов: %1").arg(count); }, this);
    m_preparer = preparer;
    if (m_preview) {
        m_preview->clear();
        m_preview->beginWork();
        m_preview->showProgress(0, 0, QStringLiteral("Подготовка отчета"));
        // The preview's cancel button reaches this preparer directly.
        connect(m_preview, &ReportPreview::cancelRequested, preparer, &ReportListPreparer::cancel);
    }
    connect(preparer, &ReportListPreparer::pagesStarted, this,
            [this](std::shared_ptr<const ReportListPages> pages) {
                if (m_preview)
                    m_preview->setPages(std::move(pages));
            });
    connect(preparer, &ReportListPreparer::progress, this,
            [this, expected](int pages, qint64 rows) {
                if (!m_preview)
                    return;
                m_preview->pagesAdded();
                const QString text = QStringLiteral("Подготовлено страниц: %1").arg(pages);
                // With a known row count progress runs in thousandths: 250 of 1000 rows shows 250
                // of 1000, and rows past the estimate are capped at it.
                if (expected > 0)
                    m_preview->showProgress(int(std::min<qint64>(rows, expected) * 1000 / expected),
                                            1000, text);
                else
                    m_preview->showProgress(0, 0, text);
            });
    // Each end, whether finished, failed or cancelled, calls listEnded so the preview leaves its
    // busy state and the preparer goes, then emits the matching signal.
    connect(preparer, &ReportListPreparer::finished, this, [this] {
        if (m_preview)
            m_preview->showProgress(1, 1, QString());
        listEnded();
        emit listPrepared();
    });
    connect(preparer, &ReportListPreparer::failed, this, [this](const QString& message) {
        m_lastError = message;
        if (m_preview)
            m_preview->clear();
        listEnded();
        emit listFailed(message);
    });
    connect(preparer, &ReportListPreparer::cancelled, this, [this] {
        if (m_preview)
            m_preview->clear();
        listEnded();
        emit listCancelled();
    });
    preparer->start();
}

void TDataPrint::listEnded()
{
    if (m_preview)
        m_preview->endWork();
    // The preparer is deleted later rather than now because listEnded runs inside handlers of the
    // preparer's own signals.
    if (m_preparer)
        m_preparer->deleteLater();
    m_preparer = nullptr;
}

bool TDataPrint::isPreparing() const
{
    // m_preparer is a QPointer, so it reads null once the preparer is destroyed.
    return m_preparer && m_preparer->isRunning();
}

void TDataPrint::cancelList()
{
    // Does nothing when no list was started or the last one has ended.
    if (m_preparer)
        m_preparer->cancel();
}
