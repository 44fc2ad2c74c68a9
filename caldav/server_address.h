#pragma once

#include <QString>
#include <QUrl>
#include <variant>

// The address of a calendar server as the user types it, and the rule for
// which addresses the program speaks to.
namespace rolmena::caldav {

// "https://host:port", the part of an address that decides which server
// answers: what a password and a trusted certificate belong to.
QString Origin(const QUrl& url);
bool SameOrigin(const QUrl& a, const QUrl& b);

// A server on this computer: localhost, 127.0.0.1 or ::1.
bool IsThisComputer(const QUrl& url);

// An address the program may send a request to: https, or http to this
// computer only, where nothing crosses a network.
bool IsAllowedAddress(const QUrl& url);

// The user's text made an address: "cal.example.org" is taken as https; a
// path is kept. The failure is said in Portuguese.
struct AddressProblem {
    QString text;
};
std::variant<QUrl, AddressProblem> ParseServerAddress(const QString& typed);

// An address inside a collection: the collection's path, which ends in "/",
// and the name percent-encoded as one path segment.
QUrl MemberUrl(const QUrl& collection, const QString& name);

// The path of an href, decoded, so that "/ana/x%40y.ics" and "/ana/x@y.ics"
// compare equal.
QString DecodedPath(const QUrl& url);

}  // namespace rolmena::caldav
