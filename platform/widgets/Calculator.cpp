/*
 * A calculator widget that turns button clicks and key presses into calls on its CalcEngine and
 * shows the engine's display text in a label above the keys. Buttons and most keys go through
 * press, so both kinds of input behave alike. OK, Enter and Return go through accept, which emits
 * accepted with the value unless the sum ends in error. When the widget is its own window, it
 * hides itself on accept and on Esc.
 */
#include "platform/widgets/Calculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace {

// Caption, row, column, column span.
struct Key
{
    const char* caption;
    int row, col, span;
};

// The keys fill rows 1 to 5 of a four-column grid under the display in row 0; C and 0 span two
// columns.
constexpr Key kKeys[] = {
    {"C", 1, 0, 2}, {"/", 1, 2, 1}, {"*", 1, 3, 1}, {"7", 2, 0, 1}, {"8", 2, 1, 1}, {"9", 2, 2, 1},
    {"-", 2, 3, 1}, {"4", 3, 0, 1}, {"5", 3, 1, 1}, {"6", 3, 2, 1}, {"+", 3, 3, 1}, {"1", 4, 0, 1},
    {"2", 4, 1, 1}, {"3", 4, 2, 1}, {"=", 4, 3, 1}, {"0", 5, 0, 2}, {".", 5, 2, 1}, {"OK", 5, 3, 1},
};

} // namespace

Calculator::Calculator(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), m_display(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameShape(QFrame::StyledPanel);
    m_display->setFrameShadow(QFrame::Sunken);
    m_display->setMinimumHeight(20);
    m_display->setAutoFillBackground(true);
    m_display->setBackgroundRole(QPalette::Base);
    grid->addWidget(m_display, 0, 0, 1, 4);
    for (const Key& k : kKeys) {
        auto* b = new QToolButton(this);
        const QString caption = QString::fromLatin1(k.caption);
        b->setText(caption);
        // The buttons never take focus, so focus stays on the frame and keyPressEvent keeps
        // receiving typed keys.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(24, 20);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Each button passes its own caption to press, which dispatches on it.
        connect(b, &QToolButton::clicked, this, [this, caption] { press(caption); });
        grid->addWidget(b, k.row, k.col, 1, k.span);
        m_buttons << b;
    }
    updateDisplay();
}

void Calculator::setValue(double value)
{
    m_engine.setValue(value);
    updateDisplay();
}

QString Calculator::displayText() const
{
    return m_display->text();
}

QToolButton* Calculator::button(const QString& caption) const
{
    for (QToolButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

void Calculator::press(const QString& caption)
{
    // The caption must be non-empty. "OK" is matched whole first; any first character that is not
    // a digit, point, C or = is passed on as an operator.
    const QChar c = caption.at(0);
    if (caption == QLatin1String("OK")) {
        accept();
        return;
    }
    if (c.isDigit())
        m_engine.digit(c.digitValue());
    else if (c == u'.')
        m_engine.point();
    else if (c == u'C')
        m_engine.clear();
    else if (c == u'=')
        m_engine.equals();
    else
        m_engine.operation(c);
    updateDisplay();
}

void Calculator::accept()
{
    // Finishing first completes a pending operation, so 2 + 3 OK emits 5. After an error such as 1
    // / 0 the widget stays open showing the error and emits nothing.
    m_engine.equals();
    updateDisplay();
    if (m_engine.hasError())
        return;
    if (isWindow())
        hide();
    emit accepted(m_engine.value());
}

void Calculator::updateDisplay()
{
    // While the engine is in error, the error text replaces the number until C clears it.
    m_display->setText(m_engine.hasError() ? tr("Ошибка") : m_engine.display());
}

void Calculator::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Escape:
        if (isWindow())
            hide();
        emit canceled();
        return;
    case Qt::Key_Backspace:
        m_engine.backspace();
        updateDisplay();
        return;
    case Qt::Key_Delete:
        // Delete clears, like C.
        press(QStringLiteral("C"));
        return;
    default:
        break;
    }
    // Keys not handled above are matched by their text: a comma also works as the point, and a
    // lowercase c also clears. Anything else goes to QFrame.
    const QString text = event->text();
    if (text.size() == 1) {
        const QChar c = text.at(0);
        if (c.isDigit() || QStringLiteral("+-*/=").contains(c)) {
            press(QString(c));
            return;
        }
        if (c == u'.' || c == u',') {
            press(QStringLiteral("."));
            return;
        }
        if (c == u'c' || c == u'C') {
            press(QStringLiteral("C"));
            return;
        }
    }
    QFrame::keyPressEvent(event);
}
