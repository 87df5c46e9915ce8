/*
 * Beeps, then shows the message as a tooltip at the editor's bottom-left corner.
 */
#include "platform/widgets/DbInputNotice.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

void DbInputNotice::show(QWidget* editor, const QString& message)
{
    QApplication::beep();
    QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), message, editor);
}
