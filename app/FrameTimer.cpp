/*
 * arm() stores a condition, a callback and an optional start timer. eventFilter, once installed on
 * the application, starts the clock at the first key or mouse press, or at the given timer's own
 * timer event. After that, each top-level update request samples the condition and queues
 * framePainted. framePainted runs after the paint, disarms and reports the elapsed milliseconds
 * once.
 */
#include "app/FrameTimer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FrameTimer::FrameTimer(QObject* parent) : QObject(parent) {}

FrameTimer::~FrameTimer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void FrameTimer::install()
{
    qApp->installEventFilter(this);
}

void FrameTimer::arm(std::function<bool()> condition, std::function<void(double)> done,
                     QTimer* startAt)
{
    m_condition = std::move(condition);
    m_done = std::move(done);
    m_startAt = startAt;
    m_started = false;
}

void FrameTimer::startNow()
{
    m_clock.start();
    m_started = true;
}

void FrameTimer::disarm()
{
    m_condition = {};
    m_done = {};
    m_startAt = nullptr;
    m_started = false;
}

double FrameTimer::elapsedMs() const
{
    // Dividing nanoseconds by 1e6 keeps the fraction: 2,500,000 ns gives 2.5 ms.
    return m_started ? double(m_clock.nsecsElapsed()) / 1e6 : -1;
}

bool FrameTimer::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_condition)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The first input starts the clock; the presses a key repeat sends keep it.
        if (!m_started && !m_startAt)
            startNow();
        break;
    case QEvent::Timer:
        // The QTimer's own timer event reaching the filter stands for its timeout, so the debounce
        // before it is left out of the time.
        if (!m_started && m_startAt && watched == m_startAt.data())
            startNow();
        break;
    case QEvent::UpdateRequest: {
        if (!m_started)
            break;
        // Widgets get theirs on the top-level widget, a plain window on the QWindow.
        const auto* w = qobject_cast<QWidget*>(watched);
        if (!(w && w->isWindow()) && !qobject_cast<QWindow*>(watched))
            break;
        const bool held = m_condition();
        QMetaObject::invokeMethod(
            this, [this, held] { framePainted(held); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return false;
}

void FrameTimer::framePainted(bool held)
{
    if (!held || !m_condition || !m_started)
        return;
    const double ms = elapsedMs();
    // done is taken out and the timer disarmed before the call, so a callback that arms again is
    // not undone by the disarm.
    auto done = std::move(m_done);
    disarm();
    if (done)
        done(ms);
}
