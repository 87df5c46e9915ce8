#pragma once

#include <QApplication>

// The application object: an error that escapes an event handler is shown with the
// application's standard error message and the handler that was running stops there.
class SelvoraApplication : public QApplication
{
    Q_OBJECT
  public:
    SelvoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
