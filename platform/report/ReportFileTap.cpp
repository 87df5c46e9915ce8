/*
 * Forwards written bytes to a target device while keeping a copy of the first headBytes and a
 * window of the latest bytes, plus a running total of bytes written.
 */
#include "platform/report/ReportFileTap.h"

ReportFileTap::ReportFileTap(QIODevice& target, qsizetype headBytes, qsizetype tailBytes)
    : m_target(target), m_headBytes(headBytes), m_tailBytes(tailBytes)
{
}

qint64 ReportFileTap::writeData(const char* data, qint64 size)
{
    const qint64 done = m_target.write(data, size);
    // A failed or empty write to the target keeps nothing and returns the target's result
    // unchanged.
    if (done <= 0)
        return done;
    if (m_head.size() < m_headBytes)
        m_head.append(data, std::min<qint64>(done, m_headBytes - m_head.size()));
    m_tail.append(data, done);
    // The tail is trimmed only once it passes twice the requested size, and then back to that
    // size. With tailBytes 4, it can grow to 9 bytes and is then cut to the last 4, so it always
    // ends with the latest bytes.
    if (m_tail.size() > 2 * m_tailBytes)
        m_tail.remove(0, m_tail.size() - m_tailBytes);
    m_written += done;
    return done;
}
