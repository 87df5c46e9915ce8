#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <mutex>

// While it lives, every Qt log message is appended as one timestamped line
// ("2026-12-13 04:30:00 warning selvora.update: ...") to Selvora.log in the given folder, for
// an office's IT person to read, and still goes on to the handler that was there before
// (stderr in the program). A folder that cannot be written leaves only the previous handler.
// Instances nest: the last one made is the one in use, and each must end before the one before.
class LogFile
{
  public:
    explicit LogFile(const QString& folder);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    QString path() const;
    bool isOpen() const;

    static QString fileName() { return QStringLiteral("Selvora.log"); }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void write(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QFile m_file;
    std::mutex m_mutex;
    LogFile* m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
};
