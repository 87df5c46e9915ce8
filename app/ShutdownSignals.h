#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop. The database client
// installs handlers of its own at its first attach that keep the process alive, so ours are
// installed again after it (install()).
class ShutdownSignals : public QObject
{
    Q_OBJECT
  public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

    // Takes the signals back: the database client sets its own handlers at its first attach.
    void install();

  signals:
    void requested();

  private:
    QSocketNotifier* m_notifier = nullptr;
};
