#pragma once

#include <QByteArray>
#include <QIODevice>

// Passes what is written on to a file and keeps the first and the last bytes of it, for a
// format that is finished by reading back its start and its end.
class ReportFileTap : public QIODevice
{
  public:
    ReportFileTap(QIODevice& target, qsizetype headBytes, qsizetype tailBytes);

    bool isSequential() const override { return true; }
    QByteArray head() const { return m_head; }
    QByteArray tail() const { return m_tail; }
    qint64 written() const { return m_written; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

  private:
    QIODevice& m_target;
    qsizetype m_headBytes;
    qsizetype m_tailBytes;
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_written = 0;
};
