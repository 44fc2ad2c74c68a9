#pragma once

#include "core/reminder_schedule.h"
#include "platform/alarm_clock.h"
#include "platform/notifier.h"

namespace rolmena {

// The reminders of an open listing on the desktop: each one is shown when
// its moment comes, and the alarm clock is always set for the next. Made
// when a listing opens with reminders on; gone when it closes or they are
// turned off.
class DesktopReminders {
  public:
    DesktopReminders(Listing& listing, const SortedTextList& channels, const Clock& clock,
                     AlarmClock& alarms, Notifier& notifier);
    ~DesktopReminders();
    DesktopReminders(const DesktopReminders&) = delete;
    DesktopReminders& operator=(const DesktopReminders&) = delete;

  private:
    // Shows what is due now and sets the alarm for what comes next.
    void Ring();

    AlarmClock& alarms_;
    Notifier& notifier_;
    ReminderSchedule schedule_;
};

}  // namespace rolmena
