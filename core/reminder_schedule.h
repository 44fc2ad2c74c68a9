#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/listed_entry.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"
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
    // the listing opens, or the entry is added) are never given.
    ReminderSchedule(Listing& listing, const SortedTextList& channels, const Clock& clock);
    ~ReminderSchedule() override;
    ReminderSchedule(const ReminderSchedule&) = delete;
    ReminderSchedule& operator=(const ReminderSchedule&) = delete;

    // The reminders due by `now`, in listing order, each given once and then
    // forgotten. An entry whose two reminders are both due (the machine slept
    // through the first) is reminded once, of its time.
    std::vector<Notification> TakeDue(const DateTime& now);
    // The moment the next reminder is due; nothing when none is left.
    std::optional<DateTime> NextDue() const;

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
        LocalMinute start;
        Next next = Next::Nothing;  // Nothing too for a key with no real date
    };
    Tracked Track(std::size_t row, LocalMinute now) const;
    std::optional<Notification> Reminder(std::size_t row, bool early, const DateTime& now) const;
    void Changed();

    Listing& listing_;
    const SortedTextList& channels_;
    const Clock& clock_;
    std::vector<Tracked> tracked_;  // row by row, as the listing
    std::function<void()> changed_;
};

// The notification of an entry, kReminderLead before its time or at it.
Notification ReminderNotification(const ListedEntry& entry, bool early,
                                  const SortedTextList& channels);

}  // namespace rolmena
