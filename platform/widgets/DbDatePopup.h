#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;

// The drop-down calendar of a date editor: a click or Enter picks a day, Esc closes it.
class DbDatePopup : public QFrame
{
    Q_OBJECT
  public:
    explicit DbDatePopup(QWidget* parent);

    // Shows the calendar under the anchor with the date selected (today when invalid).
    void popup(QWidget* anchor, const QDate& date);
    QCalendarWidget* calendar() const { return m_calendar; }

  signals:
    void datePicked(const QDate& date);

  private:
    void pick(const QDate& date);

    QCalendarWidget* m_calendar;
};
