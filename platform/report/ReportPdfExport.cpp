#include "platform/report/ReportPdfExport.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

void ReportPdfExport::exportDocument(const ReportDocument& document, const QString& path) const
{
    if (document.isEmpty())
        throw ReportError(QStringLiteral("Отчет не содержит страниц"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Не удалось создать файл %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(document.title);
        writer.setCreator(m_creator);
        writer.setResolution(600);
        if (!writer.setPageLayout(document.setup.fullPageLayout()))
            throw ReportError(QStringLiteral("Неверные размеры страницы отчета"));
        ReportRenderer::render(writer, document);
    }
    if (!file.commit())
        throw ReportError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
}
