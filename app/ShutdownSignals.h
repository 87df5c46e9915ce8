#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop. The database client
// installs handlers of its own that keep the process alive, so ours must come after it.
class ShutdownSignals : public QObject
{
    Q_OBJECT
  public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

  signals:
    void requested();

  private:
    QSocketNotifier* m_notifier = nullptr;
};
