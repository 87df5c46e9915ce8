/*
 * Writes a report as PDF through QPdfWriter and then appends an incremental update that carries
 * author and subject. The output goes through a QSaveFile wrapped in a ReportFileTap. The tap's
 * head, tail and written count feed ReportPdfInfo::update, so the finished bytes are not read back
 * from disk. xmpMetadata builds the same properties as an XMP packet for the writer to embed.
 */
#include "platform/report/ReportPdfExport.h"

#include "platform/report/ReportDocumentPages.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFileTap.h"
#include "platform/report/ReportPdfInfo.h"
#include "platform/report/ReportRenderer.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

QString xmlText(const QString& text)
{
    // Escapes ampersands, angle brackets and double quotes, so property values cannot break the
    // XML around them.
    return text.toHtmlEscaped();
}

} // namespace

QByteArray ReportPdfExport::xmpMetadata(const QString& title) const
{
    // The same properties as the information dictionary, for readers that prefer these.
    QString xmp = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
    const auto alt = [](const QString& value) {
        return QStringLiteral("<rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt>")
            .arg(xmlText(value));
    };
    // Each property is left out when it is empty; the title and description use the
    // language-alternative form, the author a sequence.
    if (!title.isEmpty())
        xmp += QStringLiteral("<dc:title>%1</dc:title>\n").arg(alt(title));
    if (!m_author.isEmpty())
        xmp += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                   .arg(xmlText(m_author));
    if (!m_subject.isEmpty())
        xmp += QStringLiteral("<dc:description>%1</dc:description>\n").arg(alt(m_subject));
    if (!m_creator.isEmpty())
        xmp += QStringLiteral("<xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(xmlText(m_creator));
    // The creation time is local time carrying its UTC offset, so the ISO string ends in that
    // offset.
    xmp += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n")
               .arg(QDateTime::currentDateTime()
                        .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                        .toString(Qt::ISODate));
    xmp += QStringLiteral("</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return xmp.toUtf8();
}

void ReportPdfExport::exportDocument(const ReportDocument& document, const QString& path) const
{
    exportPages(ReportDocumentPages(document), path, {});
}

void ReportPdfExport::exportPages(const ReportPageSource& pages, const QString& path,
                                  const ReportProgress& progress) const
{
    // An empty source is refused before any file is created.
    if (pages.isEmpty())
        throw ReportError(QStringLiteral("Отчет не содержит страниц"));
    // Written straight to the file, so a long report is never held whole; a cancel or a
    // failure leaves the file uncommitted.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Не удалось создать файл %1: %2").arg(path, file.errorString()));
    ReportFileTap pdf(file, kHeadBytes, ReportPdfInfo::kTailBytes);
    pdf.open(QIODevice::WriteOnly);
    const QString title = pages.title();
    {
        // The writer lives only in this block, so it is gone before the tap's head and tail are
        // read below.
        QPdfWriter writer(&pdf);
        writer.setTitle(title);
        writer.setCreator(m_creator);
        // 600 dots per inch gives the renderer 600 / 25.4, about 23.6 device units per millimetre.
        writer.setResolution(600);
        // XMP is embedded only when author or subject is set; the title alone is passed through
        // setTitle.
        if (!m_author.isEmpty() || !m_subject.isEmpty())
            writer.setDocumentXmpMetadata(xmpMetadata(title));
        // The layout has zero margins, so the painter origin is the paper corner, which the
        // renderer's QPointF(0, 0) relies on.
        if (!writer.setPageLayout(pages.setup().fullPageLayout()))
            throw ReportError(QStringLiteral("Неверные размеры страницы отчета"));
        // Renders pages 0 to pageCount() - 1; a cancel throws ReportCancelled out of here and the
        // save file is never committed.
        ReportRenderer::render(writer, pages, 0, pages.pageCount() - 1, progress);
    }
    // The writer knows no author or subject: they are added to the finished file.
    QList<QPair<QByteArray, QString>> info;
    if (!m_author.isEmpty())
        info.append({"Author", m_author});
    if (!m_subject.isEmpty())
        info.append({"Subject", m_subject});
    // With no entries there is nothing to append; writing the empty array still counts as a
    // complete write.
    const QByteArray update =
        info.isEmpty() ? QByteArray()
                       : ReportPdfInfo::update(pdf.head(), pdf.tail(), pdf.written(), info);
    // The target is replaced only after the appended update is written, so a failed write leaves
    // it as it was.
    if (file.write(update) != update.size() || !file.commit())
        throw ReportError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
}
