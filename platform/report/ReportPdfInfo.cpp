/*
 * Appends a PDF incremental update that replaces the document information dictionary. update reads
 * the last trailer and startxref from the file's tail and copies the entries of the old
 * information object found in the head. It then overrides the given keys and emits a new object, a
 * one-entry cross-reference section and a trailer whose /Prev points back to the old section. All
 * offsets are computed from the given file size, so the returned bytes must be appended exactly at
 * that size.
 */
#include "platform/report/ReportPdfInfo.h"

#include "platform/report/ReportError.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void notReadable()
{
    throw ReportError(QStringLiteral("Не удалось дополнить свойства файла PDF"));
}

// Returns the last of all matches, or an empty match whose hasMatch() is false when there is none.
QRegularExpressionMatch lastMatch(const QString& pattern, const QByteArray& bytes)
{
    const QRegularExpression re(pattern);
    QRegularExpressionMatch last;
    // Latin-1 keeps byte offsets equal to character offsets.
    auto it = re.globalMatch(QString::fromLatin1(bytes));
    while (it.hasNext())
        last = it.next();
    return last;
}

} // namespace

QByteArray ReportPdfInfo::textString(const QString& text)
{
    // Plain means every character is printable ASCII; an empty text stays plain and gives ().
    bool plain = true;
    for (QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (plain) {
        QByteArray out = "(";
        for (QChar c : text) {
            // Parentheses and backslashes are escaped: a(b becomes (a\(b).
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
                out += '\\';
            out += char(c.unicode());
        }
        return out + ')';
    }
    // Example: Ж (U+0416) becomes <FEFF0416>; each UTF-16 unit is written high byte first.
    QByteArray utf16 = "\xFE\xFF";
    for (QChar c : text) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xFF);
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray ReportPdfInfo::addEntries(const QByteArray& pdf,
                                     const QList<QPair<QByteArray, QString>>& entries)
{
    // The whole file serves as the head, and its last kTailBytes as the tail.
    return pdf + update(pdf, pdf.right(kTailBytes), pdf.size(), entries);
}

QByteArray ReportPdfInfo::update(const QByteArray& pdf, const QByteArray& tail, qint64 fileSize,
                                 const QList<QPair<QByteArray, QString>>& entries)
{
    // The trailer and the pointer to the last cross-reference section close the file.
    const QRegularExpressionMatch start =
        lastMatch(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"), tail);
    // The trailer is searched only up to the matched startxref; without a startxref the search
    // text is empty and the lookup fails.
    const QRegularExpressionMatch trailer =
        lastMatch(QStringLiteral("(?s)trailer\\s*<<(.*?)>>\\s*startxref"),
                  tail.left(start.hasMatch() ? start.capturedEnd() : 0));
    if (!start.hasMatch() || !trailer.hasMatch())
        notReadable();
    const QString dict = trailer.captured(1);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(dict);
    const QRegularExpressionMatch root =
        QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(dict);
    if (!size.hasMatch() || !root.hasMatch())
        notReadable();

    // The old dictionary's entries are kept; a key given again takes the new value.
    QByteArray body;
    const QRegularExpressionMatch oldInfo =
        QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(dict);
    if (oldInfo.hasMatch()) {
        const QByteArray header =
            (oldInfo.captured(1) + QLatin1Char(' ') + oldInfo.captured(2) + QStringLiteral(" obj"))
                .toLatin1();
        // The object header must start the file or follow a newline or carriage return, so 12 0
        // obj is not taken from inside 112 0 obj.
        qsizetype at = pdf.startsWith(header) ? 0 : pdf.indexOf('\n' + header);
        if (at < 0)
            at = pdf.indexOf('\r' + header);
        const qsizetype open = at < 0 ? -1 : pdf.indexOf("<<", at);
        const qsizetype end = open < 0 ? -1 : pdf.indexOf("endobj", open);
        // The dictionary runs from the first << after the header to the last >> before endobj; if
        // either is missing, the body stays empty.
        const qsizetype close = end < 0 ? -1 : pdf.lastIndexOf(">>", end);
        if (close > open)
            body = pdf.mid(open + 2, close - open - 2).trimmed();
    }
    // An earlier value of the same key given as a literal or hex string is removed, then the new
    // value is appended.
    for (const auto& [key, value] : entries) {
        const QRegularExpression same(
            QStringLiteral("/%1\\s*(\\([^)]*\\)|<[^>]*>)").arg(QString::fromLatin1(key)));
        body = QString::fromLatin1(body).remove(same).toLatin1().trimmed();
        body += "\n/" + key + ' ' + textString(value);
    }

    // The new object takes the old /Size as its number: /Size 12 gives object 12, cross-reference
    // subsection 12 1 and a new /Size 13.
    const int number = size.captured(1).toInt();
    QByteArray out;
    // A newline is added when the file does not end in one and is counted into the object's
    // offset: a 1000-byte file puts the object at 1001.
    if (!tail.endsWith('\n'))
        out += '\n';
    const qint64 objectAt = fileSize + out.size();
    out += QByteArray::number(number) + " 0 obj\n<<\n" + body.trimmed() + "\n>>\nendobj\n";
    const qint64 xrefAt = fileSize + out.size();
    // Each entry is a 10-digit offset, a 5-digit generation, n and a two-byte end, 20 bytes in
    // all, e.g. 0000001001 00000 n.
    out += "xref\n" + QByteArray::number(number) + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // /Root is carried over and /Prev holds the old startxref value, so readers still reach every
    // earlier object.
    out += "trailer\n<<\n/Size " + QByteArray::number(number + 1) + "\n/Root " +
           root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(number) + " 0 R\n/Prev " +
           start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) +
           "\n%%EOF\n";
    return out;
}
