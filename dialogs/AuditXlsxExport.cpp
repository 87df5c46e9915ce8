/*
 * Writes the model's rows to a spreadsheet file through libxlsxwriter. A bold header row of the
 * model's captions stays frozen, and below it each entry takes one row, with the same text the
 * grid shows, wrapped and top-aligned. Every writer error becomes a ReportError. The workbook is
 * closed on every path, and the file is only written out when it closes.
 */
#include "dialogs/AuditXlsxExport.h"

#include "dialogs/AuditEntriesModel.h"
#include "platform/report/ReportError.h"

#include <QFile>
#include <xlsxwriter.h>

namespace {

// Turns any status other than LXW_NO_ERROR into a ReportError that carries the library's own
// message.
void check(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw ReportError(QString::fromUtf8(lxw_strerror(e)));
}

// Column widths in characters, by model column.
const double kWidths[] = {19, 24, 18, 34, 12, 60};

} // namespace

void AuditXlsxExport::write(const AuditEntriesModel& model, const QString& title,
                            const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        throw ReportError(QStringLiteral("Не удалось создать файл %1").arg(path));
    // The xlsx format limits sheet names to 31 characters, so a longer title is cut.
    lxw_worksheet* ws = workbook_add_worksheet(wb, title.left(31).toUtf8().constData());
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    lxw_format* cell = workbook_add_format(wb);
    format_set_text_wrap(cell);
    format_set_align(cell, LXW_ALIGN_VERTICAL_TOP);
    try {
        for (int c = 0; c < AuditEntriesModel::ColumnCount; ++c) {
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), kWidths[c], nullptr));
            const QByteArray caption =
                model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toUtf8();
            check(worksheet_write_string(ws, 0, lxw_col_t(c), caption.constData(), head));
        }
        // Freezing below row 0 keeps the captions in view while the rows scroll.
        worksheet_freeze_panes(ws, 1, 0);
        for (int r = 0; r < model.rowCount(); ++r) {
            for (int c = 0; c < AuditEntriesModel::ColumnCount; ++c) {
                const QByteArray text = model.text(r, c).toUtf8();
                // Data starts at row r + 1 because row 0 holds the captions.
                check(worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), text.constData(),
                                             cell));
            }
        }
    } catch (...) {
        // Closing frees the workbook before the first error is rethrown. The status of this close
        // is ignored, so that first error is the one reported.
        workbook_close(wb);
        throw;
    }
    // The file is assembled when the workbook closes, so a failure to write it shows only here.
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("Не удалось записать файл %1: %2")
                              .arg(path, QString::fromUtf8(lxw_strerror(closed))));
}
