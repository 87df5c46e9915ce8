#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QDialog;
class QWidget;

// Drives widgets and modal dialogs from a test, offscreen.
namespace DialogDriver {

// One key press and release per character with its text set (QTest::keyClicks asserts on
// Cyrillic text). Sent to the target, or to the focus widget when target is null.
void typeText(QWidget* target, const QString& text);
// A key press and release without text (Tab, Escape, Return, arrows), same target rule.
void pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Runs dialog->exec(); once it is up and active, act() gets the active modal widget from a
// zero-delay timer. If the dialog is still open timeoutMs later it is rejected, so a failing
// test cannot hang. Returns exec()'s result.
int execWith(QDialog* dialog, const std::function<void(QWidget* modal)>& act,
             int timeoutMs = 10000);

} // namespace DialogDriver
