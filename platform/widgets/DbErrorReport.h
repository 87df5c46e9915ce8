#pragma once

#include <QString>
#include <functional>

class DbError;
class QWidget;

// Where data-aware editors send what went wrong while they wrote a value (a database error,
// input that is not a value of the field). Nothing of it may escape into the event loop.
namespace DbErrorReport {

using Handler = std::function<void(QWidget* source, const QString& message)>;

// Replaces the handler; an empty one restores the default, which shows the application's
// standard error message once the current event has been handled.
void setHandler(Handler handler);
void report(QWidget* source, const QString& message);
// A database failure in the program's words (DbErrorWords), the engine's text behind them.
void report(QWidget* source, const DbError& error);

} // namespace DbErrorReport
