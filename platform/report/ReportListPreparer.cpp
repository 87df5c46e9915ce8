#include "platform/report/ReportListPreparer.h"

#include "platform/report/ReportError.h"

#include <exception>

ReportListPreparer::ReportListPreparer(std::unique_ptr<ReportRowSource> rows,
                                       const ReportPageSetup& setup,
                                       const QList<ReportTextObject>& titleObjects,
                                       const ReportTable& table, const QString& title,
                                       Footer footer, QObject* parent)
    : QObject(parent), m_rows(std::move(rows)), m_setup(setup), m_titleObjects(titleObjects),
      m_table(table), m_title(title), m_footer(std::move(footer))
{
    m_table.rows.clear();
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &ReportListPreparer::step);
}

ReportListPreparer::~ReportListPreparer() = default;

void ReportListPreparer::start()
{
    m_timer.start();
}

void ReportListPreparer::cancel()
{
    if (!isRunning())
        return;
    m_timer.stop();
    m_rows.reset();
    emit cancelled();
}

void ReportListPreparer::fail(const QString& message)
{
    m_timer.stop();
    m_rows.reset();
    emit failed(message);
}

void ReportListPreparer::begin()
{
    while (!m_ended && m_sample.size() < kSampleRows)
        m_ended = !m_rows->readBlock(m_sample, kBlockRows);
    ReportTable sample = m_table;
    sample.rows = m_sample;
    auto layout = std::make_shared<const ReportTableBuilder>(m_setup, m_titleObjects, sample);
    m_pages = std::make_shared<ReportListPages>(layout, m_title);
    for (const QStringList& row : std::as_const(m_sample))
        m_pages->addRow(row);
    m_sample.clear();
    emit pagesStarted(m_pages);
}

void ReportListPreparer::step()
{
    if (!m_rows)
        return;
    m_stepping = true;
    QElapsedTimer clock;
    clock.start();
    try {
        if (!m_pages)
            begin();
        QList<QStringList> block;
        while (!m_ended && clock.elapsed() < kStepMs) {
            block.clear();
            m_ended = !m_rows->readBlock(block, kBlockRows);
            for (const QStringList& row : std::as_const(block))
                m_pages->addRow(row);
        }
        if (m_ended)
            m_pages->finish(m_footer ? m_footer(m_pages->rowCount()) : QString());
    } catch (const ReportError& e) {
        m_stepping = false;
        fail(e.message());
        return;
    } catch (const std::exception& e) {
        m_stepping = false;
        fail(QString::fromLocal8Bit(e.what()));
        return;
    }
    m_stepping = false;
    emit progress(m_pages->pageCount(), m_pages->rowCount());
    if (m_ended) {
        m_rows.reset();
        emit finished();
    } else {
        m_timer.start();
    }
}
