/*
 * Date editor on top of DbEdit. The input mask fixes the dd.MM.yyyy shape, text and value convert
 * both ways with kFormat, and parseText rejects typed dates outside kFirstDate..kLastDate. DbEdit
 * then keeps the field at its earlier value and reports the text when the editor is left. The
 * calendar popup is created on first use and writes the picked day through setInputValue.
 */
#include "platform/widgets/DbDateEdit.h"

#include "platform/widgets/DbDatePopup.h"
#include "platform/widgets/DbGlyphs.h"

#include <QKeyEvent>
#include <QToolButton>

DbDateEdit::DbDateEdit(QWidget* parent) : DbEdit(parent)
{
    // Blank positions show as spaces, so an empty editor's displayText is kEmptyText.
    setInputMask(QStringLiteral("99.99.9999; "));
    m_button = addEditButton(DbGlyphs::calendar(), 16);
    connect(m_button, &QToolButton::clicked, this, &DbDateEdit::showPopup);
}

QDate DbDateEdit::date() const
{
    // Gives an invalid date for a blank mask or an impossible day such as "31.02.2024".
    return QDate::fromString(displayText(), QString::fromLatin1(kFormat));
}

QString DbDateEdit::textFor(const QVariant& value) const
{
    if (value.isNull())
        return QString();
    return value.toDate().toString(QString::fromLatin1(kFormat));
}

bool DbDateEdit::parseText(const QString& text, QVariant* value) const
{
    // Only blanks between the separators: the field is cleared.
    if (QString(text).remove(QLatin1Char('.')).trimmed().isEmpty()) {
        *value = QVariant();
        return true;
    }
    // "31.02.2024" gives an invalid date, and "05.03.1024" parses but lies before kFirstDate; both
    // return false, so the field keeps its earlier value.
    const QDate d = QDate::fromString(text, QString::fromLatin1(kFormat));
    if (!d.isValid() || d < kFirstDate || d > kLastDate)
        return false;
    *value = d;
    return true;
}

QString DbDateEdit::invalidInputMessage(const QString& text) const
{
    const QDate d = QDate::fromString(text, QString::fromLatin1(kFormat));
    // A date that parses here but was rejected by parseText can only lie outside the limits, so it
    // gets the limits message.
    if (d.isValid())
        return tr("Дата «%1» вне допустимых пределов: от %2 до %3. Поле сохранило прежнее "
                  "значение.")
            .arg(text, kFirstDate.toString(QString::fromLatin1(kFormat)),
                 kLastDate.toString(QString::fromLatin1(kFormat)));
    return tr("Неверная дата: «%1». Поле сохранило прежнее значение.").arg(text);
}

void DbDateEdit::showPopup()
{
    if (isReadOnly())
        return;
    if (!m_popup) {
        m_popup = new DbDatePopup(this);
        connect(m_popup, &DbDatePopup::datePicked, this,
                [this](const QDate& d) { setInputValue(d); });
    }
    // The calendar selects today when the text is no date.
    m_popup->popup(this, date());
}

void DbDateEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down opens the calendar, as on a drop-down box.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showPopup();
        event->accept();
        return;
    }
    DbEdit::keyPressEvent(event);
}
