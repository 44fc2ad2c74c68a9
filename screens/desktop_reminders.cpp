#include "screens/desktop_reminders.h"

namespace rolmena {

DesktopReminders::DesktopReminders(Listing& listing, const SortedTextList& channels,
                                   const Clock& clock, AlarmClock& alarms, Notifier& notifier)
    : alarms_(alarms), notifier_(notifier), schedule_(listing, channels, clock) {
    // An entry added may be due sooner than the alarm is set for, and one
    // deleted may be the one it is set for.
    schedule_.OnChange([this] { Ring(); });
    Ring();
}

DesktopReminders::~DesktopReminders() {
    alarms_.Stop();
}

void DesktopReminders::Ring() {
    for (const Notification& notification : schedule_.TakeDue()) {
        notifier_.Notify(notification);
    }
    // Everything due by now has been taken, so the next moment is later.
    if (const std::optional<std::chrono::sys_seconds> next = schedule_.NextDue()) {
        alarms_.RingAt(*next, [this] { Ring(); });
    } else {
        alarms_.Stop();
    }
}

}  // namespace rolmena
