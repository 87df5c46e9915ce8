#include "platform/widgets/DbAttachedLabel.h"

#include <QEvent>

DbAttachedLabel::DbAttachedLabel(QWidget* editor, const QString& text, int gap)
    : QLabel(text, editor->parentWidget()), m_editor(editor), m_gap(gap)
{
    setTextFormat(Qt::PlainText);
    setBuddy(editor);
    editor->installEventFilter(this);
    place();
    followVisibility();
}

void DbAttachedLabel::followVisibility()
{
    // Only an editor hidden on purpose hides its caption; otherwise both show with the parent.
    if (m_editor && m_editor->testAttribute(Qt::WA_WState_ExplicitShowHide))
        setVisible(!m_editor->isHidden());
}

void DbAttachedLabel::setCaption(const QString& text)
{
    setText(text);
    place();
}

void DbAttachedLabel::place()
{
    if (!m_editor)
        return;
    const QSize size = sizeHint();
    const QRect e = m_editor->geometry();
    int left = e.left() - m_gap - size.width();
    // A caption wider than the room left of its editor gives up some of the gap rather than
    // being cut at the window's edge.
    if (left < 0)
        left = 0;
    setGeometry(left, e.top() + (e.height() - size.height()) / 2, size.width(), size.height());
}

bool DbAttachedLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::ShowToParent:
            show();
            break;
        case QEvent::HideToParent:
            hide();
            break;
        case QEvent::EnabledChange:
            setEnabled(m_editor->isEnabled());
            break;
        case QEvent::ParentChange:
            setParent(m_editor->parentWidget());
            place();
            followVisibility();
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

void DbAttachedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        place();
}
