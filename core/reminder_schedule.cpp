#include "core/reminder_schedule.h"

#include "core/calendar.h"
#include "core/calendar_export.h"

namespace rolmena {

ReminderSchedule::ReminderSchedule(Listing& listing, const SortedTextList& channels,
                                   const Clock& clock)
    : listing_(listing), channels_(channels), clock_(clock) {
    listing_.AddObserver(this);
    AfterReset();
}

ReminderSchedule::~ReminderSchedule() {
    listing_.RemoveObserver(this);
}

ReminderSchedule::Tracked ReminderSchedule::Track(std::size_t row, LocalMinute now) const {
    Tracked tracked;
    const std::optional<LocalMinute> start =
        ReadListedStart(listing_.Times()[row], FromLocalMinute(now));
    if (!start) {
        return tracked;
    }
    tracked.start = *start;
    if (*start - kReminderLead >= now) {
        tracked.next = Next::Early;
    } else if (*start >= now) {
        tracked.next = Next::OnTime;
    }
    return tracked;
}

std::optional<Notification> ReminderSchedule::Reminder(std::size_t row, bool early,
                                                       const DateTime& now) const {
    const std::optional<ListedEntry> entry =
        ReadListedEntry(listing_.Keys()[row], listing_.Lines()[row], now);
    if (!entry) {
        return std::nullopt;
    }
    return ReminderNotification(*entry, early, channels_);
}

void ReminderSchedule::AfterInsert(std::size_t row) {
    tracked_.insert(tracked_.begin() + static_cast<std::ptrdiff_t>(row),
                    Track(row, ToLocalMinute(clock_.Now())));
    Changed();
}

void ReminderSchedule::AfterRemove(std::size_t row) {
    tracked_.erase(tracked_.begin() + static_cast<std::ptrdiff_t>(row));
    Changed();
}

void ReminderSchedule::AfterReset() {
    const LocalMinute now = ToLocalMinute(clock_.Now());
    tracked_.clear();
    tracked_.reserve(listing_.Size());
    for (std::size_t row = 0; row < listing_.Size(); ++row) {
        tracked_.push_back(Track(row, now));
    }
    Changed();
}

void ReminderSchedule::Changed() {
    if (changed_) {
        changed_();
    }
}

std::vector<Notification> ReminderSchedule::TakeDue(const DateTime& now) {
    const LocalMinute minute = ToLocalMinute(now);
    std::vector<Notification> due;
    for (std::size_t row = 0; row < tracked_.size(); ++row) {
        Tracked& tracked = tracked_[row];
        if (tracked.next == Next::Nothing) {
            continue;
        }
        std::optional<Notification> reminder;
        if (tracked.start <= minute) {
            reminder = Reminder(row, false, now);
            tracked.next = Next::Nothing;
        } else if (tracked.next == Next::Early && tracked.start - kReminderLead <= minute) {
            reminder = Reminder(row, true, now);
            tracked.next = Next::OnTime;
        }
        if (reminder) {
            due.push_back(std::move(*reminder));
        }
    }
    return due;
}

std::optional<DateTime> ReminderSchedule::NextDue() const {
    std::optional<LocalMinute> next;
    for (const Tracked& tracked : tracked_) {
        if (tracked.next == Next::Nothing) {
            continue;
        }
        const LocalMinute moment =
            tracked.next == Next::Early ? tracked.start - kReminderLead : tracked.start;
        if (!next || moment < *next) {
            next = moment;
        }
    }
    if (!next) {
        return std::nullopt;
    }
    return FromLocalMinute(*next);
}

Notification ReminderNotification(const ListedEntry& entry, bool early,
                                  const SortedTextList& channels) {
    const DateTime start = FromLocalMinute(entry.start);
    const std::string when = early ? "Daqui a " + std::to_string(kReminderLead.count()) + " minutos"
                                   : std::string("Agora");
    return Notification{
        .summary =
            TwoDigit(start.hour) + ":" + TwoDigit(start.minute) + " " + EntryTitle(entry, channels),
        .body = when + "\n" + ChannelCaption(entry.channel, channels),
        .urgent = entry.kind == EntryKind::Special,
    };
}

}  // namespace rolmena
