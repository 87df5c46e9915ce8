/*
 * Writes a prepared report as one Excel sheet through libxlsxwriter. ReportCellGrid flattens the
 * pages into rows and merged column spans, keeping page headers only from the first page. Columns
 * and rows take the grid's millimetre sizes, and each object's style becomes a shared workbook
 * format. Texts that read back as plain decimals are written as numbers with a matching display
 * format, and page changes become horizontal page breaks when they are switched on.
 */
#include "platform/report/ReportXlsxExport.h"

#include "platform/report/ReportCellGrid.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <QHash>
#include <QPageSize>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <memory>
#include <vector>

namespace {

// Row heights are given in points and column widths in pixels at 96 per inch; a 5 mm row, for
// example, is about 14.2 pt.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPixelsPerMm = 96.0 / 25.4;
// Cell texts are cut to this many characters before they are written.
constexpr int kMaxText = 32767;

// Lets the unique_ptr close the workbook when an exception leaves exportDocument early.
struct WorkbookCloser
{
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};

// Joins every style field that a format carries, so that objects with equal keys share one format.
QString formatKey(const ReportTextObject& o)
{
    return QStringLiteral("%1|%2|%3%4%5%6|%7|%8|%9")
        .arg(o.fontFamily)
        .arg(o.fontSizePt)
        .arg(o.bold)
        .arg(o.italic)
        .arg(o.underline)
        .arg(o.frame)
        .arg(int(o.alignment))
        .arg(o.color.isValid() ? o.color.rgb() : 0)
        .arg(o.background.isValid() ? o.background.rgb() : 0xFFFFFFFFu);
}

lxw_color_t rgb(const QColor& c)
{
    // Keeps the 24 RGB bits and drops alpha.
    return lxw_color_t(c.rgb() & 0xFFFFFF);
}

class FormatCache
{
  public:
    explicit FormatCache(lxw_workbook* wb) : m_wb(wb) {}

    // decimals > 0: a number shown with exactly that many decimals, as its text was.
    lxw_format* get(const ReportTextObject& o, int decimals = 0)
    {
        const QString key = formatKey(o) + QLatin1Char('#') + QString::number(decimals);
        // Formats belong to the workbook and the cache only reuses them, so one format is added
        // per distinct style and decimal count.
        if (lxw_format* f = m_formats.value(key))
            return f;
        lxw_format* f = workbook_add_format(m_wb);
        format_set_font_name(f, o.fontFamily.toUtf8().constData());
        format_set_font_size(f, o.fontSizePt);
        if (o.bold)
            format_set_bold(f);
        if (o.italic)
            format_set_italic(f);
        if (o.underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (o.frame) {
            format_set_border(f, LXW_BORDER_THIN);
            // Table cells wrap in the sheet where they wrap on the page.
            format_set_text_wrap(f);
        }
        // Black, with rgb 0, is left as the default font colour.
        if (o.color.isValid() && rgb(o.color) != 0)
            format_set_font_color(f, rgb(o.color));
        if (o.background.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(o.background));
        }
        if (o.alignment & Qt::AlignHCenter)
            format_set_align(f, LXW_ALIGN_CENTER);
        else if (o.alignment & Qt::AlignRight)
            format_set_align(f, LXW_ALIGN_RIGHT);
        else
            format_set_align(f, LXW_ALIGN_LEFT);
        // The horizontal alignment is set above; vertical centring is added to the same format.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (decimals > 0)
            format_set_num_format(f, ("0." + QByteArray(decimals, '0')).constData());
        m_formats.insert(key, f);
        return f;
    }

  private:
    lxw_workbook* m_wb;
    QHash<QString, lxw_format*> m_formats;
};

// Text that reads back as the same number is written as a number, shown with as many
// decimals as the text has ("1500.00" stays 1500.00 in the cell, and adds up).
bool asNumber(const QString& text, double& value, int& decimals)
{
    // An optional minus, no leading zeros, at most 15 integer digits and 1 to 6 decimals. "007",
    // "1e5" and "1 500" stay text, while "-0.5" is a number with one decimal.
    static const QRegularExpression plain(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    decimals = int(m.capturedLength(3));
    return ok;
}

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("Ошибка записи книги Excel: %1")
                              .arg(QString::fromUtf8(lxw_strerror(err))));
}

uint8_t paperCode(const ReportPageSetup& setup)
{
    const QPageSize size(setup.paperSizeMm, QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    switch (size.id()) {
    case QPageSize::A4:
        return 9;
    case QPageSize::A3:
        return 8;
    case QPageSize::A5:
        return 11;
    case QPageSize::Letter:
        return 1;
    case QPageSize::Legal:
        return 5;
    default:
        return 0;
    }
}

} // namespace

void ReportXlsxExport::exportDocument(const ReportDocument& document, const QString& path) const
{
    if (document.isEmpty())
        throw ReportError(QStringLiteral("Отчет не содержит страниц"));
    const ReportCellGrid grid(document, ReportCellGrid::PageHeaders::FirstOnly);
    // A grid with too many rows or columns for one sheet is refused before any file is created.
    if (grid.rows().size() > LXW_ROW_MAX || grid.columnCount() > LXW_COL_MAX)
        throw ReportError(QStringLiteral("Отчет не помещается на лист Excel"));

    const QByteArray fileName = QFile::encodeName(path);
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new(fileName.constData()));
    if (!wb)
        throw ReportError(QStringLiteral("Не удалось создать файл %1").arg(path));

    const QByteArray title = document.title.toUtf8();
    lxw_doc_properties props{};
    props.title = const_cast<char*>(title.constData());
    workbook_set_properties(wb.get(), &props);

    // The sheet name is cut to 31 characters, and an empty name passes null so the library uses
    // its default.
    const QByteArray sheetName = m_sheetName.left(31).toUtf8();
    lxw_worksheet* ws =
        workbook_add_worksheet(wb.get(), sheetName.isEmpty() ? nullptr : sheetName.constData());
    if (!ws)
        throw ReportError(QStringLiteral("Неверное имя листа Excel: %1").arg(m_sheetName));

    const ReportPageSetup& setup = document.setup;
    worksheet_set_paper(ws, paperCode(setup));
    if (setup.orientation == QPageLayout::Landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    // Margins are given in inches.
    worksheet_set_margins(ws, setup.marginsMm.left() / 25.4, setup.marginsMm.right() / 25.4,
                          setup.marginsMm.top() / 25.4, setup.marginsMm.bottom() / 25.4);

    // Example: a 25.4 mm column is 96 px, and adding 0.5 rounds to the nearest pixel.
    for (int c = 0; c < grid.columnCount(); ++c)
        check(worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                          uint32_t(grid.columnWidthMm(c) * kPixelsPerMm + 0.5),
                                          nullptr));

    FormatCache formats(wb.get());
    std::vector<lxw_row_t> breaks;
    int lastPage = 0;
    for (int r = 0; r < grid.rows().size(); ++r) {
        const ReportCellGrid::Row& row = grid.rows()[r];
        // A break goes before the first row of each new page, with at most 1023 breaks.
        if (row.page != lastPage && r > 0 && breaks.size() < 1023)
            breaks.push_back(lxw_row_t(r));
        lastPage = row.page;
        check(worksheet_set_row(ws, lxw_row_t(r), row.heightMm * kPointsPerMm, nullptr));
        for (const ReportCellGrid::Cell& cell : row.cells) {
            const ReportTextObject& o = *cell.object;
            double number = 0;
            int decimals = 0;
            const bool numeric = asNumber(o.text, number, decimals);
            lxw_format* format = formats.get(o, numeric ? decimals : 0);
            const QByteArray text = o.text.left(kMaxText).toUtf8();
            const auto col = lxw_col_t(cell.column);
            // Spanning cells are merged and always written as text, numeric or not.
            if (cell.columnSpan > 1) {
                check(worksheet_merge_range(ws, lxw_row_t(r), col, lxw_row_t(r),
                                            lxw_col_t(cell.column + cell.columnSpan - 1),
                                            text.constData(), format));
                continue;
            }
            if (numeric)
                check(worksheet_write_number(ws, lxw_row_t(r), col, number, format));
            else
                check(worksheet_write_string(ws, lxw_row_t(r), col, text.constData(), format));
        }
    }
    if (m_pageBreaks && !breaks.empty()) {
        // The break list given to the library ends with a zero.
        breaks.push_back(0);
        check(worksheet_set_h_pagebreaks(ws, breaks.data()));
    }

    // Released from the unique_ptr so that close runs once and its error can be reported; earlier
    // throws close the workbook through WorkbookCloser instead.
    const lxw_error err = workbook_close(wb.release());
    if (err != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2")
                              .arg(path, QString::fromUtf8(lxw_strerror(err))));
}
