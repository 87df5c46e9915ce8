#pragma once

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPageSource.h"

#include <QString>

class QIODevice;

// Prepared pages on disk (".fp3"): a versioned binary form of our own.
class ReportFile
{
  public:
    static constexpr quint16 kVersion = 1;

    // Both throw ReportError with a text for the user.
    static void save(const ReportDocument& document, const QString& path);
    // Page by page; throws ReportCancelled when progress says stop, and leaves no file then.
    static void save(const ReportPageSource& pages, const QString& path,
                     const ReportProgress& progress = {});
    static ReportDocument load(const QString& path);

    static void write(const ReportDocument& document, QIODevice& device);
    static void write(const ReportPageSource& pages, QIODevice& device,
                      const ReportProgress& progress = {});
    static ReportDocument read(QIODevice& device);
};
