/*
 * Sends an editor's error either to the handler installed with setHandler or, when none is
 * installed, to a modal error box over the source widget's window, shown after the current event
 * has been handled. The handler is a function-local static, so it is created on first use. A
 * DbError is put into words through DbErrorWords, and a custom handler gets only the text, never
 * the details.
 */
#include "platform/widgets/DbErrorReport.h"

#include "platform/core/DbErrorWords.h"
#include "platform/widgets/MessageBoxes.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

DbErrorReport::Handler& currentHandler()
{
    static DbErrorReport::Handler handler;
    return handler;
}

void showLater(QWidget* source, const QString& message, const QString& details = {})
{
    // Editors report from focus and key handlers; a modal box is safer once they have returned.
    QPointer<QWidget> window = source ? source->window() : nullptr;
    // A zero-delay single shot runs once control is back in the event loop; the QPointer turns
    // null if the window is destroyed before then.
    QTimer::singleShot(0, [window, message, details] {
        if (details.isEmpty())
            MessageBoxes::error(window, message);
        else
            MessageBoxes::error(window, message, details);
    });
}

} // namespace

void DbErrorReport::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

void DbErrorReport::report(QWidget* source, const QString& message)
{
    if (currentHandler())
        currentHandler()(source, message);
    else
        showLater(source, message);
}

void DbErrorReport::report(QWidget* source, const DbError& error)
{
    const DbErrorWords words = DbErrorWords::of(error);
    if (currentHandler())
        currentHandler()(source, words.text);
    else
        showLater(source, words.text, words.details);
}
