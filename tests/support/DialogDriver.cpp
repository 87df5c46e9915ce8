/*
 * Drives dialogs in tests with synthetic key events and runs a modal dialog under a scripted
 * action with a time limit. Keys go to a given widget or, when it is null, to whatever widget has
 * focus at that moment. execWith queues the action so it runs once the dialog's own event loop has
 * started, and a watchdog rejects the dialog if it is still visible when the time runs out, so a
 * test cannot hang in exec.
 */
#include "DialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

QWidget* targetOf(QWidget* target)
{
    return target ? target : QApplication::focusWidget();
}

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* w = targetOf(target);
    if (!w)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    // The press may have moved the focus or closed the window.
    QWidget* after = targetOf(target);
    if (!after)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(after, &release);
}

} // namespace

void DialogDriver::typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        int key = Qt::Key_unknown;
        // Digits and A to Z keep their own code, lowercase letters use the uppercase key code, so
        // 'a' is sent as Qt::Key_A with text "a"; any other character, Cyrillic included, goes as
        // Key_unknown carrying only its text.
        if (c.isDigit() || (c.unicode() >= 'A' && c.unicode() <= 'Z'))
            key = c.unicode();
        else if (c.unicode() >= 'a' && c.unicode() <= 'z')
            key = c.toUpper().unicode();
        sendKey(target, key, Qt::NoModifier, QString(c));
    }
}

void DialogDriver::pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Return, Enter, Escape and Tab carry the text a real keyboard sends; other keys carry none.
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        text = QStringLiteral("\r");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(27));
    else if (key == Qt::Key_Tab)
        text = QStringLiteral("\t");
    sendKey(target, key, modifiers, text);
}

int DialogDriver::execWith(QDialog* dialog, const std::function<void(QWidget* modal)>& act,
                           int timeoutMs)
{
    // The QPointer turns null if the dialog is destroyed before the watchdog fires, so the timeout
    // never touches a deleted dialog.
    QPointer<QDialog> guard(dialog);
    // A zero timer with the dialog as context runs only after exec below has started its loop, and
    // is dropped if the dialog is destroyed first; act may receive null when no modal widget is
    // active.
    QTimer::singleShot(0, dialog, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Keys go to the focus widget of the active window only.
        if (modal)
            (void)QTest::qWaitForWindowActive(modal, 2000);
        act(modal);
    });
    // The watchdog lives on this stack frame, so it stops when exec returns and cannot reject a
    // later dialog.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, dialog, [guard] {
        if (guard && guard->isVisible())
            guard->reject();
    });
    watchdog.start(timeoutMs);
    return dialog->exec();
}
