#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

// The XML that WebDAV (RFC 4918) and CalDAV (RFC 4791) speak: the request
// bodies the program sends, and the multi-status answers it reads.
namespace rolmena::caldav {

inline constexpr const char* kDavNamespace = "DAV:";
inline constexpr const char* kCalDavNamespace = "urn:ietf:params:xml:ns:caldav";

// A property as "namespace name", the way answers are looked up.
QString PropertyName(const char* nameSpace, const char* name);

// What one property of one resource held, as far as these answers need.
struct DavProperty {
    QString text;           // the text inside, trimmed
    QStringList hrefs;      // each <href> inside, in order
    QStringList children;   // the qualified names of the elements directly inside
    QStringList compNames;  // the name="" of each CalDAV <comp> inside
};

// One <response> of a multi-status answer: the resource, and the properties
// the server found for it (those it answered 200 OK for).
struct DavResource {
    QString href;
    int status = 0;  // the response's own status, when it gives one
    std::map<QString, DavProperty> properties;

    const DavProperty* Find(const char* nameSpace, const char* name) const;
};

// The responses, in the order the server gave them. An answer that is not a
// well-formed multi-status gives none, and `ok` false.
struct MultiStatus {
    bool ok = false;
    std::vector<DavResource> resources;
};
MultiStatus ParseMultiStatus(const QByteArray& body);

// A multi-status read as its bytes arrive, so that the answer itself is never
// held whole: only what the program keeps of each response.
class MultiStatusParser {
  public:
    MultiStatusParser();
    ~MultiStatusParser();
    MultiStatusParser(const MultiStatusParser&) = delete;
    MultiStatusParser& operator=(const MultiStatusParser&) = delete;

    // False once the bytes so far cannot be a multi-status.
    bool Feed(QByteArrayView bytes);
    // The answer, once every byte has been fed.
    MultiStatus Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// PROPFIND bodies.
QByteArray PrincipalQuery();     // current-user-principal
QByteArray CalendarHomeQuery();  // calendar-home-set
QByteArray CalendarListQuery();  // resourcetype, displayname, supported components
QByteArray EtagQuery();          // resourcetype, getetag

// MKCALENDAR: a calendar of events named `displayName`.
QByteArray MakeCalendarBody(const QString& displayName);

}  // namespace rolmena::caldav
