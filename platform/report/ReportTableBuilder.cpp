/*
 * Turns a ReportTable into prepared pages of framed text boxes. The constructor checks the paper
 * and row sizes. For fitted tables it then measures every caption and cell once, may turn the page
 * landscape, and fixes the column widths, the caption height and the height left for rows; all
 * later layout reads these. build() uses one builder to place the titles, a caption row on each
 * page, the rows, the footer and the page numbers, starting a new page whenever the next row would
 * pass the area height. The public rowHeight() and addRow() let a caller place rows one by one
 * with the same widths.
 */
#include "platform/report/ReportTableBuilder.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ReportTextMeasure.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QColor kCaptionBackground(0xE8, 0xE8, 0xE8);
// Screens and printers draw text a little wider or narrower than it measures; this keeps a
// fitted text inside its cell on all of them.
constexpr double kSlackFactor = 1.05;
constexpr double kSlackMm = 0.6;
// Space above and below the wrapped lines of a multi-line cell.
constexpr double kLinePaddingMm = 0.5;

double sum(const QList<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

ReportTextObject style(const ReportTable& table, bool bold)
{
    ReportTextObject o;
    o.fontFamily = table.fontFamily;
    o.fontSizePt = table.fontSizePt;
    o.bold = bold;
    return o;
}

// The cell width a text of textMm needs. For example, 30 mm gives 30 × 1.05 + 0.6 = 32.1 mm, plus
// twice the painter's padding. textRoom is its exact inverse, so a column of padded(t) has room
// for exactly t.
double padded(double textMm)
{
    return textMm * kSlackFactor + kSlackMm + 2 * ReportPainter::kPaddingMm;
}

// The width a text may take inside a cell, so that it fits whatever device draws it.
double textRoom(double cellMm)
{
    // The 0.1 mm floor keeps a cell that is too narrow from giving zero or negative room to
    // lineCount.
    return std::max((cellMm - kSlackMm - 2 * ReportPainter::kPaddingMm) / kSlackFactor, 0.1);
}

} // namespace

ReportTableBuilder::ReportTableBuilder(const ReportPageSetup& setup,
                                       const QList<ReportTextObject>& titleObjects,
                                       const ReportTable& table)
    : m_setup(setup), m_table(table), m_titleObjects(titleObjects)
{
    if (!setup.isValid())
        throw ReportError(QStringLiteral("Неверные размеры страницы отчета"));
    // Written as !(x > 0) so that NaN is rejected along with zero and negatives.
    if (!(table.rowHeightMm > 0) || !(table.fontSizePt > 0))
        throw ReportError(QStringLiteral("Неверная высота строки или размер шрифта таблицы"));
    // The caption and one body row must both fit the printable height.
    if (table.rowHeightMm * 2 > setup.printableRectMm().height())
        throw ReportError(QStringLiteral("Строка таблицы не помещается на странице"));
    // Bold measurer for captions and plain one for cells; measureContent, fitColumns and rowHeight
    // dereference them, so they are built first.
    m_captionText.emplace(style(m_table, true));
    m_cellText.emplace(style(m_table, false));
    // The orientation is chosen from the measured natural widths. It must come before fitColumns
    // and the area height, which read the chosen page's size.
    if (table.fitToContent) {
        measureContent();
        chooseOrientation();
    }
    fitColumns();
    const double pageHeight = m_setup.printableRectMm().height();
    // The page numbers keep a line of their own at the bottom.
    m_areaHeight =
        table.pageNumberFormat.isEmpty() ? pageHeight : pageHeight - table.rowHeightMm - kGapMm;
    // Checked again because a landscape page is shorter and the page-number line takes part of the
    // height.
    if (table.rowHeightMm * 2 > m_areaHeight)
        throw ReportError(QStringLiteral("Строка таблицы не помещается на странице"));
}

// The lowest title bottom plus the gap; 0 without titles, so the table then starts at the top.
double ReportTableBuilder::titlesBottom() const
{
    double top = 0;
    for (const ReportTextObject& o : m_titleObjects)
        top = std::max(top, o.rectMm.bottom() + kGapMm);
    return top;
}

// Always false without titles, so no empty first page is emitted. Example: area 270, titles ending
// at 260, caption 6 and row 5 give 271 > 270, so the table starts on page two.
bool ReportTableBuilder::titlesFillFirstPage() const
{
    return !m_titleObjects.isEmpty() &&
           titlesBottom() + m_captionHeight + m_table.rowHeightMm > m_areaHeight;
}

// For rows placed one at a time, which measureContent never saw: a wide text wraps inside the
// chosen columns instead of widening them. Cells past the column count are ignored.
double ReportTableBuilder::rowHeight(const QStringList& row) const
{
    double height = m_table.rowHeightMm;
    if (m_table.fitToContent) {
        const ReportTextMeasure& measure = *m_cellText;
        int lines = 1;
        for (int i = 0; i < m_widths.size() && i < row.size(); ++i) {
            const QString& text = row[i];
            if (text.isEmpty())
                continue;
            const double room = textRoom(m_widths[i]);
            // Cheapest test first: the per-character estimate, then the cached exact width. Only a
            // text that fails both is wrapped by lineCount.
            if (fitsSurely(text, room) || textWidth(text) <= room)
                continue;
            lines = std::max(lines, measure.lineCount(text, room));
        }
        // Example: 3 lines of 4.5 mm plus 0.5 mm above and below give 14.5 mm, unless rowHeightMm
        // is larger.
        if (lines > 1)
            height = std::max(height, lines * measure.lineHeightMm() + 2 * kLinePaddingMm);
    }
    // Capped so that a row together with the captions above it never exceeds a page's area.
    return std::min(height, m_areaHeight - m_captionHeight);
}

bool ReportTableBuilder::fitsSurely(const QString& text, double room) const
{
    // The characters' own advances added up, with a margin for kerning and rounding: most
    // cells fit by far and need no shaping of the whole text.
    double sum = 0;
    for (const QChar c : text) {
        auto known = m_charWidths.constFind(c.unicode());
        if (known == m_charWidths.cend())
            known = m_charWidths.insert(c.unicode(), m_cellText->widthMm(QString(c)));
        sum += *known;
    }
    // Example: advances summing to 40 mm pass only when the room is at least 41.1 mm.
    return sum * 1.02 + 0.3 <= room;
}

double ReportTableBuilder::textWidth(const QString& text) const
{
    // Names, faculties and countries repeat from row to row: most widths are known already.
    const auto known = m_knownWidths.constFind(text);
    if (known != m_knownWidths.cend())
        return *known;
    // At kKnownWidths entries the cache is emptied whole rather than pruned, which bounds its
    // memory on long lists.
    if (m_knownWidths.size() >= kKnownWidths)
        m_knownWidths.clear();
    const double width = m_cellText->widthMm(text);
    m_knownWidths.insert(text, width);
    return width;
}

ReportDocument ReportTableBuilder::build(const ReportPageSetup& setup,
                                         const QList<ReportTextObject>& titleObjects,
                                         const ReportTable& table)
{
    // The constructor may throw ReportError, in which case no document is built.
    const ReportTableBuilder builder(setup, titleObjects, table);
    ReportDocument doc;
    doc.setup = builder.m_setup;
    const double areaHeight = builder.m_areaHeight;

    ReportPage page;
    page.objects = titleObjects;
    double top = builder.titlesBottom();
    const double captionHeight = builder.m_captionHeight;
    if (builder.titlesFillFirstPage()) {
        // Titles fill the first page: the table starts on the next one.
        doc.pages.append(page);
        page = ReportPage();
        top = 0;
    }

    // Without columns the rows are not placed at all; only the titles, footer and page numbers
    // appear.
    const bool hasColumns = !table.columns.isEmpty();
    const double rowHeight = table.rowHeightMm;
    if (hasColumns) {
        builder.addCaptionRow(page, top);
        top += captionHeight;
        for (int rowIndex = 0; rowIndex < table.rows.size(); ++rowIndex) {
            const QStringList& row = table.rows[rowIndex];
            // Fitted rows use the heights worked out from measureContent's per-cell widths, looked
            // up by row index; otherwise every row has the fixed height.
            double height = table.fitToContent ? builder.rowHeight(rowIndex, false) : rowHeight;
            // A row taller than a page is cut rather than split.
            height = std::min(height, areaHeight - captionHeight);
            // The 1e-6 tolerance keeps a row that ends exactly at the area's bottom on its page
            // despite rounding. A new page repeats the caption row.
            if (top + height > areaHeight + 1e-6) {
                doc.pages.append(page);
                page = ReportPage();
                top = 0;
                builder.addCaptionRow(page, top);
                top += captionHeight;
            }
            builder.addRow(page, top, height, row);
            top += height;
        }
    }

    // The footer takes one fixed row, a gap below the last row; if that passes the area, it goes
    // alone to a new page.
    if (!table.footer.isEmpty()) {
        top += hasColumns ? kGapMm : 0;
        if (top + rowHeight > areaHeight + 1e-6) {
            doc.pages.append(page);
            page = ReportPage();
            top = 0;
        }
        page.objects.append(builder.footer(top));
    }
    // The last page is always appended, so a table without rows or footer still yields one page.
    doc.pages.append(page);
    // The numbers are added only after all pages exist, because each one shows the total count.
    if (!table.pageNumberFormat.isEmpty())
        for (int p = 0; p < doc.pages.size(); ++p)
            doc.pages[p].objects.append(builder.pageNumber(p, int(doc.pages.size())));
    return doc;
}

// Reaches at least the printable right edge, and further when the columns overflow it. It has no
// frame and is named so that it can be found.
ReportTextObject ReportTableBuilder::footer(double top) const
{
    const double available = m_setup.printableRectMm().width() - m_table.leftMm;
    ReportTextObject o = cell(m_table.leftMm, top, std::max(m_tableWidth, available),
                              m_table.rowHeightMm, m_table.footer);
    o.frame = false;
    o.name = QStringLiteral("Footer");
    return o;
}

// For each column, natural is the widest one-line text among the caption and the cells, and word
// is the widest unbreakable word; both are padded into cell widths. Each cell's one-line width is
// stored in m_cellWidths at r × columns + i; empty and missing cells stay 0.
void ReportTableBuilder::measureContent()
{
    const ReportTextMeasure& captions = *m_captionText;
    const ReportTextMeasure& cells = *m_cellText;
    const int columns = int(m_table.columns.size());
    m_cellWidths.fill(0.0, m_table.rows.size() * columns);
    for (int i = 0; i < columns; ++i) {
        const QString& caption = m_table.columns[i].caption;
        double natural = captions.widthMm(caption);
        double word = captions.widestWordMm(caption);
        for (int r = 0; r < m_table.rows.size(); ++r) {
            const QStringList& row = m_table.rows[r];
            if (i >= row.size() || row[i].isEmpty())
                continue;
            const double width = cells.widthMm(row[i]);
            m_cellWidths[r * columns + i] = width;
            // A cell no wider than the widest word so far can raise neither value, because a
            // text's widest word is no wider than the text and natural never falls below word;
            // skipping it saves the split into words.
            if (width <= word)
                continue;
            natural = std::max(natural, width);
            word = std::max(word, cells.widestWordMm(row[i]));
        }
        m_natural.append(padded(natural));
        // The min keeps each minimum at or below its natural width, so the share in fitToContent
        // stays between 0 and 1.
        m_minimum.append(std::min(padded(word), padded(natural)));
    }
}

// Turns only a portrait page, and only when the natural widths overflow it, the landscape page is
// wider and its height holds at least four rows.
void ReportTableBuilder::chooseOrientation()
{
    if (!m_table.landscapeWhenWide || m_setup.orientation != QPageLayout::Portrait)
        return;
    ReportPageSetup turned = m_setup;
    turned.orientation = QPageLayout::Landscape;
    const double portrait = m_setup.printableRectMm().width() - m_table.leftMm;
    const double landscape = turned.printableRectMm().width() - m_table.leftMm;
    if (sum(m_natural) > portrait + 1e-6 && landscape > portrait &&
        turned.printableRectMm().height() >= m_table.rowHeightMm * 4)
        m_setup = turned;
}

void ReportTableBuilder::fitColumns()
{
    const double available = m_setup.printableRectMm().width() - m_table.leftMm;
    if (m_table.fitToContent) {
        fitToContent(available);
    } else {
        double total = 0;
        for (const ReportTableColumn& c : m_table.columns) {
            // Non-finite widths become 1 mm, and smaller ones are raised to 1 mm.
            const double w = std::isfinite(c.widthMm) ? std::max(c.widthMm, 1.0) : 1.0;
            m_widths.append(w);
            total += w;
        }
        // Columns wider than the paper are narrowed in proportion.
        if (total > available && available > 0) {
            // Example: columns of 150 and 100 mm on 180 mm available give k = 0.72, so 108 and 72
            // mm.
            const double k = available / total;
            for (double& w : m_widths)
                w *= k;
        }
    }
    m_tableWidth = sum(m_widths);
    // In fitted mode the captions wrap within the column widths just as cells do; in fixed mode
    // they take one row height.
    m_captionHeight = m_table.fitToContent ? rowHeight(0, true) : m_table.rowHeightMm;
}

void ReportTableBuilder::fitToContent(double available)
{
    const double natural = sum(m_natural);
    const double minimum = sum(m_minimum);
    m_widths = m_natural;
    // The natural widths are kept when they fit, or when there is no width to share at all.
    if (natural <= available || available <= 0)
        return;
    // Example: natural 200, minimum 100 and available 150 give share 0.5, so a column of minimum
    // 20 and natural 60 gets 40 mm. When even the minimums overflow, for example 200 mm on 150 mm,
    // each minimum is scaled by 0.75.
    if (minimum <= available) {
        // Every column keeps its widest word; the rest of the page goes to the columns in
        // proportion to how much more their texts want.
        const double share = (available - minimum) / std::max(natural - minimum, 1e-9);
        for (int i = 0; i < m_widths.size(); ++i)
            m_widths[i] = m_minimum[i] + (m_natural[i] - m_minimum[i]) * share;
    } else {
        // Words wider than the page: they break where they must.
        for (int i = 0; i < m_widths.size(); ++i)
            m_widths[i] = m_minimum[i] * available / minimum;
    }
}

// Body cells whose stored one-line width fits their room are skipped. Captions always go to
// lineCount, which itself returns 1 for a text that fits.
double ReportTableBuilder::rowHeight(int row, bool captions) const
{
    const ReportTextMeasure& measure = captions ? *m_captionText : *m_cellText;
    const int columns = int(m_widths.size());
    int lines = 1;
    for (int i = 0; i < columns; ++i) {
        const double room = textRoom(m_widths[i]);
        // Most texts were measured already and fit on one line.
        if (!captions && m_cellWidths[row * columns + i] <= room)
            continue;
        const QString& text = captions ? m_table.columns[i].caption : m_table.rows[row].value(i);
        lines = std::max(lines, measure.lineCount(text, room));
    }
    if (lines == 1)
        return m_table.rowHeightMm;
    return std::max(m_table.rowHeightMm, lines * measure.lineHeightMm() + 2 * kLinePaddingMm);
}

ReportTextObject ReportTableBuilder::cell(double left, double top, double width, double height,
                                          const QString& text) const
{
    ReportTextObject o;
    o.rectMm = QRectF(left, top, width, height);
    o.text = text;
    o.fontFamily = m_table.fontFamily;
    o.fontSizePt = m_table.fontSizePt;
    o.frame = true;
    return o;
}

// Each caption is bold, filled with kCaptionBackground and centred both ways. The PageHeader band
// marks these per-page copies.
void ReportTableBuilder::addCaptionRow(ReportPage& page, double top) const
{
    double left = m_table.leftMm;
    for (int i = 0; i < m_table.columns.size(); ++i) {
        ReportTextObject o =
            cell(left, top, m_widths[i], m_captionHeight, m_table.columns[i].caption);
        o.bold = true;
        o.background = kCaptionBackground;
        o.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        o.band = ReportTextObject::Band::PageHeader;
        page.objects.append(o);
        left += m_widths[i];
    }
}

// Short rows get empty framed cells so the grid stays whole, and texts past the last column are
// dropped. Only the column's horizontal alignment is kept; every cell is centred vertically.
void ReportTableBuilder::addRow(ReportPage& page, double top, double height,
                                const QStringList& row) const
{
    double left = m_table.leftMm;
    for (int i = 0; i < m_table.columns.size(); ++i) {
        ReportTextObject o =
            cell(left, top, m_widths[i], height, i < row.size() ? row[i] : QString());
        o.alignment = (m_table.columns[i].alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        page.objects.append(o);
        left += m_widths[i];
    }
}

// Placed in the line that the constructor reserved below m_areaHeight. Example: the format "%1 /
// %2" for page 0 of 3 gives "1 / 3". The width is floored at 1 mm when leftMm takes the whole page
// width.
ReportTextObject ReportTableBuilder::pageNumber(int page, int count) const
{
    const double pageHeight = m_setup.printableRectMm().height();
    const double width = m_setup.printableRectMm().width() - m_table.leftMm;
    ReportTextObject o =
        cell(m_table.leftMm, pageHeight - m_table.rowHeightMm, std::max(width, 1.0),
             m_table.rowHeightMm, m_table.pageNumberFormat.arg(page + 1).arg(count));
    o.frame = false;
    o.name = QStringLiteral("PageNumber");
    o.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return o;
}
