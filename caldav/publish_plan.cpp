/*
 * Turns the listing into the set of events the calendar should hold, each with a short fingerprint
 * of what it says. It then compares that set with the published record to list the changes still
 * to send. DesiredEvents keys the calendar export's events by UID. EventResource renders one of
 * them as a whole calendar file. WaitingChanges yields deletions first, then creations and
 * replacements by start time.
 */
#include "caldav/publish_plan.h"

#include <QCryptographicHash>
#include <algorithm>

#include "ical/ics_writer.h"

namespace rolmena::caldav {

namespace {

// SHA-256 over the UID, the start as a raw tick count, summary, description, special flag and
// zone, each followed by a newline; only the first 32 hex digits are kept, and fields not hashed
// here never change it.
QString Fingerprint(const CalendarEvent& event, const std::string& timeZone) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](std::string_view text) {
        hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
        hash.addData(QByteArrayView("\n", 1));
    };
    add(event.uid);
    // Fingerprints are stored in the state file and compared with new ones, so a change to
    // DateTime's tick unit would make every event look changed.
    add(std::to_string(event.start.time_since_epoch().count()));
    add(event.summary);
    add(event.description);
    add(event.special ? "E" : "N");
    add(timeZone);
    return QString::fromLatin1(hash.result().toHex().left(32));
}

}  // namespace

std::map<QString, DesiredEvent> DesiredEvents(std::string_view owner, const Listing& listing,
                                              const SortedTextList& channels, const DateTime& now,
                                              const std::string& timeZone) {
    std::map<QString, DesiredEvent> desired;
    // emplace keeps the first event for a UID; a later one with the same UID is dropped.
    for (CalendarEvent& event : CalendarEvents(owner, listing, channels, now)) {
        const QString uid = QString::fromStdString(event.uid);
        QString fingerprint = Fingerprint(event, timeZone);
        desired.emplace(uid, DesiredEvent{std::move(event), std::move(fingerprint)});
    }
    return desired;
}

QByteArray EventResource(const DesiredEvent& event, std::string_view owner, const DateTime& now,
                         const std::string& timeZone) {
    // The stamp is `now`, so two renderings of one event differ in bytes while its fingerprint
    // stays the same; changes are found by fingerprint alone.
    const std::string file = WriteICalendar(
        {event.event}, {.timeZone = timeZone, .stamp = now, .name = CalendarName(owner)});
    return QByteArray::fromStdString(file);
}

QString ResourceName(const QString& uid) {
    return uid + QStringLiteral(".ics");
}

std::vector<WaitingChange> WaitingChanges(const std::map<QString, DesiredEvent>& desired,
                                          const std::map<QString, PublishedEvent>& published) {
    std::vector<WaitingChange> waiting;
    // Published UIDs no longer desired become deletions, in UID order since the map is sorted.
    for (const auto& [uid, event] : published) {
        if (!desired.contains(uid)) {
            waiting.push_back({uid, ChangeKind::Delete});
        }
    }
    std::vector<const DesiredEvent*> chronological;
    chronological.reserve(desired.size());
    for (const auto& [uid, event] : desired) {
        chronological.push_back(&event);
    }
    // A stable sort over a map walked by key keeps UID order among equal starts: two events at
    // 20:00 with UIDs "b" and "a" go out as "a", then "b".
    std::stable_sort(chronological.begin(), chronological.end(),
                     [](const DesiredEvent* a, const DesiredEvent* b) {
                         return a->event.start < b->event.start;
                     });
    for (const DesiredEvent* event : chronological) {
        const QString uid = QString::fromStdString(event->event.uid);
        const auto found = published.find(uid);
        if (found == published.end()) {
            waiting.push_back({uid, ChangeKind::Create});
        } else if (found->second.fingerprint != event->fingerprint) {
            waiting.push_back({uid, ChangeKind::Replace});
        }
    }
    return waiting;
}

}  // namespace rolmena::caldav
