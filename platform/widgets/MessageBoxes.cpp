/*
 * Sends every message box through ask, which records each request in process-wide state. When a
 * test has queued answers, ask returns the next one without showing anything. question,
 * information and the error overloads only build a MessageBoxRequest. The error overloads use the
 * application's display name as caption, and the DbError overload gets its text and details from
 * DbErrorWords.
 */
#include "platform/widgets/MessageBoxes.h"

#include "platform/core/DbErrorWords.h"

#include <QApplication>
#include <QPushButton>
#include <QQueue>

namespace {

// State shared by all calls, held in a function-local static so it is created on first use.
struct Hooks
{
    QQueue<QMessageBox::StandardButton> answers;
    MessageBoxRequest last;
    // Counts every request, whether it was shown or answered from the queue.
    int count = 0;
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

} // namespace

QMessageBox::StandardButton MessageBoxes::ask(QWidget* parent, const MessageBoxRequest& request)
{
    Hooks& h = hooks();
    // Recorded before the queue is checked, so lastRequest and requestCount also cover answered
    // boxes.
    h.last = request;
    ++h.count;
    // Queued answers are used first in, first out, one per box.
    if (!h.answers.isEmpty())
        return h.answers.dequeue();

    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // Folded under the box's own button ("Показать подробности..." with Qt's translation).
    if (!request.details.isEmpty())
        box.setDetailedText(request.details);
    const int result = box.exec();
    // When no button object was clicked, the exec result is taken as the standard button.
    if (box.clickedButton() == nullptr)
        return QMessageBox::StandardButton(result);
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton MessageBoxes::question(QWidget* parent, const QString& caption,
                                                   const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton,
                                                   QMessageBox::Icon icon)
{
    return ask(parent, {caption, text, icon, buttons, defaultButton});
}

void MessageBoxes::information(QWidget* parent, const QString& caption, const QString& text)
{
    ask(parent, {caption, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
}

void MessageBoxes::error(QWidget* parent, const QString& text, const QString& details)
{
    ask(parent, {QApplication::applicationDisplayName(), text, QMessageBox::Critical,
                 QMessageBox::Ok, QMessageBox::Ok, details});
}

void MessageBoxes::error(QWidget* parent, const QString& text)
{
    ask(parent, {QApplication::applicationDisplayName(), text, QMessageBox::Critical,
                 QMessageBox::Ok, QMessageBox::Ok});
}

void MessageBoxes::setNextAnswer(QMessageBox::StandardButton button)
{
    hooks().answers.enqueue(button);
}

bool MessageBoxes::hasPendingAnswers()
{
    return !hooks().answers.isEmpty();
}

void MessageBoxes::clearAnswers()
{
    hooks().answers.clear();
}

MessageBoxRequest MessageBoxes::lastRequest()
{
    return hooks().last;
}

int MessageBoxes::requestCount()
{
    return hooks().count;
}

void MessageBoxes::error(QWidget* parent, const DbError& error)
{
    const DbErrorWords words = DbErrorWords::of(error);
    // Empty details choose the overload with no details, so the box gets no folded section.
    if (words.details.isEmpty())
        MessageBoxes::error(parent, words.text);
    else
        MessageBoxes::error(parent, words.text, words.details);
}
