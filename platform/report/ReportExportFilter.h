#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPageSource.h"

#include <QObject>
#include <QString>

// One way of writing prepared pages to a file of another program's format.
class ReportExportFilter : public QObject
{
    Q_OBJECT

  public:
    using QObject::QObject;

    // Menu text of the command, e.g. "Экспорт в PDF...".
    virtual QString caption() const = 0;
    // File dialog filter, e.g. "Документ PDF (*.pdf)".
    virtual QString fileFilter() const = 0;
    // Without the dot.
    virtual QString extension() const = 0;
    // Throws ReportError.
    virtual void exportDocument(const ReportDocument& document, const QString& path) const = 0;
    // The same read page by page; throws ReportCancelled when progress says stop, and leaves no
    // file then. Formats that need the whole document read it whole first.
    virtual void exportPages(const ReportPageSource& pages, const QString& path,
                             const ReportProgress& progress) const;
};
