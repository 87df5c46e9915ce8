#include "platform/report/ReportTableBuilder.h"

#include "platform/report/ReportError.h"

#include <algorithm>
#include <cmath>

namespace {

const QColor kCaptionBackground(0xE8, 0xE8, 0xE8);

} // namespace

ReportTableBuilder::ReportTableBuilder(const ReportPageSetup& setup, const ReportTable& table)
    : m_setup(setup), m_table(table)
{
}

ReportDocument ReportTableBuilder::build(const ReportPageSetup& setup,
                                         const QList<ReportTextObject>& titleObjects,
                                         const ReportTable& table)
{
    if (!setup.isValid())
        throw ReportError(QStringLiteral("Неверные размеры страницы отчета"));
    if (!(table.rowHeightMm > 0) || !(table.fontSizePt > 0))
        throw ReportError(QStringLiteral("Неверная высота строки или размер шрифта таблицы"));
    const double areaHeight = setup.printableRectMm().height();
    if (table.rowHeightMm * 2 > areaHeight)
        throw ReportError(QStringLiteral("Строка таблицы не помещается на странице"));

    ReportTableBuilder builder(setup, table);
    builder.fitColumns();

    ReportDocument doc;
    doc.setup = setup;
    ReportPage page;
    page.objects = titleObjects;
    double top = 0;
    for (const ReportTextObject& o : titleObjects)
        top = std::max(top, o.rectMm.bottom() + kGapMm);
    if (top + table.rowHeightMm * 2 > areaHeight && !titleObjects.isEmpty()) {
        // Titles fill the first page: the table starts on the next one.
        doc.pages.append(page);
        page = ReportPage();
        top = 0;
    }

    const bool hasColumns = !table.columns.isEmpty();
    const double rowHeight = table.rowHeightMm;
    if (hasColumns) {
        builder.addCaptionRow(page, top);
        top += rowHeight;
        for (const QStringList& row : table.rows) {
            if (top + rowHeight > areaHeight + 1e-6) {
                doc.pages.append(page);
                page = ReportPage();
                top = 0;
                builder.addCaptionRow(page, top);
                top += rowHeight;
            }
            builder.addRow(page, top, row);
            top += rowHeight;
        }
    }

    if (!table.footer.isEmpty()) {
        top += hasColumns ? kGapMm : 0;
        if (top + rowHeight > areaHeight + 1e-6) {
            doc.pages.append(page);
            page = ReportPage();
            top = 0;
        }
        const double available = setup.printableRectMm().width() - table.leftMm;
        ReportTextObject footer = builder.cell(
            table.leftMm, top, std::max(builder.m_tableWidth, available), table.footer);
        footer.frame = false;
        footer.name = QStringLiteral("Footer");
        page.objects.append(footer);
    }
    doc.pages.append(page);
    return doc;
}

void ReportTableBuilder::fitColumns()
{
    const double available = m_setup.printableRectMm().width() - m_table.leftMm;
    double total = 0;
    for (const ReportTableColumn& c : m_table.columns) {
        const double w = std::isfinite(c.widthMm) ? std::max(c.widthMm, 1.0) : 1.0;
        m_widths.append(w);
        total += w;
    }
    // Columns wider than the paper are narrowed in proportion.
    if (total > available && available > 0) {
        const double k = available / total;
        for (double& w : m_widths)
            w *= k;
        total = available;
    }
    m_tableWidth = total;
}

ReportTextObject ReportTableBuilder::cell(double left, double top, double width,
                                          const QString& text) const
{
    ReportTextObject o;
    o.rectMm = QRectF(left, top, width, m_table.rowHeightMm);
    o.text = text;
    o.fontFamily = m_table.fontFamily;
    o.fontSizePt = m_table.fontSizePt;
    o.frame = true;
    return o;
}

void ReportTableBuilder::addCaptionRow(ReportPage& page, double top) const
{
    double left = m_table.leftMm;
    for (int i = 0; i < m_table.columns.size(); ++i) {
        ReportTextObject o = cell(left, top, m_widths[i], m_table.columns[i].caption);
        o.bold = true;
        o.background = kCaptionBackground;
        o.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        o.band = ReportTextObject::Band::PageHeader;
        page.objects.append(o);
        left += m_widths[i];
    }
}

void ReportTableBuilder::addRow(ReportPage& page, double top, const QStringList& row) const
{
    double left = m_table.leftMm;
    for (int i = 0; i < m_table.columns.size(); ++i) {
        ReportTextObject o = cell(left, top, m_widths[i], i < row.size() ? row[i] : QString());
        o.alignment = (m_table.columns[i].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        page.objects.append(o);
        left += m_widths[i];
    }
}
