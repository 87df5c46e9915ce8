/*
 * Asks for one name in a single field with OK and Cancel, and stays open until a name is accepted.
 * OK runs accept, which passes the typed text to the submit function the caller set. If that
 * function returns false, the window stays open and focus goes back to the field. With no function
 * set, any text closes the window.
 */
#include "dialogs/ReferenceNameDialog.h"

#include "dialogs/RecordDialog.h"
#include "platform/widgets/DbCharsetValidator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The frame gets only a title and a close button.
ReferenceNameDialog::ReferenceNameDialog(const QString& caption, const QString& label,
                                         const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmReferenceName"));
    setWindowTitle(caption);
    setFont(RecordDialog::dialogFont());

    auto* prompt = new QLabel(label, this);
    prompt->setObjectName(QStringLiteral("lblRefName"));
    m_edit = new QLineEdit(text, this);
    m_edit->setObjectName(QStringLiteral("edtRefName"));
    m_edit->setMinimumWidth(320);
    prompt->setBuddy(m_edit);
    // No length limit here: a name too long is refused with a message, never cut.
    new DbCharsetValidator(m_edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnRefNameOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnRefNameCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    // The window is fixed at the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The given text starts selected, so typing replaces it outright.
    m_edit->selectAll();
    m_edit->setFocus();
}

QString ReferenceNameDialog::text() const
{
    return m_edit->text();
}

void ReferenceNameDialog::accept()
{
    if (m_submit && !m_submit(m_edit->text())) {
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}
