/*
 * Keeps the pages of a long list in compact form. Rows are added one at a time and placed by
 * height on the open page. When a page is full, its texts are compressed and only the row heights
 * stay unpacked. page() rebuilds a stored page's objects through the shared table layout each time
 * it is called, so memory grows with the packed texts rather than with laid-out objects. finish
 * must come last; rows added after it are ignored.
 */
#include "platform/report/ReportListPages.h"

#include <QDataStream>
#include <QIODevice>

namespace {

QByteArray pack(const QList<QStringList>& rows)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream holds the row count, then for each row its cell count and each cell's UTF-8
    // bytes; unpack reads them back in the same order.
    out << quint32(rows.size());
    for (const QStringList& row : rows) {
        out << quint32(row.size());
        for (const QString& text : row)
            out << text.toUtf8();
    }
    // Fast compression: the texts of a page repeat a lot and the page is packed once.
    return qCompress(bytes, 1);
}

QList<QStringList> unpack(const QByteArray& packed)
{
    const QByteArray bytes = qUncompress(packed);
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    QList<QStringList> rows;
    rows.reserve(count);
    QByteArray text;
    // Both loops stop at the first stream error, so damaged data yields fewer rows instead of
    // reading past the end.
    for (quint32 r = 0; r < count && in.status() == QDataStream::Ok; ++r) {
        quint32 cells = 0;
        in >> cells;
        QStringList row;
        row.reserve(cells);
        for (quint32 c = 0; c < cells && in.status() == QDataStream::Ok; ++c) {
            in >> text;
            row.append(QString::fromUtf8(text));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

ReportListPages::ReportListPages(std::shared_ptr<const ReportTableBuilder> layout,
                                 const QString& title)
    : m_layout(std::move(layout)), m_title(title)
{
    const double captions = m_layout->titlesBottom();
    // When the titles fill the first page, page 0 holds only the titles and is closed at once, and
    // the next page starts with the captions at its top.
    if (m_layout->titlesFillFirstPage()) {
        // Titles fill the first page: the table starts on the next one.
        openPage(true, -1);
        closePage();
        openPage(false, m_layout->hasColumns() ? 0 : -1);
    } else {
        // Otherwise the captions go just below the titles. m_top is set after openPage because
        // openPage resets it to 0.
        openPage(true, m_layout->hasColumns() ? captions : -1);
        m_top = captions;
    }
    // m_top now marks where the first row goes, below the captions. For example, titles ending at
    // 40 mm with 8 mm captions put it at 48 mm.
    if (m_layout->hasColumns())
        m_top += m_layout->captionHeight();
}

void ReportListPages::openPage(bool titles, double captionTop)
{
    m_open = Page();
    m_open.titles = titles;
    m_open.captionTop = float(captionTop);
    m_openRows.clear();
    m_top = 0;
}

void ReportListPages::closePage()
{
    m_open.rows = pack(m_openRows);
    // Counts the compressed texts plus the bytes of the stored heights.
    m_packedBytes += m_open.rows.size() + qint64(m_open.heights.size() * sizeof(float));
    m_pages.push_back(std::move(m_open));
    m_open = Page();
    m_openRows.clear();
}

void ReportListPages::addRow(const QStringList& row)
{
    // Without columns there is no table, so rows are dropped and m_rowCount stays 0.
    if (m_finished || !m_layout->hasColumns())
        return;
    const double height = m_layout->rowHeight(row);
    // A row that would pass the bottom of the area opens a new page with the captions at its top.
    // The 1e-6 tolerance lets a row end exactly at the bottom.
    if (m_top + height > m_layout->areaHeight() + 1e-6) {
        closePage();
        openPage(false, 0);
        m_top = m_layout->captionHeight();
    }
    m_openRows.append(row);
    m_open.heights.push_back(float(height));
    m_top += height;
    ++m_rowCount;
}

void ReportListPages::finish(const QString& footer)
{
    if (m_finished)
        return;
    if (!footer.isEmpty()) {
        m_top += m_layout->hasColumns() ? ReportTableBuilder::kGapMm : 0;
        // The footer needs one table row's height after the gap. When it does not fit, it goes on
        // a fresh page with no titles or captions.
        if (m_top + m_layout->table().rowHeightMm > m_layout->areaHeight() + 1e-6) {
            closePage();
            openPage(false, -1);
        }
        m_open.footerTop = float(m_top);
        m_footer = footer;
    }
    // The last page is closed even with no rows and no footer, so a finished list has at least one
    // page.
    closePage();
    m_finished = true;
}

ReportPage ReportListPages::page(int index) const
{
    // An index out of range yields an empty page.
    if (index < 0 || index >= pageCount())
        return {};
    const Page& packed = m_pages[size_t(index)];
    ReportPage page;
    if (packed.titles)
        page.objects = m_layout->titleObjects();
    if (packed.captionTop >= 0) {
        m_layout->addCaptionRow(page, packed.captionTop);
        double top = packed.captionTop + m_layout->captionHeight();
        const QList<QStringList> rows = unpack(packed.rows);
        // Rows are placed at their stored heights, each below the previous one, up to whichever is
        // shorter: the texts or the heights.
        for (int r = 0; r < rows.size() && r < int(packed.heights.size()); ++r) {
            m_layout->addRow(page, top, packed.heights[size_t(r)], rows[r]);
            top += packed.heights[size_t(r)];
        }
    }
    if (packed.footerTop >= 0) {
        ReportTextObject footer = m_layout->footer(packed.footerTop);
        footer.text = m_footer;
        page.objects.append(footer);
    }
    // The page number uses the page count at the moment of reading, which grows while the list is
    // still being filled.
    if (!m_layout->table().pageNumberFormat.isEmpty())
        page.objects.append(m_layout->pageNumber(index, pageCount()));
    return page;
}
