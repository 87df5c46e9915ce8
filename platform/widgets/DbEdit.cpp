/*
 * Line editor bound to a field through DbFieldLink. The link's fieldChanged redisplays the value,
 * and each edit is parsed and written at once. Text that is no value leaves the field at m_before,
 * its value before the typing began, until Enter or leaving the editor reports it. Subclasses
 * change the conversion through textFor, parseText, invalidInputMessage and fieldShown.
 */
#include "platform/widgets/DbEdit.h"

#include "platform/core/Dataset.h"
#include "platform/widgets/DbAttachedLabel.h"
#include "platform/widgets/DbCharsetValidator.h"
#include "platform/widgets/DbFieldLink.h"
#include "platform/widgets/DbInputNotice.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace {

bool sameFieldValue(const QVariant& a, const QVariant& b)
{
    // Two nulls match, and a null never matches a non-null value, whatever the contents.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// A number with a comma or a point as its separator.
bool readNumber(const QString& text, double* number)
{
    bool ok = false;
    *number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

} // namespace

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), m_link(new DbFieldLink(this))
{
    connect(m_link, &DbFieldLink::fieldChanged, this, &DbEdit::showField);
    connect(m_link, &DbFieldLink::errorReported, this, &DbEdit::errorReported);
    connect(this, &QLineEdit::textEdited, this, &DbEdit::onTextEdited);
    // The validator installs itself; a subclass that sets its own validator later replaces it, as
    // DbCalcEdit does.
    new DbCharsetValidator(this);
    // The editor starts read-only unless the link is already active.
    showField();
}

void DbEdit::setDataSource(DataSource* source)
{
    m_link->setDataSource(source);
}

DataSource* DbEdit::dataSource() const
{
    return m_link->dataSource();
}

void DbEdit::setDataField(const QString& field)
{
    m_link->setDataField(field);
}

QString DbEdit::dataField() const
{
    return m_link->dataField();
}

Dataset* DbEdit::dataset() const
{
    return m_link->dataset();
}

void DbEdit::setLabelText(const QString& text)
{
    // Later calls only change the caption's text and place it again.
    if (m_label)
        m_label->setCaption(text);
    else
        m_label = new DbAttachedLabel(this, text);
}

QString DbEdit::textFor(const QVariant& value) const
{
    return value.toString();
}

void DbEdit::setRange(const DbNumberRange& range)
{
    m_range = range;
    m_ownRange = true;
}

DbNumberRange DbEdit::range() const
{
    // An explicit setRange wins; otherwise the range is taken from the current field on every
    // call.
    return m_ownRange ? m_range : DbNumberRange::forField(m_link->field());
}

bool DbEdit::parseText(const QString& text, QVariant* value) const
{
    // For non-numeric fields, empty text is written as NULL.
    if (isNumeric(m_link->field().type))
        return parseNumber(text, value);
    *value = text.isEmpty() ? QVariant() : QVariant(text);
    return true;
}

bool DbEdit::parseNumber(const QString& text, QVariant* value) const
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = QVariant();
        return true;
    }
    double d = 0;
    // "1,5" reads as 1.5 and must then lie within range(); a number out of range fails just as
    // unparsable text does.
    if (!readNumber(t, &d) || !range().contains(d))
        return false;
    *value = d;
    return true;
}

QString DbEdit::rangeMessage(const QString& text) const
{
    double d = 0;
    const DbNumberRange r = range();
    // Empty for unparsable text and for numbers in range, so a non-empty result always means a
    // number out of range.
    if (!readNumber(text.trimmed(), &d) || r.contains(d))
        return QString();
    return tr("Число %1 вне допустимых пределов: %2.").arg(text.trimmed(), r.text());
}

QString DbEdit::invalidInputMessage(const QString& text) const
{
    const QString outOfRange = rangeMessage(text);
    if (!outOfRange.isEmpty())
        return outOfRange + tr(" Поле сохранило прежнее значение.");
    return tr("Неверное значение: «%1». Поле сохранило прежнее значение.").arg(text);
}

bool DbEdit::hasInvalidInput() const
{
    const QString text = displayText();
    // The current value's own text is never invalid, even when that value lies outside the range.
    if (m_link->isActive() && text == textFor(m_link->currentValue()))
        return false;
    QVariant v;
    return !parseText(text, &v);
}

void DbEdit::showField()
{
    const QVariant v = m_link->value();
    // m_before is the point the field returns to while typed text is no value.
    m_before = v;
    setText(textFor(v));
    // Stored as displayText so onTextEdited compares like with like, mask blanks included.
    m_lastText = displayText();
    setCursorPosition(0);
    setReadOnly(!m_link->isActive());
    if (m_button)
        m_button->setEnabled(!isReadOnly());
    fieldShown();
}

void DbEdit::fieldShown()
{
    const FieldInfo f = m_link->field();
    // 32767 is QLineEdit's default maximum length; only string fields with a size get a tighter
    // limit.
    setMaxLength(f.type == FieldType::String && f.size > 0 ? f.size : 32767);
}

void DbEdit::onTextEdited(const QString&)
{
    // A refused keystroke (a letter in a date) changes nothing and starts no edit.
    if (displayText() == m_lastText)
        return;
    m_lastText = displayText();
    QVariant v;
    if (parseText(m_lastText, &v)) {
        // Valid text goes to the field at once, on every keystroke.
        m_link->write(v);
        return;
    }
    // Told at once, not only on leaving: the clerk may still be typing digits.
    const QString outOfRange = rangeMessage(m_lastText);
    // Only a number out of range gets an immediate notice; other invalid text is reported later,
    // on leaving.
    if (!outOfRange.isEmpty())
        DbInputNotice::show(this, outOfRange);
    // Input on its way to a value (or an impossible one) leaves the field as it was before the
    // typing began, not at a value passed through on the way.
    if (m_link->isActive() && !sameFieldValue(m_link->currentValue(), m_before))
        m_link->write(m_before);
    else
        m_link->beginEdit();
}

void DbEdit::setInputValue(const QVariant& value)
{
    // m_lastText is updated so the next keystroke is compared with the picked text; m_before moves
    // only when the write succeeds.
    setText(textFor(value));
    m_lastText = displayText();
    if (!isReadOnly() && m_link->write(value))
        m_before = value;
}

void DbEdit::reportInvalidInput()
{
    m_link->reportError(invalidInputMessage(displayText()));
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter with input that is no value stays here rather than pressing a default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly() &&
        hasInvalidInput()) {
        reportInvalidInput();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving for another control reports input that is no value; a popup of the editor itself
    // or another window becoming active does not count as leaving.
    switch (event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
        return;
    default:
        break;
    }
    // A read-only editor reports nothing and keeps m_before.
    if (isReadOnly())
        return;
    // On a valid leave m_before moves to the field's current value, so a later invalid edit rolls
    // back to this value.
    if (hasInvalidInput())
        reportInvalidInput();
    else
        m_before = m_link->currentValue();
}

QToolButton* DbEdit::addEditButton(const QIcon& icon, int width)
{
    m_button = new QToolButton(this);
    m_button->setIcon(icon);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setAutoRaise(true);
    m_button->setFixedWidth(width);
    // The right text margin keeps the text from running under the button.
    setTextMargins(0, 0, width, 0);
    placeButton();
    return m_button;
}

void DbEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void DbEdit::placeButton()
{
    if (!m_button)
        return;
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int h = height() - 2 * frame;
    m_button->setGeometry(width() - frame - m_button->width(), frame, m_button->width(), h);
    // The icon is 4 pixels smaller than the button's smaller side: with width 16, height 22 and a
    // frame of 1, h is 20 and the icon is 12.
    const int icon = qMin(m_button->width(), h) - 4;
    m_button->setIconSize(QSize(icon, icon));
}
