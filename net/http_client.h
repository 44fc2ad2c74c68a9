#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "net/http.h"

class QSslSocket;

// The program's one HTTP client: HTTP/1.1 over TCP or TLS, spoken by the
// program itself on Qt's sockets, on the thread's event loop.
//
// Why not QNetworkAccessManager: its HTTP/1 reader (Qt 6.4) takes the status
// line, the header block and every chunk-size line one byte per read into a
// buffer that has no cap, and applies its header limits only once the blank
// line has come; nothing public tells how many bytes came before the head is
// complete. A server that sends an endless header costs memory and CPU until
// some timer fires. Reading the socket here caps the head and the body to the
// byte, streams the body into its sink as it arrives, and leaves no reply
// object for anyone to read after it was closed.
//
// What it does for every exchange: a time limit for silence and one for the
// whole answer; size caps for the header block and the body; the password
// only to the origin it belongs to, as Basic or Digest (RFC 7617, 7616) asks
// for it, given once per request (a second challenge means it was refused);
// redirects followed only to places at least as safe (never https to http),
// and only within the password's origin when one is set; certificates
// checked against the system's authorities, or the one fingerprint the user
// accepted for that origin, never ignored otherwise.
//
// A download of a 1 GB guide into a file fits as it is: a Request whose
// headers carry If-None-Match / If-Modified-Since, Limits with a body cap
// above the guide's size and a longer whole-answer limit, and a BodySink
// that writes into a QSaveFile and shows Progress; a 304 answer ends with
// Failure::None, head.status 304 and nothing written; the sink sees only a
// 2xx answer's body; the ETag and Last-Modified are read from the head.
namespace rolmena::net {

class HttpClient : public QObject {
    Q_OBJECT

  public:
    using Done = std::function<void(const Outcome&)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // The user and password of one origin ("https://host:port"): given to
    // it alone, and no redirect leaves it while they are set.
    void SetCredentials(const QUrl& origin, const QString& user, const QString& password);
    // The SHA-256 fingerprint ("AB:CD:...") the user accepted for an origin,
    // empty when none: a certificate no authority vouches for is taken only
    // when it is that one.
    void SetAcceptedCertificates(std::function<QString(const QUrl&)> accepted);
    // Which addresses may be spoken to at all (a redirect's too); by default
    // any http or https address.
    void SetAddressRule(std::function<bool(const QUrl&)> allowed);

    // Starts the exchange; `done` is called once, later, from the event loop,
    // unless the client or the exchange is gone by then. The sink (may be
    // null: the body is read and dropped) gets the final 2xx answer's body.
    quint64 Send(Request request, std::shared_ptr<BodySink> sink, Done done);
    // Ends an exchange without calling its `done`.
    void Cancel(quint64 id);
    // Exchanges started and not yet ended.
    int Pending() const { return int(exchanges_.size()); }

    // "https://host:port": what a password and an accepted certificate
    // belong to.
    static QString Origin(const QUrl& url);

  private:
    class Exchange;
    friend class Exchange;

    struct Challenge {
        QByteArray scheme;  // "basic" or "digest"
        QHash<QByteArray, QByteArray> fields;
        quint32 count = 0;  // Digest's nonce count
    };

    // A connection kept open for the next exchange to the same origin.
    QSslSocket* TakeIdle(const QString& origin);
    void KeepIdle(const QString& origin, QSslSocket* socket);
    void Finished(quint64 id);
    // The Authorization header for a request, or nothing when the origin has
    // no credentials or has not asked for them yet.
    QByteArray Authorization(const QUrl& url, const QByteArray& method, const QByteArray& target);
    bool HasCredentialsFor(const QUrl& url) const;

    QString credentialsOrigin_;
    QString user_;
    QString password_;
    std::unique_ptr<Challenge> challenge_;
    std::function<QString(const QUrl&)> accepted_;
    std::function<bool(const QUrl&)> allowed_;
    quint64 nextId_ = 1;
    QHash<quint64, Exchange*> exchanges_;
    std::vector<std::pair<QString, QSslSocket*>> idle_;
};

}  // namespace rolmena::net
