/*
 * Catches database and standard exceptions thrown while an event is delivered, shows their message
 * over the active window and reports the event as not handled.
 */
#include "app/SelvoraApplication.h"

#include "platform/core/DbError.h"
#include "platform/widgets/MessageBoxes.h"

#include <exception>

SelvoraApplication::SelvoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool SelvoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        MessageBoxes::error(activeWindow(), e.message());
    } catch (const std::exception& e) {
        MessageBoxes::error(activeWindow(), QString::fromLocal8Bit(e.what()));
    }
    return false;
}
