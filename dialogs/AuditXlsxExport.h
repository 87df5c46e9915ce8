#pragma once

#include <QString>

class AuditEntriesModel;

// The log's rows as shown, one entry a row under the grid's captions, the changes wrapped in
// their cell. Throws ReportError with the writer's words when the file cannot be written.
namespace AuditXlsxExport {

void write(const AuditEntriesModel& model, const QString& title, const QString& path);

} // namespace AuditXlsxExport
