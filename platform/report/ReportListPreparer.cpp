/*
 * Drives a list report's preparation from a single-shot, zero-delay timer. Each step works for at
 * most kStepMs and then rearms the timer, so events can run between steps. The first rows are
 * gathered to build the table layout and are laid out first. Later blocks are read and added
 * straight to the pages until the source ends. At that point the footer is added and finished() is
 * emitted.
 */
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
    // Only the table's columns and style are kept; the rows come from the source.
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
    // Dropping the row source makes any step that still fires return at once, and makes
    // expectedRows report -1.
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
    ReportTable sample = m_table;
    sample.rows = m_sample;
    // The layout sees only the sample rows, so they fix the widths. ReportListPages keeps the same
    // layout for the whole list.
    auto layout = std::make_shared<const ReportTableBuilder>(m_setup, m_titleObjects, sample);
    m_pages = std::make_shared<ReportListPages>(layout, m_title);
    emit pagesStarted(m_pages);
}

void ReportListPreparer::step()
{
    // After cancel, fail or finish there is no source, and the step does nothing.
    if (!m_rows)
        return;
    // The single-shot timer is inactive while a step runs, so this flag keeps isRunning true
    // during the step.
    m_stepping = true;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    try {
        // The first rows are read over several steps, then choose the widths in one.
        while (!m_pages && !m_ended && m_sample.size() < kSampleRows && clock.elapsed() < kStepMs)
            m_ended = !m_rows->readBlock(m_sample, kBlockRows);
        // The layout is built only if the step has time left; otherwise the next step builds it.
        // For example, blocks of 250 rows fill the 1000-row sample in four reads.
        if (!m_pages && (m_ended || m_sample.size() >= kSampleRows) && clock.elapsed() < kStepMs)
            begin();
        if (m_pages) {
            // The rows read for the widths are laid out first, then the rest as they come.
            while (m_sampleDone < m_sample.size() && clock.elapsed() < kStepMs) {
                const qsizetype end = std::min(m_sample.size(), m_sampleDone + kBlockRows);
                for (; m_sampleDone < end; ++m_sampleDone)
                    m_pages->addRow(m_sample[m_sampleDone]);
            }
            // Once every sample row is laid out, the sample is emptied, which lets the direct
            // reading below begin.
            if (m_sampleDone == m_sample.size()) {
                m_sample.clear();
                m_sampleDone = 0;
            }
            QList<QStringList> block;
            while (m_sample.isEmpty() && !m_ended && clock.elapsed() < kStepMs) {
                block.clear();
                m_ended = !m_rows->readBlock(block, kBlockRows);
                for (const QStringList& row : std::as_const(block))
                    m_pages->addRow(row);
            }
        }
        // The list is done only when the source has ended, the pages exist, and no sample rows are
        // still waiting.
        done = m_ended && m_pages && m_sample.isEmpty();
        if (done)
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
    if (m_pages)
        emit progress(m_pages->pageCount(), m_pages->rowCount());
    if (done) {
        m_rows.reset();
        emit finished();
    } else {
        // When the list is not done, the timer is rearmed so the next step runs after pending
        // events.
        m_timer.start();
    }
}
