#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

// Times what a user waits for: from an input event to the first frame painted once the result
// holds. Installed on the application as an event filter; idle until armed, so the program can
// carry it at no cost.
//
// A frame counts as painted when a top-level window's QEvent::UpdateRequest has been handled
// (the widget repaint manager paints every dirty widget of that window into its backing store
// and flushes it to the screen inside that one event), seen from a call queued while the event
// was on its way: a queued call runs on a later turn of the event loop, so after the handler
// returned. The condition is checked as the update request arrives, before the paint: a frame
// started while it holds shows the result.
class FrameTimer : public QObject
{
    Q_OBJECT
  public:
    explicit FrameTimer(QObject* parent = nullptr);
    ~FrameTimer() override;

    // Filters the application's events from now on.
    void install();

    // Waits for the next input (key or mouse press, a header click included), or for timer's
    // timeout when one is given (a debounce the program prescribes is then not counted), then
    // for the first frame painted while condition holds. done gets the milliseconds between
    // the two.
    void arm(std::function<bool()> condition, std::function<void(double ms)> done,
             QTimer* startAt = nullptr);
    // Starts the clock now instead of at an input, for waits with no input (the start-up).
    void startNow();
    void disarm();
    bool armed() const { return bool(m_condition); }
    // Milliseconds since the clock started; -1 before it has.
    double elapsedMs() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void framePainted(bool held);

    std::function<bool()> m_condition;
    std::function<void(double)> m_done;
    QPointer<QTimer> m_startAt;
    QElapsedTimer m_clock;
    bool m_started = false;
};
