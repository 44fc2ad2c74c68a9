#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "caldav/publish_state.h"
#include "core/calendar_export.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"
#include "platform/clock.h"

// What a calendar should hold for a listing, and what is left to send for it
// to hold just that.
namespace rolmena::caldav {

// An event as the listing gives it now.
struct DesiredEvent {
    CalendarEvent event;
    // Changes whenever what the event says changes (its time, title, channel
    // caption, marking or zone), and only then.
    QString fingerprint;
};

// One event per entry, by UID: those the calendar export writes.
std::map<QString, DesiredEvent> DesiredEvents(std::string_view owner, const Listing& listing,
                                              const SortedTextList& channels, const DateTime& now,
                                              const std::string& timeZone);

// The event's own resource: the export's calendar file holding this one
// event, exactly as the export writes it (UID, alarm, special marking, zone).
QByteArray EventResource(const DesiredEvent& event, std::string_view owner, const DateTime& now,
                         const std::string& timeZone);

// The resource's name in the calendar: "<uid>.ics".
QString ResourceName(const QString& uid);

// What is left to send: the entries the calendar lacks, the events whose
// entry reads differently (or that someone else changed), and the events
// whose entry is gone. Deletions first, then the rest in listing order.
std::vector<WaitingChange> WaitingChanges(const std::map<QString, DesiredEvent>& desired,
                                          const std::map<QString, PublishedEvent>& published);

}  // namespace rolmena::caldav
