/*
 * Base for the fixed-size, modal record dialogs. accept() is the only gate for OK. It first
 * refuses while any writable DbEdit holds input that is no value of its field, then asks the
 * subclass's checkRecord(), then runs the optional save step, and it closes only when all three
 * pass. A record-level problem is shown in a message box, and its editor gets a red outline.
 * showEvent centres the window's frame on the available area of its screen.
 */
#include "dialogs/RecordDialog.h"

#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbErrorReport.h"
#include "platform/widgets/MessageBoxes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

QFont RecordDialog::dialogFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

RecordDialog::RecordDialog(const QString& name, const QString& caption, const QSize& clientSize,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFont(dialogFont());
    setFixedSize(clientSize);
    setModal(true);
}

QPushButton* RecordDialog::makeOkButton(const QString& name, const QRect& geometry)
{
    auto* b = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setDefault(true);
    connect(b, &QPushButton::clicked, this, &QDialog::accept);
    return b;
}

QPushButton* RecordDialog::makeCancelButton(const QString& name, const QRect& geometry)
{
    auto* b = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancel"), this);
    b->setObjectName(name);
    b->setGeometry(geometry);
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

void RecordDialog::accept()
{
    for (DbEdit* e : findChildren<DbEdit*>()) {
        // Read-only editors are skipped because the user cannot correct them.
        if (e->isReadOnly() || !e->hasInvalidInput())
            continue;
        // Leaving the editor for the button has reported it already.
        const bool reported = !e->hasFocus();
        // Only the first editor with invalid input gets the focus, and the method stops there.
        e->setFocus(Qt::OtherFocusReason);
        if (!reported)
            e->reportInvalidInput();
        return;
    }
    const Problem problem = checkRecord();
    if (!problem.message.isEmpty()) {
        MessageBoxes::ask(this, {windowTitle(), problem.message, QMessageBox::Warning,
                                 QMessageBox::Ok, QMessageBox::Ok});
        if (problem.editor)
            markProblem(problem.editor);
        return;
    }
    // A save step that returns false keeps the dialog open with everything typed.
    if (m_saveStep && !m_saveStep())
        return;
    QDialog::accept();
}

void RecordDialog::markProblem(QWidget* editor)
{
    // Only a QLineEdit has its mark removed on the first edit. Other editor types keep the red
    // border and the property.
    editor->setProperty("recordProblem", true);
    editor->setStyleSheet(QStringLiteral("border: 1px solid #c62828;"));
    editor->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->selectAll();
        // The mark goes with the first correction.
        connect(
            line, &QLineEdit::textEdited, this,
            [line] {
                line->setStyleSheet(QString());
                line->setProperty("recordProblem", false);
            },
            Qt::SingleShotConnection);
    }
}

void RecordDialog::reportFailure(const QString& message)
{
    DbErrorReport::report(this, message);
}

void RecordDialog::reportFailure(const DbError& error)
{
    DbErrorReport::report(this, error);
}

void RecordDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Only the program's own show recentres the dialog.
    if (event->spontaneous())
        return;
    if (const QScreen* s = screen()) {
        // The frame geometry includes the title bar, so the whole window is centred, not only its
        // client area.
        const QRect frame = frameGeometry();
        QRect target(QPoint(), frame.size());
        target.moveCenter(s->availableGeometry().center());
        move(target.topLeft());
    }
}
