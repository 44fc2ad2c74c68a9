/*
 * Keeps one small record per listing row: the start instant and which reminder comes next. It also
 * caches the earliest moment any reminder is due. The constructor registers with the listing and
 * builds the records through AfterReset. The observer callbacks then keep tracked_ row-aligned and
 * either lower the cache or mark it stale. TakeDue checks the clock against NextDue before walking
 * the rows, then reads each due entry and turns it into text through ReminderNotification and
 * MissedNotification. Every change ends in Changed, which runs the OnChange callback if one is
 * set.
 */
#include "core/reminder_schedule.h"

#include "core/calendar.h"
#include "core/calendar_export.h"
#include "core/win1252.h"

namespace rolmena {

ReminderSchedule::ReminderSchedule(Listing& listing, const SortedTextList& channels,
                                   const Clock& clock)
    : listing_(listing), channels_(channels), clock_(clock) {
    listing_.AddObserver(this);
    // Builds a record for every row the listing already holds; changed_ is still empty here, so no
    // callback runs.
    AfterReset();
}

ReminderSchedule::~ReminderSchedule() {
    listing_.RemoveObserver(this);
}

// Both fields come from one call each to the clock, and the instant drops its seconds. At 18:29:40
// the instant is 18:29:00, so an entry at 18:29 has start <= instant and counts as come.
ReminderSchedule::Now ReminderSchedule::ReadClock() const {
    // Entries are set to the minute: one due this minute is due now.
    return {clock_.Now(), std::chrono::floor<std::chrono::minutes>(clock_.NowUtc())};
}

ReminderSchedule::Tracked ReminderSchedule::Track(std::size_t row, const Now& now,
                                                  WallClockReader& times) const {
    // A default Tracked has Next::Nothing, which is what a row without a readable start keeps.
    Tracked tracked;
    const std::optional<LocalMinute> start = ReadListedStart(listing_.Times()[row], now.wall);
    if (!start) {
        return tracked;
    }
    tracked.start = times.Read(*start).instant;
    // The later of the two reminders still ahead decides. If even the early moment lies ahead,
    // both reminders remain. If only the start lies ahead, only the on-time one does. If the start
    // has passed, none is ever given.
    if (tracked.start - kReminderLead >= now.instant) {
        tracked.next = Next::Early;
    } else if (tracked.start >= now.instant) {
        tracked.next = Next::OnTime;
    }
    return tracked;
}

std::optional<std::chrono::sys_seconds> ReminderSchedule::Moment(const Tracked& tracked) {
    // Early is due kReminderLead before the start and OnTime at the start; Nothing has no moment,
    // so NextDue skips it.
    switch (tracked.next) {
        case Next::Early:
            return tracked.start - kReminderLead;
        case Next::OnTime:
            return tracked.start;
        case Next::Nothing:
            break;
    }
    return std::nullopt;
}

std::optional<ListedEntry> ReminderSchedule::Entry(std::size_t row, const Tracked& tracked,
                                                   const Now& now) const {
    // The full entry is parsed only here, when a reminder is being given, so a row that never
    // comes due is never read beyond its time.
    std::optional<ListedEntry> entry =
        ReadListedEntry(listing_.Keys()[row], listing_.Lines()[row], now.wall);
    if (entry) {
        // A time the clocks skipped is reminded of at the time they show then.
        entry->start = ToWallClock(tracked.start, clock_.Zone());
    }
    return entry;
}

void ReminderSchedule::AfterInsert(std::size_t row) {
    // The reader serves this one row, since an insert reads a single time.
    WallClockReader times(clock_.Zone());
    const Tracked tracked = Track(row, ReadClock(), times);
    // Inserting at the same row keeps tracked_[i] matching listing row i, which AfterRemove and
    // TakeDue index by.
    tracked_.insert(tracked_.begin() + static_cast<std::ptrdiff_t>(row), tracked);
    if (const std::optional<std::chrono::sys_seconds> moment = Moment(tracked);
        nextDueKnown_ && moment && (!nextDue_ || *moment < *nextDue_)) {
        nextDue_ = moment;
    }
    Changed();
}

void ReminderSchedule::AfterRemove(std::size_t row) {
    const auto at = tracked_.begin() + static_cast<std::ptrdiff_t>(row);
    // When the removed row was not the earliest, the cached minimum still holds. An entry with no
    // moment compares unequal to any set nextDue_.
    if (nextDue_ && Moment(*at) == nextDue_) {
        // Another entry may be due at the same moment, or only a later one.
        nextDueKnown_ = false;
    }
    tracked_.erase(at);
    Changed();
}

void ReminderSchedule::AfterReset() {
    // One clock reading and one reader for all rows, so every row is judged against the same
    // minute and rows of the same day reuse the reader's day offset.
    const Now now = ReadClock();
    WallClockReader times(clock_.Zone());
    tracked_.clear();
    tracked_.reserve(listing_.Size());
    for (std::size_t row = 0; row < listing_.Size(); ++row) {
        tracked_.push_back(Track(row, now, times));
    }
    // The rows were rebuilt, so the earliest moment must be found again by a scan.
    nextDueKnown_ = false;
    Changed();
}

void ReminderSchedule::Changed() {
    if (changed_) {
        changed_();
    }
}

std::vector<Notification> ReminderSchedule::TakeDue() {
    const Now now = ReadClock();
    // A cheap test that usually ends the call: nothing can be due before NextDue, and no moment
    // left means nothing at all.
    if (const std::optional<std::chrono::sys_seconds> next = NextDue();
        !next || *next > now.instant) {
        return {};
    }
    // What is given now is forgotten; the next moment is worked out afresh.
    nextDueKnown_ = false;
    std::vector<Notification> due;
    std::vector<ListedEntry> missed;
    for (std::size_t row = 0; row < tracked_.size(); ++row) {
        Tracked& tracked = tracked_[row];
        if (tracked.next == Next::Nothing) {
            continue;
        }
        // The start has come, so whatever reminder was pending, only one is given and the row is
        // done. A row whose entry no longer parses is still marked done, without a notification.
        if (tracked.start <= now.instant) {
            tracked.next = Next::Nothing;
            if (std::optional<ListedEntry> entry = Entry(row, tracked, now)) {
                // Less than kReminderLead late gives the on-time reminder. More than that (the
                // machine slept through it) puts the entry in the missed group.
                if (now.instant - tracked.start < kReminderLead) {
                    due.push_back(ReminderNotification(*entry, false, channels_));
                } else {
                    missed.push_back(std::move(*entry));
                }
            }
        } else if (tracked.next == Next::Early && tracked.start - kReminderLead <= now.instant) {
            tracked.next = Next::OnTime;
            if (const std::optional<ListedEntry> entry = Entry(row, tracked, now)) {
                due.push_back(ReminderNotification(*entry, true, channels_));
            }
        }
    }
    if (!missed.empty()) {
        // The missed group goes ahead of the individual reminders, which keep listing order.
        due.insert(due.begin(), MissedNotification(missed, now.wall.date, channels_));
    }
    return due;
}

std::optional<std::chrono::sys_seconds> ReminderSchedule::NextDue() const {
    // NextDue is const, but it refills the mutable cache with the minimum of all moments, left
    // empty when every row is Nothing.
    if (!nextDueKnown_) {
        nextDue_.reset();
        for (const Tracked& tracked : tracked_) {
            const std::optional<std::chrono::sys_seconds> moment = Moment(tracked);
            if (moment && (!nextDue_ || *moment < *nextDue_)) {
                nextDue_ = moment;
            }
        }
        nextDueKnown_ = true;
    }
    return nextDue_;
}

namespace {

// "18:30 JORNAL".
std::string TimedTitle(const ListedEntry& entry, const SortedTextList& channels) {
    const DateTime start = FromLocalMinute(entry.start);
    // FromLocalMinute splits the wall-clock minute into fields, so the time shown is the one the
    // wall clock reads.
    return TwoDigit(start.hour) + ":" + TwoDigit(start.minute) + " " + EntryTitle(entry, channels);
}

}  // namespace

Notification ReminderNotification(const ListedEntry& entry, bool early,
                                  const SortedTextList& channels) {
    // An early reminder states the lead in minutes from kReminderLead.count(); an on-time one says
    // "Agora".
    const std::string when = early ? "Daqui a " + std::to_string(kReminderLead.count()) + " minutos"
                                   : std::string("Agora");
    return Notification{
        .summary = TimedTitle(entry, channels),
        .body = when + "\n" + ChannelCaption(entry.channel, channels),
        .urgent = entry.kind == EntryKind::Special,
    };
}

Notification MissedNotification(const std::vector<ListedEntry>& missed,
                                std::chrono::year_month_day today, const SortedTextList& channels) {
    Notification notification;
    // Only a single missed entry takes the singular; 5 missed gives "5 programas perdidos".
    notification.summary = missed.size() == 1
                               ? std::string("1 programa perdido")
                               : std::to_string(missed.size()) + " programas perdidos";
    for (std::size_t i = 0; i < missed.size(); ++i) {
        const ListedEntry& entry = missed[i];
        // Urgency is collected over every missed entry, including those past kMissedNamed that the
        // body does not name.
        notification.urgent = notification.urgent || entry.kind == EntryKind::Special;
        if (i >= kMissedNamed) {
            continue;
        }
        // Named lines are joined by newlines, so the body never starts with one.
        if (!notification.body.empty()) {
            notification.body += '\n';
        }
        // The entry's start is a wall-clock minute, so flooring it to days gives the local day,
        // compared with today's local date.
        const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(entry.start)};
        if (day != today) {
            notification.body += win1252::ToUtf8(WeekdayAbbreviation(day)) + " ";
        }
        notification.body += TimedTitle(entry, channels);
    }
    if (missed.size() > kMissedNamed) {
        // With 5 missed and kMissedNamed at 3, three lines are named and "e mais 2" follows.
        notification.body += "\ne mais " + std::to_string(missed.size() - kMissedNamed);
    }
    return notification;
}

}  // namespace rolmena
