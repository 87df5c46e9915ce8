/*
 * The constructor opens the file, makes itself the current instance and installs handle as Qt's
 * message handler, keeping the handler it replaced. The destructor puts both back. handle appends
 * each message to the current instance's file, guarded against re-entry on the same thread. It
 * then passes the message on to the previous handler, or prints it to stderr when there was none.
 */
#include "app/LogFile.h"

#include <QDateTime>
#include <QDir>

#include <atomic>
#include <cstdio>

namespace {

// The static handler finds its instance here. It is atomic because Qt can log from any thread.
std::atomic<LogFile*> current{nullptr};
// A message raised while a line is being written goes to the previous handler only.
thread_local bool writing = false;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "message";
}

} // namespace

LogFile::LogFile(const QString& folder) : m_file(QDir(folder).filePath(fileName()))
{
    // Opened before the handler is installed: a failure to open must not come back to us.
    m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    // The replaced instance is kept so the destructor can restore it. Instances must therefore end
    // in the reverse order of making.
    m_outer = current.exchange(this);
    m_previous = qInstallMessageHandler(&LogFile::handle);
}

LogFile::~LogFile()
{
    qInstallMessageHandler(m_previous);
    current.store(m_outer);
}

QString LogFile::path() const
{
    return m_file.fileName();
}

bool LogFile::isOpen() const
{
    return m_file.isOpen();
}

void LogFile::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogFile* log = current.load();
    if (log && !writing) {
        writing = true;
        log->write(type, context, message);
        writing = false;
    }
    // Passing on happens even when the file write was skipped, so the previous handler still sees
    // every message.
    if (log && log->m_previous)
        log->m_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

void LogFile::write(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!m_file.isOpen())
        return;
    const QString line =
        QStringLiteral("%1 %2 %3: %4\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 QLatin1String(levelName(type)),
                 QLatin1String(context.category ? context.category : "default"), message);
    // The lock covers only the write and the flush, so lines from different threads never
    // interleave. Flushing each line moves it out of the program's buffer at once.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_file.write(line.toUtf8());
    m_file.flush();
}
