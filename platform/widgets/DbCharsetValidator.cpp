/*
 * Validator that a line editor installs on itself; it rejects any input containing characters that
 * Cp1251::unencodable returns. validate records those characters, and when the editor then emits
 * inputRejected, a notice naming them appears by the editor and refused is emitted with the same
 * text.
 */
#include "platform/widgets/DbCharsetValidator.h"

#include "platform/core/Cp1251.h"
#include "platform/widgets/DbInputNotice.h"

#include <QLineEdit>

DbCharsetValidator::DbCharsetValidator(QLineEdit* editor) : QValidator(editor), m_editor(editor)
{
    editor->setValidator(this);
    connect(editor, &QLineEdit::inputRejected, this, &DbCharsetValidator::onInputRejected);
}

QValidator::State DbCharsetValidator::validate(QString& input, int&) const
{
    // Kept for onInputRejected, which runs after a rejected validation; mutable because validate
    // is const.
    m_refused = Cp1251::unencodable(input);
    return m_refused.isEmpty() ? Acceptable : Invalid;
}

QString DbCharsetValidator::refusalMessage(const QString& characters)
{
    return Cp1251::refusalMessage(characters);
}

void DbCharsetValidator::onInputRejected()
{
    // Another validator may have replaced this one (a number editor refuses letters itself).
    if (m_editor->validator() != this || m_refused.isEmpty())
        return;
    const QString message = refusalMessage(m_refused);
    DbInputNotice::show(m_editor, message);
    emit refused(message);
}
