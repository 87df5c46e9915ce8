/*
 * Holds a report's page setup, title objects and title, and builds the prepared document from them
 * and a table.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportTableBuilder.h"

Report::Report(QObject* parent) : QObject(parent) {}

const ReportDocument& Report::prepare(const ReportTable& table)
{
    // Clearing first means a build that throws leaves an empty document with the current setup and
    // title, not the old pages. prepared() is emitted only on success.
    clearPrepared();
    ReportDocument doc = ReportTableBuilder::build(m_setup, m_titleObjects, table);
    doc.title = m_title;
    m_prepared = std::move(doc);
    emit prepared();
    return m_prepared;
}

void Report::clearPrepared()
{
    m_prepared = ReportDocument();
    m_prepared.setup = m_setup;
    m_prepared.title = m_title;
}
