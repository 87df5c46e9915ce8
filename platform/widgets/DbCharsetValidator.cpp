#include "platform/widgets/DbCharsetValidator.h"

#include "platform/core/Cp1251.h"
#include "platform/widgets/DbInputNotice.h"

#include <QLineEdit>
#include <QStringList>

DbCharsetValidator::DbCharsetValidator(QLineEdit* editor) : QValidator(editor), m_editor(editor)
{
    editor->setValidator(this);
    connect(editor, &QLineEdit::inputRejected, this, &DbCharsetValidator::onInputRejected);
}

QValidator::State DbCharsetValidator::validate(QString& input, int&) const
{
    m_refused = Cp1251::unencodable(input);
    return m_refused.isEmpty() ? Acceptable : Invalid;
}

QString DbCharsetValidator::refusalMessage(const QString& characters)
{
    QStringList names;
    for (const char32_t c : characters.toUcs4()) {
        if (QChar::isPrint(c))
            names << QStringLiteral("«%1»").arg(QString::fromUcs4(&c, 1));
        else
            names << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    const QString list = names.join(QStringLiteral(", "));
    if (names.size() == 1)
        return QStringLiteral("Символ %1 нельзя сохранить в базе данных (кодировка Windows-1251), "
                              "поэтому ввод не принят.")
            .arg(list);
    return QStringLiteral("Символы %1 нельзя сохранить в базе данных (кодировка Windows-1251), "
                          "поэтому ввод не принят.")
        .arg(list);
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
