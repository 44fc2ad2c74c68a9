#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "caldav/trusted_certificates.h"

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QSslError;

// HTTP requests to one calendar server, answered asynchronously on the
// thread's event loop: the password given only to that server when it asks
// (Basic or Digest), certificates checked against the system's authorities
// or the one the user accepted for it, redirects followed only within it.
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

// Why a request did not get the answer it wanted, by what the program does
// about it.
enum class Failure {
    None,                  // a 2xx answer
    NoConnection,          // the server could not be reached, or did not answer in time
    WrongPassword,         // 401 with our user and password
    Refused,               // 403
    NotFound,              // 404 or 410
    PreconditionFailed,    // 412: the resource is not in the state the change expected
    UntrustedCertificate,  // no authority vouches for it, and the user has not accepted it
    InvalidCertificate,    // expired, revoked, ...: never offered to the user
    Redirected,            // to another server, which the password must not reach
    NotAllowed,            // an address the program does not speak to (http across a network)
    ServerError,           // 5xx
    Rejected,              // any other answer
};

struct DavReply {
    Failure failure = Failure::None;
    int status = 0;  // the HTTP status, 0 when there was none
    QByteArray body;
    QByteArray etag;  // the ETag header
    QUrl url;         // where the answer came from, after redirects
    QString detail;   // what went wrong, for a message: the address of a redirect, Qt's text
    std::optional<CertificateInfo> certificate;  // for UntrustedCertificate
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
    ~DavClient() override;

    const QUrl& Server() const { return server_; }

    // Sends the request; `done` is called once, later, from the event loop,
    // unless the client is gone by then.
    void Send(const DavRequest& request, std::function<void(const DavReply&)> done);

    // Requests sent and not yet answered.
    int Pending() const { return int(pending_.size()); }

  private:
    struct InFlight {
        DavRequest request;
        std::function<void(const DavReply&)> done;
        int redirects = 0;
        bool credentialsGiven = false;
        std::optional<CertificateInfo> untrusted;
        bool invalidCertificate = false;
    };

    void Start(InFlight flight);
    void Authenticate(QNetworkReply* reply, QAuthenticator* authenticator);
    void CheckCertificate(QNetworkReply* reply, const QList<QSslError>& errors);
    void Finish(QNetworkReply* reply);

    QUrl server_;
    QString user_;
    QString password_;
    QNetworkAccessManager* network_;
    QHash<QNetworkReply*, InFlight> pending_;
};

}  // namespace rolmena::caldav
