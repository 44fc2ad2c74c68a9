/*
 * Finds a user's event calendars by chaining asynchronous PROPFIND requests through a DavClient,
 * and makes new calendars with MKCALENDAR. A shared Search object walks the candidate addresses in
 * order until one names a current-user-principal. It then asks that principal for its
 * calendar-home-set and lists the home at depth 1. Each reply callback holds a shared_ptr to its
 * object, so the object lives until the last answer arrives and is freed after it. Making follows
 * the same pattern for creation, retrying under numbered segment names.
 */
#include "caldav/discovery.h"

#include <QCollator>
#include <algorithm>
#include <memory>

#include "caldav/dav_xml.h"
#include "caldav/server_address.h"

namespace rolmena::caldav {

namespace {

// Bounds the MKCALENDAR tries: names run from the bare segment up to segment-9, and after that a
// 405 or 409 goes to done like any other reply.
constexpr int kMaxCalendarAttempts = 9;

// Failures that no other address of the same server would mend.
bool Final(Failure failure) {
    // Any of these ends the search at once through Fail. Other failures, such as a not-found at
    // one candidate, let TryNextCandidate move on to the next address.
    switch (failure) {
        case Failure::NoConnection:
        case Failure::WrongPassword:
        case Failure::UntrustedCertificate:
        case Failure::InvalidCertificate:
        case Failure::Redirected:
        case Failure::NotAllowed:
            return true;
        default:
            return false;
    }
}

// Resolving against a collection needs the slash: "event.ics" against /cal gives /event.ics, but
// against /cal/ gives /cal/event.ics. The path is reread fully encoded and set tolerantly, so
// percent escapes already in it survive unchanged.
QUrl AsCollection(QUrl url) {
    if (!url.path().endsWith(QLatin1Char('/'))) {
        url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::TolerantMode);
    }
    return url;
}

// The first href of a property of the first resource, resolved against the
// answer's address.
QUrl FirstHref(const DavReply& reply, const char* nameSpace, const char* name) {
    const MultiStatus& answer = reply.multistatus;
    // Responses are scanned in order, so the href comes from the first resource that has the
    // property with an href. A relative href such as "/principals/u/" is resolved against
    // reply.url.
    for (const DavResource& resource : answer.resources) {
        if (const DavProperty* property = resource.Find(nameSpace, name);
            property != nullptr && !property->hrefs.isEmpty()) {
            return reply.url.resolved(QUrl(property->hrefs.front()));
        }
    }
    return QUrl();
}

// Keeps only resources whose resourcetype holds a CalDAV calendar element. A calendar that
// declares no component set, or an empty one, is kept as taking events; one that lists components
// without VEVENT is dropped.
std::vector<CalendarInfo> Calendars(const DavReply& reply) {
    const QString calendarType = PropertyName(kCalDavNamespace, "calendar");
    std::vector<CalendarInfo> calendars;
    for (const DavResource& resource : reply.multistatus.resources) {
        const DavProperty* type = resource.Find(kDavNamespace, "resourcetype");
        if (type == nullptr || !type->children.contains(calendarType)) {
            continue;
        }
        const DavProperty* components =
            resource.Find(kCalDavNamespace, "supported-calendar-component-set");
        if (components != nullptr && !components->compNames.isEmpty() &&
            !components->compNames.contains(QStringLiteral("VEVENT"))) {
            continue;
        }
        const QUrl url = AsCollection(reply.url.resolved(QUrl(resource.href)));
        const DavProperty* name = resource.Find(kDavNamespace, "displayname");
        QString shown = name != nullptr ? name->text : QString();
        // Without a display name, the last decoded path segment names the calendar:
        // /cal/work%20team/ gives "work team". A path with no segments falls back to the path
        // itself.
        if (shown.isEmpty()) {
            const QStringList segments =
                url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            shown = segments.isEmpty() ? url.path() : segments.back();
        }
        calendars.push_back({url, shown});
    }
    // Ordered by case-insensitive collation of the names, and equal names by their URL text, so
    // the result does not depend on the order the server answered in.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(calendars.begin(), calendars.end(),
                     [&](const CalendarInfo& a, const CalendarInfo& b) {
                         const int byName = collator.compare(a.name, b.name);
                         return byName != 0 ? byName < 0 : a.url.toString() < b.url.toString();
                     });
    return calendars;
}

// Depth 0 asks about the address itself; depth 1 asks about a collection and its direct members.
DavRequest Propfind(const QUrl& url, int depth, QByteArray body) {
    return {"PROPFIND", url, std::move(body), "application/xml; charset=utf-8", depth, {}, false};
}

// The steps of one discovery, each answered by the next.
struct Search : std::enable_shared_from_this<Search> {
    DavClient& client;
    std::function<void(const Discovery&)> done;
    // Filled by FindCalendars before the first TryNextCandidate; next indexes the candidate still
    // to be tried.
    std::vector<QUrl> candidates;
    std::size_t next = 0;
    // Either the principal that was found, or the server address when no candidate named one.
    // FindHome queries it and falls back to it as the home.
    QUrl principal;

    Search(DavClient& c, std::function<void(const Discovery&)> d) : client(c), done(std::move(d)) {}

    // The failed reply is copied so the caller sees its status. A reply with Failure::None gets
    // here only from ListHome, when its answer was not a well-formed multi-status.
    void Fail(const DavReply& reply) {
        Discovery result;
        result.failure = reply;
        if (result.failure.failure == Failure::None) {
            // A server that answers, but not as a calendar server does.
            result.failure.failure = Failure::NotFound;
        }
        done(result);
    }

    void TryNextCandidate() {
        if (next == candidates.size()) {
            // No principal anywhere: the address given may be the home itself.
            principal = client.Server();
            FindHome();
            return;
        }
        // next grows before the send, so the callback's TryNextCandidate sees the following index.
        const QUrl candidate = candidates[next++];
        client.Send(Propfind(candidate, 0, PrincipalQuery()),
                    [self = shared_from_this()](const DavReply& reply) {
                        if (Final(reply.failure)) {
                            self->Fail(reply);
                            return;
                        }
                        const QUrl found =
                            FirstHref(reply, kDavNamespace, "current-user-principal");
                        // A non-final failure, or a success without a valid href, leads on to the
                        // next candidate.
                        if (reply.failure == Failure::None && found.isValid() && !found.isEmpty()) {
                            self->principal = found;
                            self->FindHome();
                            return;
                        }
                        self->TryNextCandidate();
                    });
    }

    // A principal with no calendar-home-set is taken as the home itself. So is one whose query
    // failed without a Final failure, leaving the depth-1 listing to decide.
    void FindHome() {
        client.Send(Propfind(principal, 0, CalendarHomeQuery()),
                    [self = shared_from_this()](const DavReply& reply) {
                        if (Final(reply.failure)) {
                            self->Fail(reply);
                            return;
                        }
                        QUrl home = FirstHref(reply, kCalDavNamespace, "calendar-home-set");
                        if (home.isEmpty()) {
                            home = self->principal;
                        }
                        self->ListHome(AsCollection(home));
                    });
    }

    void ListHome(const QUrl& home) {
        client.Send(Propfind(home, 1, CalendarListQuery()),
                    [self = shared_from_this(), home](const DavReply& reply) {
                        // From here on, any failure or a malformed answer ends the search. A
                        // success reports the slash-terminated home together with the calendars.
                        if (reply.failure != Failure::None || !reply.multistatus.ok) {
                            self->Fail(reply);
                            return;
                        }
                        Discovery result;
                        result.home = home;
                        result.calendars = Calendars(reply);
                        self->done(result);
                    });
    }
};

// Makes one calendar, counting attempt from 1. Each 405 or 409 reply raises the count and tries
// the next numbered address under the same home.
struct Making : std::enable_shared_from_this<Making> {
    DavClient& client;
    QUrl home;
    QString displayName;
    std::function<void(const DavReply&, const QUrl&)> done;
    int attempt = 1;

    Making(DavClient& c, QUrl h, QString n, std::function<void(const DavReply&, const QUrl&)> d)
        : client(c), home(std::move(h)), displayName(std::move(n)), done(std::move(d)) {}

    void Try() {
        QString segment = CalendarSegment(displayName);
        // Attempt 1 uses the bare segment and later ones add a suffix: "Work" gives work, then
        // work-2, work-3.
        if (attempt > 1) {
            segment += QLatin1Char('-') + QString::number(attempt);
        }
        const QUrl url = AsCollection(MemberUrl(home, segment));
        client.Send({"MKCALENDAR",
                     url,
                     MakeCalendarBody(displayName),
                     "application/xml; charset=utf-8",
                     -1,
                     {},
                     false},
                    [self = shared_from_this(), url](const DavReply& reply) {
                        // 405: something is there already; take the next name.
                        if ((reply.status == 405 || reply.status == 409) &&
                            self->attempt < kMaxCalendarAttempts) {
                            ++self->attempt;
                            self->Try();
                            return;
                        }
                        // The address is reported only for a reply without failure; otherwise the
                        // caller gets an empty QUrl.
                        self->done(reply, reply.failure == Failure::None ? url : QUrl());
                    });
    }
};

}  // namespace

void FindCalendars(DavClient& client, std::function<void(const Discovery&)> done) {
    auto search = std::make_shared<Search>(client, std::move(done));
    const QUrl server = client.Server();
    if (server.path().length() > 1) {
        search->candidates.push_back(server);
    }
    QUrl root = server;
    // setPath replaces only the path, so each candidate keeps the given scheme, host and port.
    root.setPath(QStringLiteral("/.well-known/caldav"));
    search->candidates.push_back(root);
    root.setPath(QStringLiteral("/"));
    search->candidates.push_back(root);
    search->TryNextCandidate();
}

void MakeCalendar(DavClient& client, const QUrl& home, const QString& displayName,
                  std::function<void(const DavReply&, const QUrl&)> done) {
    // The Making object is kept alive only by its pending request's callback.
    std::make_shared<Making>(client, home, displayName, std::move(done))->Try();
}

QString CalendarSegment(const QString& displayName) {
    // Compatibility decomposition splits accented letters into a base letter plus non-spacing
    // marks. The marks are then dropped, so "João" becomes joao.
    const QString plain = displayName.normalized(QString::NormalizationForm_KD).toLower();
    QString segment;
    for (const QChar c : plain) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            segment += c;
        } else if (c.category() != QChar::Mark_NonSpacing && !segment.endsWith(QLatin1Char('-')) &&
                   !segment.isEmpty()) {
            segment += QLatin1Char('-');
        }
    }
    while (segment.endsWith(QLatin1Char('-'))) {
        segment.chop(1);
    }
    // A name with no ASCII letter or digit, such as "日本", leaves nothing and gets the fixed
    // fallback segment.
    return segment.isEmpty() ? QStringLiteral("rolmena") : segment;
}

}  // namespace rolmena::caldav
