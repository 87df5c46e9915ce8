/*
 * Popup frame that holds a calendar. popup() takes the anchor's locale and first day of the week,
 * selects the date, places the frame below the anchor and gives the calendar focus. A click or
 * activation hides the frame and then emits datePicked.
 */
#include "platform/widgets/DbDatePopup.h"

#include "platform/widgets/DbPopupPlacement.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

DbDatePopup::DbDatePopup(QWidget* parent)
    : QFrame(parent, Qt::Popup), m_calendar(new QCalendarWidget(this))
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DbDatePopup::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DbDatePopup::pick);
}

void DbDatePopup::popup(QWidget* anchor, const QDate& date)
{
    m_calendar->setLocale(anchor->locale());
    m_calendar->setFirstDayOfWeek(anchor->locale().firstDayOfWeek());
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    DbPopupPlacement::showBelow(this, anchor);
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DbDatePopup::pick(const QDate& date)
{
    // The frame is hidden before the signal, so the editor's handler runs with the popup already
    // closed.
    hide();
    emit datePicked(date);
}
