#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// What one HTTP exchange asks for and what it gave: the request, the limits
// it runs under, where the answer's body goes, and why it failed, worded once
// in Portuguese for every part of the program that speaks HTTP.
namespace rolmena::net {

// Every exchange has a time limit for silence and one for the whole answer
// (a server that drips a byte a second never ends otherwise), and size caps
// for the answer's header block and its body.
struct Limits {
    int silenceMs = 30000;  // no byte sent or received for this long
    int wholeMs = 60000;    // from the request's start to the answer's last byte
    qint64 maxHeaderBytes = 64 * 1024;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method = "GET";
    QUrl url;
    // Sent as they are, after Host, User-Agent and the authorization: a
    // conditional download adds If-None-Match and If-Modified-Since here.
    Headers headers;
    QByteArray body;
    Limits limits;
};

// The status line and header block of the final answer.
struct Head {
    int status = 0;
    Headers headers;
    QUrl url;  // where the answer came from, after redirects

    // The first header of that name (case-insensitive), empty when none.
    QByteArray Header(QByteArrayView name) const;
    // Content-Length, -1 when the answer does not say.
    qint64 ContentLength() const;
};

// Where the final answer's body goes, as it arrives: a file for a download,
// a streaming XML reader for a calendar's multi-status, memory for a short
// answer. Only the final answer reaches it, never a redirect's or an
// authentication challenge's body.
class BodySink {
  public:
    virtual ~BodySink() = default;
    // The head has come; false refuses the body (the exchange ends, Stopped).
    virtual bool Begin(const Head&) { return true; }
    // Some bytes of the body; false stops the exchange (Stopped): a file that
    // cannot be written, XML that cannot be read.
    virtual bool Write(QByteArrayView bytes) = 0;
    // Bytes of the body received so far, and the whole when the answer says.
    virtual void Progress(qint64 /*received*/, qint64 /*total*/) {}
};

// Keeps the body in memory; the exchange's body cap bounds it.
class MemorySink : public BodySink {
  public:
    bool Write(QByteArrayView bytes) override {
        body.append(bytes);
        return true;
    }
    QByteArray body;
};

// Why an exchange did not give a 2xx answer, by what the caller does about it.
enum class Failure {
    None,                  // a 2xx answer (or 304 to a conditional request)
    NoConnection,          // refused, no such host, the connection dropped
    Silent,                // nothing came for the silence limit
    TooSlow,               // the whole answer did not come within its limit
    HeaderTooLarge,        // the header block passed its cap
    TooLarge,              // the body passed its cap
    BrokenAnswer,          // not HTTP, or a body cut short or badly framed
    Stopped,               // the sink refused the body
    UnexpectedAnswer,      // a 2xx answer, but not what was asked for (a login page)
    UntrustedCertificate,  // no authority vouches for it and it is not the accepted one
    InvalidCertificate,    // expired, revoked, another host's, ...: never offered to the user
    Redirected,            // to another server, where the password must not go
    InsecureRedirect,      // from https to http
    TooManyRedirects,
    NotAllowed,            // an address this client does not speak to
    WrongPassword,         // 401 after the credentials were given
    Refused,               // 403
    NotFound,              // 404 or 410
    PreconditionFailed,    // 412
    ServerError,           // 5xx
    Rejected,              // any other status
};

struct Outcome {
    Failure failure = Failure::None;
    Head head;  // head.status is 0 when no answer came
    // For a redirect not followed, where it led; for a certificate that
    // cannot be accepted, the reason.
    QString detail;
    // The certificate presented, for UntrustedCertificate: the user may
    // accept it by its fingerprint.
    QSslCertificate certificate;
    // The limit that was passed, for the message.
    Limits limits;
};

// Failures a later try may not meet: the server or the network was away,
// slow or broken for a while.
bool IsPassing(Failure failure);

// The failure in Portuguese, one sentence without its final full stop:
// "Sem conexão com o servidor", "O servidor teve um erro (HTTP 500)", ...
QString Describe(const Outcome& outcome);

// "8 MiB", "64 KiB": a cap as the messages say it.
QString SizeText(qint64 bytes);

}  // namespace rolmena::net
