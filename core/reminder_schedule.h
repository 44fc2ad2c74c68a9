#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/listed_entry.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"
#include "core/time_zone.h"
#include "platform/clock.h"
#include "platform/notifier.h"

// When the desktop reminds of each entry of an open listing: kReminderLead
// before its time, and at its time. The schedule follows the listing by
// itself, so an entry added is reminded of and an entry deleted is not.
namespace rolmena {

class ReminderSchedule : public ListingObserver {
  public:
    // Follows `listing` from now on; `channels` names the channels when a
    // reminder is due, so a channel renamed meanwhile shows its new name.
    // Reminders whose moment has passed when an entry joins the schedule (when
    // the listing opens, or the entry is added) are never given. An entry's
    // time is read on the wall clock of the clock's zone as a calendar reads
    // it (see ToInstant).
    ReminderSchedule(Listing& listing, const SortedTextList& channels, const Clock& clock);
    ~ReminderSchedule() override;
    ReminderSchedule(const ReminderSchedule&) = delete;
    ReminderSchedule& operator=(const ReminderSchedule&) = delete;

    // The reminders due by the clock's now, each given once and then
    // forgotten. Entries whose time came longer than kReminderLead ago (the
    // machine slept through it) share one notification, which comes first;
    // then, in listing order, each entry whose time is nearer than that, of
    // its time when it has come (an entry whose two reminders are both due is
    // reminded once) and early when it is still to come.
    std::vector<Notification> TakeDue();
    // The moment the next reminder is due; nothing when none is left.
    std::optional<std::chrono::sys_seconds> NextDue() const;

    // Called after every change of the listing that the schedule followed.
    void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

    void BeforeInsert(std::size_t) override {}
    void AfterInsert(std::size_t row) override;
    void BeforeRemove(std::size_t) override {}
    void AfterRemove(std::size_t row) override;
    void LinesRewritten() override {}
    void BeforeReset() override {}
    void AfterReset() override;

  private:
    enum class Next { Early, OnTime, Nothing };
    // Small, so that following a long listing costs little: the entry itself
    // is read only when one of its reminders is due.
    struct Tracked {
        std::chrono::sys_seconds start;
        Next next = Next::Nothing;  // Nothing too for a key with no real date
    };
    // What the clock says, to the minute.
    struct Now {
        DateTime wall;
        std::chrono::sys_seconds instant;
    };
    Now ReadClock() const;
    Tracked Track(std::size_t row, const Now& now, WallClockReader& times) const;
    // The moment an entry's next reminder is due, if it has one left.
    static std::optional<std::chrono::sys_seconds> Moment(const Tracked& tracked);
    // The entry of `row`, its start as the wall clock shows it.
    std::optional<ListedEntry> Entry(std::size_t row, const Tracked& tracked, const Now& now) const;
    void Changed();

    Listing& listing_;
    const SortedTextList& channels_;
    const Clock& clock_;
    std::vector<Tracked> tracked_;  // row by row, as the listing
    // The earliest moment of them all, once worked out: an entry added or
    // deleted moves it without a look at the others, unless the one deleted
    // was due then. Nothing is due before it, so most looks for what is due
    // end there.
    mutable bool nextDueKnown_ = false;
    mutable std::optional<std::chrono::sys_seconds> nextDue_;
    std::function<void()> changed_;
};

// The notification of an entry, kReminderLead before its time or at it.
Notification ReminderNotification(const ListedEntry& entry, bool early,
                                  const SortedTextList& channels);

// How many of the entries the notification of those that were missed names.
inline constexpr std::size_t kMissedNamed = 3;

// One notification for entries whose time passed unreminded, in listing
// order: "3 programas perdidos", naming the first kMissedNamed with their
// time ("Sáb 23:30 Jornal" for a day other than `today`) and counting the
// others ("e mais 2"). Urgent when one of them is special.
Notification MissedNotification(const std::vector<ListedEntry>& missed,
                                std::chrono::year_month_day today, const SortedTextList& channels);

}  // namespace rolmena
