#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

#include "caldav/dav_client.h"

// Finding a user's calendars on a server the standard way (RFC 6764 and
// RFC 4791): the well-known address, the user's principal, its calendar
// home, and the calendars in it; and making a new calendar there.
namespace rolmena::caldav {

struct CalendarInfo {
    QUrl url;      // the collection, ending in "/"
    QString name;  // its display name, or its last path segment
};

struct Discovery {
    DavReply failure;                     // failure.failure is None when the calendars were listed
    QUrl home;                            // where new calendars go
    std::vector<CalendarInfo> calendars;  // those that take events, by name
};

// The client's server as the user gave it: its own address when it has a
// path, then its well-known CalDAV address, then its root.
void FindCalendars(DavClient& client, std::function<void(const Discovery&)> done);

// Makes a calendar of events named `displayName` in `home`, at a free
// address made from `displayName`. Gives the reply, and the new calendar's
// address when it was made.
void MakeCalendar(DavClient& client, const QUrl& home, const QString& displayName,
                  std::function<void(const DavReply&, const QUrl&)> done);

// "Rolmena - João" gives "rolmena-joao": a path segment any server takes.
QString CalendarSegment(const QString& displayName);

}  // namespace rolmena::caldav
