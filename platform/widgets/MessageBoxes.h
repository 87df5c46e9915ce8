#pragma once

#include <QMessageBox>
#include <QString>

class DbError;

// One message box as the program asks for it.
struct MessageBoxRequest
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Shown on request under the text; empty: none.
    QString details = {};
};

// Every modal message box of the program goes through here, so that tests can answer them:
// a queued answer is returned instead of showing the box.
class MessageBoxes
{
  public:
    // Shows the box modally and returns the button pressed (Escape or closing gives the
    // escape button Qt picks: Cancel, No or the only button).
    static QMessageBox::StandardButton ask(QWidget* parent, const MessageBoxRequest& request);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& caption,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                QMessageBox::Icon icon = QMessageBox::Question);
    static void information(QWidget* parent, const QString& caption, const QString& text);
    // The application's standard error message: its title as caption, the error's own text.
    static void error(QWidget* parent, const QString& text);
    // The same with the technical text behind it folded away, shown on request.
    static void error(QWidget* parent, const QString& text, const QString& details);
    // A database failure in the program's words (DbErrorWords), the engine's text as details.
    static void error(QWidget* parent, const DbError& error);

    // Test hooks: the next boxes answer these buttons in turn without showing.
    static void setNextAnswer(QMessageBox::StandardButton button);
    static bool hasPendingAnswers();
    static void clearAnswers();
    // The last box asked for, shown or answered from the queue.
    static MessageBoxRequest lastRequest();
    static int requestCount();
};
