#include "platform/report/ReportPdfExport.h"

#include "platform/report/ReportError.h"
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
    if (!title.isEmpty())
        xmp += QStringLiteral("<dc:title>%1</dc:title>\n").arg(alt(title));
    if (!m_author.isEmpty())
        xmp += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n")
                   .arg(xmlText(m_author));
    if (!m_subject.isEmpty())
        xmp += QStringLiteral("<dc:description>%1</dc:description>\n").arg(alt(m_subject));
    if (!m_creator.isEmpty())
        xmp += QStringLiteral("<xmp:CreatorTool>%1</xmp:CreatorTool>\n").arg(xmlText(m_creator));
    xmp += QStringLiteral("<xmp:CreateDate>%1</xmp:CreateDate>\n")
               .arg(QDateTime::currentDateTime()
                        .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                        .toString(Qt::ISODate));
    xmp += QStringLiteral("</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return xmp.toUtf8();
}

void ReportPdfExport::exportDocument(const ReportDocument& document, const QString& path) const
{
    if (document.isEmpty())
        throw ReportError(QStringLiteral("Отчет не содержит страниц"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Не удалось создать файл %1: %2").arg(path, file.errorString()));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(document.title);
        writer.setCreator(m_creator);
        writer.setResolution(600);
        if (!m_author.isEmpty() || !m_subject.isEmpty())
            writer.setDocumentXmpMetadata(xmpMetadata(document.title));
        if (!writer.setPageLayout(document.setup.fullPageLayout()))
            throw ReportError(QStringLiteral("Неверные размеры страницы отчета"));
        ReportRenderer::render(writer, document);
    }
    // The writer knows no author or subject: they are added to the finished file.
    QList<QPair<QByteArray, QString>> info;
    if (!m_author.isEmpty())
        info.append({"Author", m_author});
    if (!m_subject.isEmpty())
        info.append({"Subject", m_subject});
    const QByteArray bytes =
        info.isEmpty() ? pdf.data() : ReportPdfInfo::addEntries(pdf.data(), info);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
}
