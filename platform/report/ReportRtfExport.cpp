/*
 * Converts prepared pages into RTF. Each page becomes table rows laid out by ReportCellGrid, and
 * each text object becomes a cell with its own font, colour, alignment and frame. RtfWriter
 * numbers fonts and colours as rows first use them, so head(), with its font and colour tables,
 * can only be written after every page. toRtf builds the body in memory, while exportPages streams
 * it into a temporary file and copies it behind the head into a QSaveFile.
 */
#include "platform/report/ReportRtfExport.h"

#include "platform/report/ReportCancelled.h"
#include "platform/report/ReportCellGrid.h"
#include "platform/report/ReportDocumentPages.h"
#include "platform/report/ReportError.h"

#include <QSaveFile>
#include <QTemporaryFile>

#include <cmath>

namespace {

constexpr double kTwipsPerMm = 1440.0 / 25.4;
constexpr double kPaddingMm = 0.5;

// Rounds to the nearest twip: 10 mm is 566.93 twips, so 567.
int twips(double mm)
{
    return int(std::lround(mm * kTwipsPerMm));
}

QByteArray num(int n)
{
    return QByteArray::number(n);
}

// The code page 1251 byte readers that skip \u take instead; '?' where the page has none.
char fallbackByte(char16_t c)
{
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    switch (c) {
    case 0x0401:
        return char(0xA8);
    case 0x0451:
        return char(0xB8);
    case 0x2116:
        return char(0xB9);
    case 0x00AB:
        return char(0xAB);
    case 0x00BB:
        return char(0xBB);
    case 0x2013:
        return char(0x96);
    case 0x2014:
        return char(0x97);
    default:
        return 0;
    }
}

// Characters outside ASCII go as \uN followed by their code page 1251 byte.
void appendText(QByteArray& out, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Backslash and braces are RTF syntax and are escaped with a backslash.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20) {
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // RTF takes a signed 16-bit value, so characters from U+8000 upward come out negative.
            out += "\\u" + num(int(qint16(c)));
            const char b = fallbackByte(c);
            if (b) {
                static const char hex[] = "0123456789abcdef";
                out += "\\'";
                out += hex[(uchar(b) >> 4) & 0xF];
                out += hex[uchar(b) & 0xF];
            } else {
                out += '?';
            }
        }
    }
}

class RtfWriter
{
  public:
    RtfWriter(const ReportPageSetup& setup, const QString& title) : m_setup(setup), m_title(title)
    {
    }

    // The rows of the next page, after the break that starts it.
    QByteArray page(const ReportPage& page)
    {
        // The page is wrapped in a one-page document, so ReportCellGrid lays out only this page
        // under the EveryPage header setting.
        ReportDocument one;
        one.setup = m_setup;
        one.pages.append(page);
        const ReportCellGrid grid(one, ReportCellGrid::PageHeaders::EveryPage);
        QByteArray body;
        // Every page after the first owes one break, which is written just before that page's
        // first row.
        if (m_pages++ > 0)
            ++m_breaks;
        double bottom = 0;
        for (const ReportCellGrid::Row& row : grid.rows()) {
            for (; m_breaks > 0; --m_breaks) {
                // Ends the table, then starts the next page; a bare \\page after a
                // full page makes some readers skip a whole page.
                body += "\\pard\\plain\\fs2\\sl-20\\slmult0\\par\n"
                        "\\pard\\plain\\pagebb\\fs2\\sl-20\\slmult0\\par\n";
            }
            // A vertical gap over 0.2 mm becomes an empty paragraph with exact line spacing: a row
            // at 15 mm after one ending at 10 mm gives \sl-283.
            const double gap = row.topMm - bottom;
            if (gap > 0.2)
                body += "\\pard\\plain\\fs2\\sl-" + num(twips(gap)) + "\\slmult0\\par\n";
            writeRow(body, row);
            bottom = row.topMm + row.heightMm;
        }
        return body;
    }

    // What comes before the pages: the font and colour tables (numbered as the pages used
    // them), the title and the paper.
    QByteArray head()
    {
        // The default font \deff0 needs an entry 0 even when no row used any font.
        if (m_fonts.isEmpty())
            m_fonts.append(QStringLiteral("Arial"));
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + num(i) + "\\fswiss\\fcharset204 ";
            appendText(out, m_fonts[i]);
            out += ";}";
        }
        // The bare ; after \colortbl is the automatic entry 0, which is why color() adds one.
        out += "}\n{\\colortbl;";
        for (const QColor& c : m_colors)
            out += "\\red" + num(c.red()) + "\\green" + num(c.green()) + "\\blue" + num(c.blue()) +
                   ';';
        out += "}\n{\\info{\\title ";
        appendText(out, m_title);
        out += "}}\n";
        const ReportPageSetup& s = m_setup;
        const QSizeF paper = s.pageSizeMm();
        out += "\\paperw" + num(twips(paper.width())) + "\\paperh" + num(twips(paper.height())) +
               "\\margl" + num(twips(s.marginsMm.left())) + "\\margr" +
               num(twips(s.marginsMm.right())) + "\\margt" + num(twips(s.marginsMm.top())) +
               "\\margb" + num(twips(s.marginsMm.bottom()));
        // The paper width and height are already swapped for landscape; \landscape only marks the
        // orientation.
        if (s.orientation == QPageLayout::Landscape)
            out += "\\landscape";
        out += "\n";
        return out;
    }

    // Closes the last paragraph and the group opened by {\rtf1.
    static QByteArray tail() { return "\\pard\\plain\\fs2\\par\n}\n"; }

  private:
    int font(const QString& family)
    {
        // The first family looked up gets number 0; head() adds a default only when no row added a
        // font.
        int i = int(m_fonts.indexOf(family));
        if (i < 0) {
            i = int(m_fonts.size());
            m_fonts.append(family);
        }
        return i;
    }

    int color(const QColor& c)
    {
        // Rebuilding from rgb() makes the colour opaque, so colours differing only in alpha share
        // an entry; an invalid colour counts as black.
        const QColor rgb = c.isValid() ? QColor(c.rgb()) : QColor(Qt::black);
        int i = int(m_colors.indexOf(rgb));
        if (i < 0) {
            i = int(m_colors.size());
            m_colors.append(rgb);
        }
        return i + 1; // entry 0 is "auto"
    }

    void writeRow(QByteArray& out, const ReportCellGrid::Row& row)
    {
        if (row.cells.isEmpty())
            return;
        // The row is placed at its first cell's left edge; \trrh with a minus sign fixes the row
        // at exactly that height.
        const double left = row.cells.first().object->rectMm.left();
        out += "\\trowd\\trgaph" + num(twips(kPaddingMm)) + "\\trleft" + num(twips(left)) +
               "\\trrh-" + num(twips(row.heightMm)) + '\n';
        // Cell boundaries; empty cells fill the gaps between objects.
        QList<const ReportTextObject*> cells;
        double x = left;
        for (int i = 0; i < row.cells.size(); ++i) {
            const ReportTextObject* o = row.cells[i].object;
            // A gap of more than 0.1 mm before an object becomes an empty cell that ends where the
            // object starts.
            if (o->rectMm.left() > x + 0.1) {
                out += "\\cellx" + num(twips(o->rectMm.left())) + '\n';
                cells.append(nullptr);
            }
            double right = o->rectMm.right();
            // A cell is cut at the next object's left edge when they overlap, and made at least 1
            // mm wide so boundaries keep rising: objects at 10..50 and 40..80 give boundaries 40
            // and 80.
            if (i + 1 < row.cells.size())
                right = std::min(right, row.cells[i + 1].object->rectMm.left());
            right = std::max(right, x + 1);
            if (o->frame)
                out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                       "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            if (o->background.isValid())
                out += "\\clcbpat" + num(color(o->background));
            out += "\\clvertalc\\clNoWrap\\cellx" + num(twips(right)) + '\n';
            cells.append(o);
            x = right;
        }
        // cells matches the boundaries one to one, with nullptr for gaps, which get an empty cell.
        for (const ReportTextObject* o : cells) {
            out += "\\pard\\intbl\\plain";
            if (o) {
                // Centring is tested before right alignment; \fs counts half points, so 10.5 pt
                // gives 21.
                out += o->alignment & Qt::AlignHCenter ? "\\qc"
                       : o->alignment & Qt::AlignRight ? "\\qr"
                                                       : "\\ql";
                out += "\\f" + num(font(o->fontFamily)) + "\\fs" +
                       num(int(std::lround(o->fontSizePt * 2))) + "\\cf" + num(color(o->color));
                if (o->bold)
                    out += "\\b";
                if (o->italic)
                    out += "\\i";
                if (o->underline)
                    out += "\\ul";
                out += ' ';
                appendText(out, o->text);
            }
            out += "\\cell\n";
        }
        out += "\\row\n";
    }

    ReportPageSetup m_setup;
    QString m_title;
    int m_pages = 0;
    // Page breaks owed: written before the next row, so pages without rows at the end add none.
    int m_breaks = 0;
    QStringList m_fonts;
    QList<QColor> m_colors;
};

} // namespace

// The body is built first because head() needs the fonts and colours the pages used.
QByteArray ReportRtfExport::toRtf(const ReportDocument& document)
{
    RtfWriter writer(document.setup, document.title);
    QByteArray body;
    for (const ReportPage& page : document.pages)
        body += writer.page(page);
    return writer.head() + body + RtfWriter::tail();
}

void ReportRtfExport::exportDocument(const ReportDocument& document, const QString& path) const
{
    exportPages(ReportDocumentPages(document), path, {});
}

void ReportRtfExport::exportPages(const ReportPageSource& pages, const QString& path,
                                  const ReportProgress& progress) const
{
    if (pages.isEmpty())
        throw ReportError(QStringLiteral("Отчет не содержит страниц"));
    const auto failed = [&](const QFileDevice& file) {
        return ReportError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    };
    // The pages go to a scratch file first: the tables before them are known only at the end.
    QTemporaryFile body;
    if (!body.open())
        throw failed(body);
    RtfWriter writer(pages.setup(), pages.title());
    const int count = pages.pageCount();
    for (int i = 0; i < count; ++i) {
        // A cancel throws before the target file is opened, so the target is left untouched.
        if (progress && !progress(i, count))
            throw ReportCancelled();
        const QByteArray rows = writer.page(pages.page(i));
        if (body.write(rows) != rows.size())
            throw failed(body);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file);
    const QByteArray head = writer.head();
    if (file.write(head) != head.size() || !body.seek(0))
        throw failed(file);
    // The body is copied in 1 MiB chunks; an empty read before the end is treated as a failure, so
    // the loop cannot spin forever.
    while (!body.atEnd()) {
        const QByteArray chunk = body.read(1 << 20);
        if (chunk.isEmpty() || file.write(chunk) != chunk.size())
            throw failed(file);
    }
    const QByteArray tail = RtfWriter::tail();
    // The file is committed only after the tail is written, so a failure anywhere above leaves the
    // target as it was.
    if (file.write(tail) != tail.size() || !file.commit())
        throw failed(file);
    if (progress)
        progress(count, count);
}
