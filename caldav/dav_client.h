#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "caldav/dav_xml.h"
#include "caldav/trusted_certificates.h"
#include "net/http.h"

namespace rolmena::net {
class HttpClient;
}

// HTTP requests to one calendar server, on the program's HTTP layer and
// answered asynchronously on the thread's event loop: the password given only
// to that server when it asks (Basic or Digest), certificates checked against
// the system's authorities or the one the user accepted for it, redirects
// followed only within it, and every answer under the layer's time limits and
// size caps. A multi-status is read as it arrives, never held whole.
namespace rolmena::caldav {

struct DavRequest {
    QByteArray verb;  // PROPFIND, REPORT, MKCALENDAR, PUT, DELETE, ...
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    int depth = -1;            // the Depth header, when 0 or more
    QByteArray ifMatch;        // an ETag, when the change needs it to be current
    bool ifNoneMatch = false;  // If-None-Match: *, for a resource that must be new
};

// Why a request did not get the answer it wanted: the HTTP layer's kinds. A
// PROPFIND or REPORT answered 2xx with anything but a multi-status is
// UnexpectedAnswer.
using Failure = net::Failure;

struct DavReply {
    Failure failure = Failure::None;
    int status = 0;  // the HTTP status, 0 when there was none
    // A multi-status answer, as it was read; `ok` false for any other.
    MultiStatus multistatus;
    QByteArray etag;  // the ETag header
    QUrl url;         // where the answer came from, after redirects
    QString detail;   // what went wrong, for a message: the address of a redirect, ...
    std::optional<CertificateInfo> certificate;  // for UntrustedCertificate
    net::Limits limits;                          // those the request ran under
};

// The Portuguese words for a failure, as the status line and the set-up box
// say it.
QString DescribeFailure(const DavReply& reply);

class DavClient : public QObject {
    Q_OBJECT

  public:
    // `server`: every request goes to its origin.
    DavClient(const QUrl& server, const QString& user, const QString& password,
              QObject* parent = nullptr);
    DavClient(const QUrl& server, const QString& user, const QString& password,
              const net::Limits& limits, QObject* parent = nullptr);
    ~DavClient() override;

    const QUrl& Server() const { return server_; }

    // Sends the request; `done` is called once, later, from the event loop,
    // unless the client is gone by then.
    void Send(const DavRequest& request, std::function<void(const DavReply&)> done);

    // Requests sent and not yet answered.
    int Pending() const;

    // What each request runs under: 30 seconds of silence, a minute for the
    // whole answer, 64 KiB of header, 8 MiB of body (a calendar's listing has
    // no reason to be larger).
    static net::Limits DefaultLimits() { return net::Limits{}; }

  private:
    QUrl server_;
    net::Limits limits_;
    net::HttpClient* http_;
};

}  // namespace rolmena::caldav
