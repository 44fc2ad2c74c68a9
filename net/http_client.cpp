/*
 * Speaks HTTP/1.1 over QSslSocket with its own parser. HttpClient::Send creates an Exchange. The
 * Exchange opens a connection or takes a kept one for the same origin, writes the request, reads
 * the head and the body's framing byte by byte, and calls the caller's Done once at the end. A 401
 * with a challenge it can answer, or a redirect that passes the origin, scheme and address rules,
 * makes the exchange start another attempt. Two timers bound the exchange: silence and whole.
 * Afterwards a reusable connection waits in a small idle list keyed by origin. The client owns the
 * exchanges by id and holds a single set of credentials and one current challenge, which every
 * exchange shares.
 */
#include "net/http_client.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>
#include <optional>
#include <utility>

#include "build_info.h"

namespace rolmena::net {

namespace {

// Counted over the whole exchange: five redirects are followed, and a sixth redirect answer fails
// with TooManyRedirects.
constexpr int kMaxRedirects = 5;
// Tries of one request at the credentials: the challenge, then a stale
// nonce or two.
constexpr int kMaxAuthentications = 3;
// What Qt's socket may hold unread: a fast server waits for the program
// instead of filling memory.
constexpr qint64 kSocketBuffer = 256 * 1024;
// Read takes at most this much from the socket at a time, so Consume always works on pieces of 64
// KiB or less.
constexpr qint64 kReadBlock = 64 * 1024;
// A chunk-size line is a number and perhaps an extension.
constexpr qint64 kMaxChunkLine = 1024;
// The cap covers every origin together. KeepIdle closes the oldest kept connection to make room
// for a new one.
constexpr std::size_t kMaxIdle = 2;

// 300, 304 and 305 are not followed. 304 counts as success in FromStatus.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// For example, 204 and 304 give None, 503 gives ServerError and 418 gives Rejected. A 401 reaches
// this function only when no further authentication round was tried.
Failure FromStatus(int status) {
    if (status / 100 == 2 || status == 304) {
        return Failure::None;
    }
    switch (status) {
        case 401:
            return Failure::WrongPassword;
        case 403:
            return Failure::Refused;
        case 404:
        case 410:
            return Failure::NotFound;
        case 412:
            return Failure::PreconditionFailed;
        default:
            return status / 100 == 5 ? Failure::ServerError : Failure::Rejected;
    }
}

// Errors that only say that no authority of this computer vouches for the
// certificate: what a home server's self-signed certificate shows, and what
// the user may accept by its fingerprint.
bool OnlyUnvouched(const QSslError& error) {
    // HostNameMismatch counts as unvouched here. So a fingerprint the user has accepted also
    // covers a certificate whose name differs from the host. Any other error makes the certificate
    // unacceptable.
    switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::HostNameMismatch:
            return true;
        default:
            return false;
    }
}

// Why a certificate cannot be accepted, in Portuguese.
QString CertificateProblem(const QSslError& error) {
    // CheckCertificate calls this only for errors outside OnlyUnvouched. Any error not listed gets
    // the general sentence.
    switch (error.error()) {
        case QSslError::CertificateExpired:
            return QStringLiteral("o certificado expirou");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("o certificado ainda não vale");
        case QSslError::CertificateRevoked:
            return QStringLiteral("o certificado foi revogado");
        case QSslError::CertificateSignatureFailed:
        case QSslError::CertificateRejected:
            return QStringLiteral("a assinatura do certificado não confere");
        case QSslError::InvalidPurpose:
            return QStringLiteral("o certificado não é de um servidor");
        case QSslError::HostNameMismatch:
            return QStringLiteral("o certificado é de outro servidor");
        case QSslError::CertificateBlacklisted:
            return QStringLiteral("o certificado está na lista dos proibidos");
        default:
            return QStringLiteral("o certificado não pôde ser verificado");
    }
}

// Uppercase hex pairs joined by colons, "AB:01:...". The result is compared as text with what the
// accepted-certificates callback returns, so that text must be in the same form.
QString Fingerprint(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// Gives the URL's own port if it has one. Otherwise 443 for https in any letter case, and 80 for
// anything else.
int PortOf(const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
}

bool IsHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The request line's target: the path and the query, as sent.
QByteArray Target(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

QByteArray HostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() >= 0 && url.port() != PortOf(QUrl(url.scheme() + QStringLiteral("://x")))) {
        host += ':' + QByteArray::number(url.port());
    }
    return host;
}

// "HTTP/1.1 200 OK" and its header lines. False when it is no HTTP answer.
bool ParseHead(const QByteArray& block, Head& head, bool& http10) {
    // Accepts both CR LF and bare LF line ends. Each line loses a trailing CR.
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    // Needs "HTTP/1." plus a version digit, a space at index 8 and the status code at 9 to 11. The
    // reason phrase is optional, so "HTTP/1.1 200" with exactly 12 characters passes.
    if (lines.isEmpty() || !lines.front().startsWith("HTTP/1.") || lines.front().size() < 12 ||
        lines.front().at(8) != ' ') {
        return false;
    }
    // The minor version decides whether keep-alive must be asked for explicitly; HeadCame relies
    // on this.
    http10 = lines.front().at(7) == '0';
    bool ok = false;
    // Exactly three characters, so "HTTP/1.1 20x" fails here and the exchange ends as
    // BrokenAnswer.
    head.status = lines.front().mid(9, 3).toInt(&ok);
    if (!ok || head.status < 100 || head.status > 999) {
        return false;
    }
    // The same Head is filled again for each interim 1xx head and each attempt, so the old headers
    // go first.
    head.headers.clear();
    for (qsizetype at = 1; at < lines.size(); ++at) {
        const QByteArray& line = lines[at];
        if (line.isEmpty()) {
            continue;
        }
        // A line that starts with a space or tab continues the previous header and is joined to it
        // with one space. Before any header it falls through to the colon test below.
        if ((line.front() == ' ' || line.front() == '\t') && !head.headers.isEmpty()) {
            head.headers.back().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with an empty name, rejects the whole head.
        if (colon <= 0) {
            return false;
        }
        // Repeated names are all kept in order, so WWW-Authenticate can appear several times.
        head.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

struct ParsedChallenge {
    QByteArray scheme;
    QHash<QByteArray, QByteArray> fields;
};

// Every challenge of the WWW-Authenticate headers: "Digest realm=..., nonce=...,
// Basic realm=...".
std::vector<ParsedChallenge> ParseChallenges(const Head& head) {
    // A bare token starts a new challenge, and a token followed by "=" is a parameter of the
    // latest one. For example, Digest realm="a", nonce=x, Basic realm="b" gives digest {realm: a,
    // nonce: x} and basic {realm: b}. Scheme and parameter names are lowercased.
    std::vector<ParsedChallenge> challenges;
    for (const auto& [name, value] : head.headers) {
        if (name.compare("WWW-Authenticate", Qt::CaseInsensitive) != 0) {
            continue;
        }
        qsizetype at = 0;
        const qsizetype size = value.size();
        const auto skip = [&] {
            while (at < size && (value[at] == ' ' || value[at] == '\t' || value[at] == ',')) {
                ++at;
            }
        };
        while (true) {
            skip();
            if (at >= size) {
                break;
            }
            const qsizetype start = at;
            while (at < size && value[at] != ' ' && value[at] != '\t' && value[at] != ',' &&
                   value[at] != '=') {
                ++at;
            }
            const QByteArray token = value.mid(start, at - start).toLower();
            while (at < size && (value[at] == ' ' || value[at] == '\t')) {
                ++at;
            }
            if (at < size && value[at] == '=' && !challenges.empty()) {
                ++at;
                while (at < size && (value[at] == ' ' || value[at] == '\t')) {
                    ++at;
                }
                QByteArray field;
                // A quoted value drops its quotes, and a backslash keeps the character after it as
                // it is. The ++at after the loop steps over the closing quote.
                if (at < size && value[at] == '"') {
                    ++at;
                    while (at < size && value[at] != '"') {
                        if (value[at] == '\\' && at + 1 < size) {
                            ++at;
                        }
                        field += value[at++];
                    }
                    ++at;
                } else {
                    // An unquoted value ends at a comma or a space.
                    while (at < size && value[at] != ',' && value[at] != ' ') {
                        field += value[at++];
                    }
                }
                // A parameter given twice keeps its last value.
                challenges.back().fields[token] = field;
            } else if (at < size && value[at] == '=') {
                // A parameter before any scheme: not a challenge.
                ++at;
            } else {
                challenges.push_back({token, {}});
            }
        }
    }
    return challenges;
}

// The strongest challenge this client answers: Digest (SHA-256, then MD5),
// then Basic.
std::optional<ParsedChallenge> Strongest(const std::vector<ParsedChallenge>& challenges) {
    // A Digest challenge without an algorithm parameter means MD5.
    const auto algorithm = [](const ParsedChallenge& c) {
        return c.fields.value("algorithm", "MD5").toUpper();
    };
    // The algorithm is the outer loop, so a SHA-256 challenge wins even when an MD5 one comes
    // first. A Digest challenge with any other algorithm is never chosen. Basic is used only when
    // no usable Digest challenge exists. With none at all the 401 goes to the caller.
    for (const char* wanted : {"SHA-256", "SHA-256-SESS", "MD5", "MD5-SESS"}) {
        for (const ParsedChallenge& challenge : challenges) {
            if (challenge.scheme == "digest" && algorithm(challenge) == wanted) {
                return challenge;
            }
        }
    }
    for (const ParsedChallenge& challenge : challenges) {
        if (challenge.scheme == "basic") {
            return challenge;
        }
    }
    return std::nullopt;
}

// Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are not
// doubled again: a"b gives "a\"b".
QByteArray Quoted(const QByteArray& text) {
    QByteArray quoted = text;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

}  // namespace

QString HttpClient::Origin(const QUrl& url) {
    QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.contains(QLatin1Char(':'))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    return url.scheme().toLower() + QStringLiteral("://") + host + QLatin1Char(':') +
           QString::number(PortOf(url));
}

// One request with its answer: its redirects and authentication rounds, each
// an attempt over a connection of its own or one kept from before.
class HttpClient::Exchange : public QObject {
  public:
    // The exchange is a child of the client. Both timers fire once, and their timeouts end the
    // exchange as Silent or TooSlow.
    Exchange(HttpClient& client, quint64 id, Request request, std::shared_ptr<BodySink> sink,
             Done done)
        : QObject(&client),
          client_(client),
          id_(id),
          request_(std::move(request)),
          sink_(std::move(sink)),
          done_(std::move(done)) {
        silence_.setSingleShot(true);
        whole_.setSingleShot(true);
        connect(&silence_, &QTimer::timeout, this, [this] { Fail(Failure::Silent); });
        connect(&whole_, &QTimer::timeout, this, [this] { Fail(Failure::TooSlow); });
    }
    ~Exchange() override { DropSocket(false); }

    void Start() {
        // The whole-answer timer starts only here and is never restarted by a redirect or
        // authentication round, so wholeMs bounds every attempt together. A refused address is
        // answered through a zero timer, so done never runs before Send has returned the id.
        whole_.start(request_.limits.wholeMs);
        if (!Allowed(request_.url)) {
            // Answered from the event loop, like every other request.
            QTimer::singleShot(0, this, [this] {
                Fail(Failure::NotAllowed, request_.url.toString(QUrl::RemoveUserInfo));
            });
            return;
        }
        Attempt(true);
    }

    // Ends without a word to the caller.
    void Abandon() {
        // finished_ makes later socket signals and Fail calls return at once, and without done_ no
        // callback can run.
        finished_ = true;
        done_ = nullptr;
        DropSocket(false);
    }

  private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };
    enum class Then { Finish, Authenticate, Redirect };

    bool Allowed(const QUrl& url) const {
        // Only http or https URLs that are valid, have a host and carry no user info in the URL.
        // After that, the client's address rule decides, if one is set.
        const bool web = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
                         (IsHttps(url) || url.scheme().compare(QLatin1String("http"),
                                                               Qt::CaseInsensitive) == 0);
        return web && (!client_.allowed_ || client_.allowed_(url));
    }

    void Attempt(bool mayReuse) {
        // Resets what belongs to one attempt. headBytes_, redirects_ and authentications_ are left
        // alone because they count over the whole exchange. mayReuse is false only after a kept
        // connection closed before any answer, which forces a fresh connection.
        head_.clear();
        headDone_ = false;
        answerStarted_ = false;
        credentialsSent_ = false;
        bodyEnded_ = false;
        bodyReceived_ = 0;
        toSink_ = false;
        then_ = Then::Finish;
        current_ = Head{};
        origin_ = Origin(request_.url);
        silence_.start(request_.limits.silenceMs);
        socket_ = mayReuse ? client_.TakeIdle(origin_) : nullptr;
        reused_ = socket_ != nullptr;
        if (socket_ == nullptr) {
            socket_ = new QSslSocket(&client_);
            // A new socket is a child of the client, so it can outlive this exchange in the idle
            // list.
            socket_->setReadBufferSize(kSocketBuffer);
        }
        // Each of these connections has this exchange as receiver, so DropSocket can cut them all
        // with one disconnect(this).
        connect(socket_, &QSslSocket::readyRead, this, &Exchange::Read);
        connect(socket_, &QSslSocket::bytesWritten, this,
                [this] { silence_.start(request_.limits.silenceMs); });
        connect(socket_, &QSslSocket::errorOccurred, this, &Exchange::SocketFailed);
        connect(socket_, &QSslSocket::sslErrors, this, &Exchange::CheckCertificate);
        // A kept socket is already connected, and encrypted for https, so the request goes out at
        // once and its certificate state from that connection still holds.
        if (reused_) {
            SendRequest();
            return;
        }
        untrusted_ = false;
        certificateProblem_.clear();
        const QString host = request_.url.host();
        if (IsHttps(request_.url)) {
            QSslConfiguration configuration = socket_->sslConfiguration();
            // With VerifyPeer, every certificate error reaches CheckCertificate through sslErrors.
            // ALPN offers only http/1.1, the one protocol this parser reads.
            configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
            configuration.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
            socket_->setSslConfiguration(configuration);
            connect(socket_, &QSslSocket::encrypted, this, &Exchange::SendRequest);
            socket_->connectToHostEncrypted(host, quint16(PortOf(request_.url)));
        } else {
            connect(socket_, &QSslSocket::connected, this, &Exchange::SendRequest);
            socket_->connectToHost(host, quint16(PortOf(request_.url)));
        }
    }

    void SendRequest() {
        silence_.start(request_.limits.silenceMs);
        const QByteArray target = Target(request_.url);
        // The whole request goes out in one write: request line, Host, User-Agent, Authorization,
        // the caller's headers, Content-Length, the blank line, then the body.
        QByteArray bytes = request_.method + ' ' + target + " HTTP/1.1\r\nHost: " +
                           HostHeader(request_.url) + "\r\nUser-Agent: Rolmena/" +
                           build_info::kVersion + "\r\n";
        const QByteArray authorization =
            client_.Authorization(request_.url, request_.method, target);
        if (!authorization.isEmpty()) {
            credentialsSent_ = true;
            bytes += "Authorization: " + authorization + "\r\n";
        }
        for (const auto& [name, value] : request_.headers) {
            bytes += name + ": " + value + "\r\n";
        }
        // Content-Length is sent with any body, and also for any other method even with an empty
        // body, so a POST with an empty body sends "Content-Length: 0".
        const bool bodiless = request_.method == "GET" || request_.method == "HEAD" ||
                              request_.method == "DELETE" || request_.method == "OPTIONS";
        if (!request_.body.isEmpty() || !bodiless) {
            bytes += "Content-Length: " + QByteArray::number(request_.body.size()) + "\r\n";
        }
        bytes += "\r\n";
        bytes += request_.body;
        socket_->write(bytes);
    }

    void Read() {
        if (finished_ || socket_ == nullptr) {
            return;
        }
        // Any arrival restarts the silence timer. The loop stops once Consume reports the attempt
        // over, because the socket may by then be in the idle list or gone.
        silence_.start(request_.limits.silenceMs);
        while (!finished_ && socket_ != nullptr && socket_->bytesAvailable() > 0) {
            const QByteArray bytes = socket_->read(kReadBlock);
            if (bytes.isEmpty()) {
                break;
            }
            answerStarted_ = true;
            if (!Consume(bytes)) {
                return;
            }
        }
    }

    // Takes bytes of the answer; false once this attempt has ended.
    bool Consume(const QByteArray& bytes) {
        // One read can hold an interim 1xx head, the final head and part of the body, so the loop
        // switches from head to body within the same bytes.
        qsizetype at = 0;
        while (at < bytes.size()) {
            if (!headDone_) {
                const qsizetype before = head_.size();
                head_.append(bytes.constData() + at, bytes.size() - at);
                // The search restarts three bytes before the new data, so a terminator split
                // across reads is still found. For example, "...\r\n\r" followed later by "\n"
                // ends the head. Both "\n\n" and "\n\r\n" count as the end.
                const qsizetype from = std::max<qsizetype>(0, before - 3);
                qsizetype end = -1;
                for (qsizetype i = from; i < head_.size(); ++i) {
                    if (head_[i] != '\n') {
                        continue;
                    }
                    if (i >= 1 && head_[i - 1] == '\n') {
                        end = i + 1;
                        break;
                    }
                    if (i >= 2 && head_[i - 1] == '\r' && head_[i - 2] == '\n') {
                        end = i + 1;
                        break;
                    }
                }
                if (end < 0) {
                    // No end yet: all the new bytes belong to the head and count toward the header
                    // cap.
                    headBytes_ += head_.size() - before;
                    at = bytes.size();
                    if (headBytes_ > request_.limits.maxHeaderBytes) {
                        Fail(Failure::HeaderTooLarge);
                        return false;
                    }
                    continue;
                }
                const qsizetype leftover = head_.size() - end;
                // at points just past the terminator in bytes, so whatever follows the head there
                // is read as body.
                at = bytes.size() - leftover;
                headBytes_ += end - before;
                head_.truncate(end);
                if (headBytes_ > request_.limits.maxHeaderBytes) {
                    Fail(Failure::HeaderTooLarge);
                    return false;
                }
                if (!ParseHead(head_, current_, http10_)) {
                    Fail(Failure::BrokenAnswer);
                    return false;
                }
                head_.clear();
                // An interim head is parsed and then dropped. headDone_ stays false, so the next
                // head is read the same way, and its bytes still count toward the cap.
                if (current_.status / 100 == 1) {
                    continue;  // 100 Continue and the like: the answer follows
                }
                headDone_ = true;
                if (!HeadCame()) {
                    return false;
                }
                if (framing_ == Framing::None) {
                    // With no body, any further bytes in this read mean the server sent something
                    // unasked, so the connection is not kept.
                    keepAlive_ = keepAlive_ && at == bytes.size();
                    return BodyEnded();
                }
                continue;
            }
            const qsizetype taken = TakeBody(QByteArrayView(bytes).sliced(at));
            if (taken < 0) {
                return false;
            }
            at += taken;
            if (bodyEnded_) {
                // Bytes past the answer's end: the connection is not reused.
                keepAlive_ = keepAlive_ && at == bytes.size();
                return BodyEnded();
            }
        }
        return true;
    }

    // The head of the answer has come: what to do with it and its body.
    bool HeadCame() {
        const int status = current_.status;
        const QByteArray encoding = current_.Header("Transfer-Encoding").toLower();
        const qint64 length = current_.ContentLength();
        // HEAD, 204 and 304 have no body whatever the headers say. Chunked encoding takes priority
        // over Content-Length. With neither header, the body runs until the server closes. Framing
        // is set even for a 401 or a redirect, so that body is read off and the connection stays
        // usable.
        if (request_.method == "HEAD" || status == 204 || status == 304) {
            framing_ = Framing::None;
        } else if (encoding.contains("chunked")) {
            framing_ = Framing::Chunked;
            chunkPart_ = ChunkPart::Size;
            line_.clear();
        } else if (length >= 0) {
            framing_ = length == 0 ? Framing::None : Framing::Length;
            remaining_ = length;
            // A declared length over the cap fails before any body byte arrives.
            if (length > request_.limits.maxBodyBytes) {
                Fail(Failure::TooLarge);
                return false;
            }
        } else {
            framing_ = Framing::UntilClose;
        }
        const QByteArray connection = current_.Header("Connection").toLower();
        // A body that ends at close leaves nothing to reuse. HTTP/1.0 keeps the connection only
        // when asked with keep-alive; HTTP/1.1 keeps it unless told close.
        keepAlive_ = framing_ != Framing::UntilClose &&
                     (http10_ ? connection.contains("keep-alive") : !connection.contains("close"));

        // A new authentication round needs credentials for this origin and a usable challenge. It
        // also needs either no credentials sent in this attempt or a stale nonce, and fewer than
        // three rounds. A plain 401 after Digest credentials were sent falls through and ends as
        // WrongPassword.
        if (status == 401 && client_.HasCredentialsFor(request_.url)) {
            challenge_ = Strongest(ParseChallenges(current_));
            const bool stale = challenge_ && challenge_->fields.value("stale").toLower() == "true";
            if (challenge_ && (!credentialsSent_ || stale) &&
                authentications_ < kMaxAuthentications) {
                then_ = Then::Authenticate;
                return true;
            }
        }
        if (IsRedirect(status) && !current_.Header("Location").isEmpty()) {
            // Location is read strictly and resolved against the current URL. The checks run in
            // order: validity, https to http, leaving the credentials' origin, the address rule,
            // then the redirect count.
            const QUrl target = request_.url.resolved(
                QUrl::fromEncoded(current_.Header("Location"), QUrl::StrictMode));
            const QString shown = target.toString(QUrl::RemoveUserInfo);
            if (!target.isValid()) {
                Fail(Failure::NotAllowed, shown);
                return false;
            }
            if (IsHttps(request_.url) && !IsHttps(target)) {
                Fail(Failure::InsecureRedirect, shown);
                return false;
            }
            // The password's origin is left for no other.
            if (!client_.credentialsOrigin_.isEmpty() && client_.credentialsOrigin_ == origin_ &&
                Origin(target) != origin_) {
                Fail(Failure::Redirected, shown);
                return false;
            }
            if (!Allowed(target)) {
                Fail(Failure::NotAllowed, shown);
                return false;
            }
            if (redirects_ >= kMaxRedirects) {
                Fail(Failure::TooManyRedirects, shown);
                return false;
            }
            redirectTarget_ = target;
            then_ = Then::Redirect;
            return true;
        }
        // Only a 2xx body goes to the sink. The body of a 304 or an error is read and discarded,
        // but still counts toward the body cap. The URL is set first so Begin sees where the
        // answer came from.
        toSink_ = status / 100 == 2 && sink_ != nullptr;
        current_.url = request_.url;
        if (toSink_ && !sink_->Begin(current_)) {
            Fail(Failure::Stopped);
            return false;
        }
        return true;
    }

    // Takes what belongs to the body of `data`; how much, or -1 once the
    // exchange has failed.
    qsizetype TakeBody(QByteArrayView data) {
        // Returns how many bytes of data belong to the body. Bytes left over after the body's end
        // make Consume drop the connection.
        switch (framing_) {
            case Framing::None:
                bodyEnded_ = true;
                return 0;
            case Framing::Length: {
                // Takes at most what the length still allows, so a following answer's bytes are
                // never delivered.
                const qsizetype size = qsizetype(std::min<qint64>(remaining_, data.size()));
                if (!Deliver(data.first(size))) {
                    return -1;
                }
                remaining_ -= size;
                bodyEnded_ = remaining_ == 0;
                return size;
            }
            case Framing::UntilClose:
                // Everything counts as body. The end comes from SocketFailed when the server
                // closes.
                return Deliver(data) ? data.size() : -1;
            case Framing::Chunked:
                return TakeChunks(data);
        }
        return -1;
    }

    qsizetype TakeChunks(QByteArrayView data) {
        // Moves from a size line to data, then to the empty line after the data, then to the next
        // size line. Size 0 leads to trailer lines, which end at an empty line. For example,
        // "5\r\nhello\r\n0\r\n\r\n" delivers "hello".
        qsizetype at = 0;
        while (at < data.size() && !bodyEnded_) {
            if (chunkPart_ == ChunkPart::Data) {
                const qsizetype size = qsizetype(std::min<qint64>(remaining_, data.size() - at));
                if (!Deliver(data.sliced(at, size))) {
                    return -1;
                }
                at += size;
                remaining_ -= size;
                if (remaining_ == 0) {
                    chunkPart_ = ChunkPart::DataEnd;
                }
                continue;
            }
            // A line: the chunk's size, the end of its data, or a trailer.
            const char c = data[at++];
            // Trailer bytes count toward the header cap, and size and data-end lines toward
            // kMaxChunkLine.
            if (chunkPart_ == ChunkPart::Trailer) {
                ++headBytes_;
                if (headBytes_ > request_.limits.maxHeaderBytes) {
                    Fail(Failure::HeaderTooLarge);
                    return -1;
                }
            }
            if (c != '\n') {
                line_ += c;
                if (line_.size() > kMaxChunkLine && chunkPart_ != ChunkPart::Trailer) {
                    Fail(Failure::BrokenAnswer);
                    return -1;
                }
                continue;
            }
            if (line_.endsWith('\r')) {
                line_.chop(1);
            }
            const QByteArray line = std::exchange(line_, QByteArray());
            switch (chunkPart_) {
                case ChunkPart::Size: {
                    bool ok = false;
                    // The hex size before any extension is used: "1A;name=x" gives 26. An empty or
                    // non-hex line ends the exchange as BrokenAnswer.
                    const qint64 size = line.left(line.indexOf(';')).trimmed().toLongLong(&ok, 16);
                    if (!ok || size < 0) {
                        Fail(Failure::BrokenAnswer);
                        return -1;
                    }
                    // Checked against the declared size before the chunk's data arrives.
                    if (bodyReceived_ + size > request_.limits.maxBodyBytes) {
                        Fail(Failure::TooLarge);
                        return -1;
                    }
                    remaining_ = size;
                    chunkPart_ = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
                    break;
                }
                case ChunkPart::DataEnd:
                    if (!line.isEmpty()) {
                        Fail(Failure::BrokenAnswer);
                        return -1;
                    }
                    chunkPart_ = ChunkPart::Size;
                    break;
                case ChunkPart::Trailer:
                    // A non-empty trailer line is a trailer field and is ignored; only an empty
                    // line ends the body.
                    bodyEnded_ = line.isEmpty();
                    break;
                case ChunkPart::Data:
                    break;
            }
        }
        return at;
    }

    bool Deliver(QByteArrayView piece) {
        // Every body byte counts toward the cap, including those discarded. The sink gets a total
        // only for a Content-Length body, and -1 otherwise.
        if (piece.isEmpty()) {
            return true;
        }
        bodyReceived_ += piece.size();
        if (bodyReceived_ > request_.limits.maxBodyBytes) {
            Fail(Failure::TooLarge);
            return false;
        }
        if (!toSink_) {
            return true;
        }
        if (!sink_->Write(piece)) {
            Fail(Failure::Stopped);
            return false;
        }
        sink_->Progress(bodyReceived_, framing_ == Framing::Length ? current_.ContentLength() : -1);
        return true;
    }

    // The answer has ended: the exchange too, or its next attempt begins.
    bool BodyEnded() {
        // Each branch returns false because this attempt is over. For Authenticate the challenge
        // goes to the client with its count at 0, so the next Authorization sends nc=00000001. The
        // connection is kept under this origin, which lets Attempt(true) take it back at once.
        switch (then_) {
            case Then::Finish: {
                Outcome outcome;
                outcome.failure = FromStatus(current_.status);
                outcome.head = current_;
                DropSocket(keepAlive_);
                Complete(std::move(outcome));
                return false;
            }
            case Then::Authenticate:
                ++authentications_;
                client_.challenge_ = std::make_unique<Challenge>(
                    Challenge{challenge_->scheme, challenge_->fields, 0});
                DropSocket(keepAlive_);
                Attempt(true);
                return false;
            case Then::Redirect:
                // The connection is kept only when the redirect stays on the same origin, where
                // the next attempt can use it. A 303 turns any method other than HEAD into a
                // bodiless GET.
                DropSocket(keepAlive_ && Origin(redirectTarget_) == origin_);
                if (current_.status == 303 && request_.method != "HEAD") {
                    request_.method = "GET";
                    request_.body.clear();
                }
                request_.url = redirectTarget_;
                ++redirects_;
                Attempt(true);
                return false;
        }
        return false;
    }

    void SocketFailed(QAbstractSocket::SocketError error) {
        if (finished_ || socket_ == nullptr) {
            return;
        }
        // What came before the end is the answer's.
        Read();
        if (finished_) {
            return;
        }
        // For a body that runs until close, the server closing is the normal end.
        if (headDone_ && framing_ == Framing::UntilClose &&
            error == QAbstractSocket::RemoteHostClosedError) {
            keepAlive_ = false;
            bodyEnded_ = true;
            BodyEnded();
            return;
        }
        // A kept connection the server had closed meanwhile: once more on a
        // new one.
        if (reused_ && !answerStarted_ && error == QAbstractSocket::RemoteHostClosedError) {
            DropSocket(false);
            Attempt(false);
            return;
        }
        // A certificate problem found during the handshake takes priority over the socket's own
        // error code. answerStarted_ tells a cut-off answer from a connection that never answered.
        if (untrusted_) {
            Fail(Failure::UntrustedCertificate);
        } else if (!certificateProblem_.isEmpty()) {
            Fail(Failure::InvalidCertificate, certificateProblem_);
        } else if (error == QAbstractSocket::SslHandshakeFailedError) {
            Fail(Failure::InvalidCertificate,
                 QStringLiteral("a conexão segura (TLS) não pôde ser feita"));
        } else if (answerStarted_) {
            Fail(Failure::BrokenAnswer);
        } else {
            Fail(Failure::NoConnection);
        }
    }

    void CheckCertificate(const QList<QSslError>& errors) {
        // The certificate counts as unvouched only if one was presented and every error is of the
        // unvouched kind. A fingerprint match ignores exactly these errors. Otherwise the
        // handshake fails, and SocketFailed reports UntrustedCertificate with presented_, so the
        // user can accept it.
        const QSslCertificate presented = socket_->peerCertificate();
        bool unvouched = !presented.isNull();
        for (const QSslError& error : errors) {
            unvouched = unvouched && OnlyUnvouched(error);
        }
        if (unvouched) {
            const QString accepted =
                client_.accepted_ ? client_.accepted_(request_.url) : QString();
            if (!accepted.isEmpty() && accepted == Fingerprint(presented)) {
                // These errors, for this certificate, and no others.
                socket_->ignoreSslErrors(errors);
                return;
            }
            untrusted_ = true;
            presented_ = presented;
            return;
        }
        // Without an acceptable certificate, the first disqualifying error names the reason. If
        // there is none, the server showed no certificate.
        for (const QSslError& error : errors) {
            if (!OnlyUnvouched(error)) {
                certificateProblem_ = CertificateProblem(error);
                break;
            }
        }
        if (certificateProblem_.isEmpty()) {
            certificateProblem_ = QStringLiteral("o servidor não mostrou certificado");
        }
    }

    void Fail(Failure failure, const QString& detail = QString()) {
        // Only the first ending counts. The head is included only when a final head came.
        if (finished_) {
            return;
        }
        Outcome outcome;
        outcome.failure = failure;
        if (headDone_) {
            outcome.head = current_;
        }
        outcome.detail = detail;
        if (failure == Failure::UntrustedCertificate) {
            outcome.certificate = presented_;
        }
        DropSocket(false);
        Complete(std::move(outcome));
    }

    void Complete(Outcome outcome) {
        // finished_ is set first, so signals that arrive during the callback are ignored. done is
        // moved out before Finished schedules deletion, and runs last, so the callback may call
        // Send or Cancel.
        finished_ = true;
        silence_.stop();
        whole_.stop();
        outcome.head.url = request_.url;
        outcome.limits = request_.limits;
        Done done = std::move(done_);
        done_ = nullptr;
        client_.Finished(id_);
        if (done) {
            done(outcome);
        }
    }

    void DropSocket(bool keep) {
        // A socket is kept only if asked, still connected and with nothing unread. Otherwise it is
        // aborted, and deleted through deleteLater because this can run inside one of that
        // socket's own signals.
        if (socket_ == nullptr) {
            return;
        }
        QSslSocket* socket = std::exchange(socket_, nullptr);
        socket->disconnect(this);
        if (keep && socket->state() == QAbstractSocket::ConnectedState &&
            socket->bytesAvailable() == 0) {
            client_.KeepIdle(origin_, socket);
            return;
        }
        socket->abort();
        socket->deleteLater();
    }

    HttpClient& client_;
    const quint64 id_;
    Request request_;
    std::shared_ptr<BodySink> sink_;
    Done done_;
    QTimer silence_;
    QTimer whole_;

    QSslSocket* socket_ = nullptr;
    QString origin_;
    bool reused_ = false;
    bool finished_ = false;
    int redirects_ = 0;
    int authentications_ = 0;
    bool credentialsSent_ = false;
    std::optional<ParsedChallenge> challenge_;
    bool untrusted_ = false;
    QSslCertificate presented_;
    QString certificateProblem_;

    // The answer of the attempt under way.
    QByteArray head_;
    qint64 headBytes_ = 0;  // every head and trailer of the exchange
    bool headDone_ = false;
    bool answerStarted_ = false;
    bool http10_ = false;
    Head current_;
    Framing framing_ = Framing::None;
    ChunkPart chunkPart_ = ChunkPart::Size;
    QByteArray line_;
    qint64 remaining_ = 0;
    qint64 bodyReceived_ = 0;
    bool bodyEnded_ = false;
    bool toSink_ = false;
    bool keepAlive_ = false;
    Then then_ = Then::Finish;
    QUrl redirectTarget_;
};

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient() {
    // Each exchange is abandoned first, so no callback runs while the client is being destroyed.
    // The idle sockets are deleted directly.
    for (Exchange* exchange : std::as_const(exchanges_)) {
        exchange->Abandon();
        delete exchange;
    }
    exchanges_.clear();
    for (auto& [origin, socket] : idle_) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

void HttpClient::SetCredentials(const QUrl& origin, const QString& user,
                                const QString& password) {
    // A single set of credentials for the client. Resetting the challenge means requests go
    // without Authorization until a 401 supplies a new one.
    credentialsOrigin_ = Origin(origin);
    user_ = user;
    password_ = password;
    challenge_.reset();
}

void HttpClient::SetAcceptedCertificates(std::function<QString(const QUrl&)> accepted) {
    accepted_ = std::move(accepted);
}

void HttpClient::SetAddressRule(std::function<bool(const QUrl&)> allowed) {
    allowed_ = std::move(allowed);
}

quint64 HttpClient::Send(Request request, std::shared_ptr<BodySink> sink, Done done) {
    // The exchange is registered before Start, so Finished can always find it by id.
    const quint64 id = nextId_++;
    auto* exchange = new Exchange(*this, id, std::move(request), std::move(sink), std::move(done));
    exchanges_.insert(id, exchange);
    exchange->Start();
    return id;
}

void HttpClient::Cancel(quint64 id) {
    // An id that is unknown or already finished is ignored. A cancelled exchange calls nothing
    // back.
    if (Exchange* exchange = exchanges_.take(id)) {
        exchange->Abandon();
        exchange->deleteLater();
    }
}

void HttpClient::Finished(quint64 id) {
    if (Exchange* exchange = exchanges_.take(id)) {
        exchange->deleteLater();
    }
}

QSslSocket* HttpClient::TakeIdle(const QString& origin) {
    // Takes the first kept socket for that origin and removes its drop handlers. A socket that has
    // closed or received bytes since it was kept is discarded, and nullptr makes the caller
    // connect afresh.
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->first == origin) {
            QSslSocket* socket = it->second;
            idle_.erase(it);
            socket->disconnect(this);
            if (socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesAvailable() == 0) {
                return socket;
            }
            socket->abort();
            socket->deleteLater();
            return nullptr;
        }
    }
    return nullptr;
}

void HttpClient::KeepIdle(const QString& origin, QSslSocket* socket) {
    // The oldest kept connection makes room for the new one.
    if (idle_.size() >= kMaxIdle) {
        QSslSocket* oldest = idle_.front().second;
        idle_.erase(idle_.begin());
        oldest->disconnect(this);
        oldest->abort();
        oldest->deleteLater();
    }
    idle_.emplace_back(origin, socket);
    // A kept connection that the server closes, or that says anything
    // unasked, is dropped.
    const auto drop = [this, socket] {
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if (it->second == socket) {
                idle_.erase(it);
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
                return;
            }
        }
    };
    // Any close, error or unasked data on a waiting connection removes it from the list and closes
    // it.
    connect(socket, &QSslSocket::disconnected, this, drop);
    connect(socket, &QSslSocket::errorOccurred, this, drop);
    connect(socket, &QSslSocket::readyRead, this, drop);
}

bool HttpClient::HasCredentialsFor(const QUrl& url) const {
    return !credentialsOrigin_.isEmpty() && !user_.isEmpty() && Origin(url) == credentialsOrigin_;
}

QByteArray HttpClient::Authorization(const QUrl& url, const QByteArray& method,
                                     const QByteArray& target) {
    // Basic sends base64 of "user:password" in UTF-8. Digest builds HA1 from user, realm and
    // password, folded with nonce and cnonce for the -SESS algorithms. HA2 is built from the
    // method and the request target. The response adds nonce, count and cnonce when the server
    // offers qop=auth, and omits them otherwise.
    if (!HasCredentialsFor(url) || !challenge_) {
        return {};
    }
    if (challenge_->scheme == "basic") {
        return "Basic " + (user_ + QLatin1Char(':') + password_).toUtf8().toBase64();
    }
    const QByteArray algorithm = challenge_->fields.value("algorithm", "MD5").toUpper();
    // SHA-256 and SHA-256-SESS hash with SHA-256; any other algorithm value hashes with MD5.
    const bool sha256 = algorithm.startsWith("SHA-256");
    const auto hash = [sha256](const QByteArray& data) {
        return QCryptographicHash::hash(data, sha256 ? QCryptographicHash::Sha256
                                                     : QCryptographicHash::Md5)
            .toHex();
    };
    const QByteArray realm = challenge_->fields.value("realm");
    const QByteArray nonce = challenge_->fields.value("nonce");
    const QByteArray user = user_.toUtf8();
    QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // The count lives in the shared challenge, so it rises with each request that uses the same
    // nonce: the first gives 00000001 and the second 00000002.
    const QByteArray count = QByteArray::number(++challenge_->count, 16).rightJustified(8, '0');
    QByteArray ha1 = hash(user + ':' + realm + ':' + password_.toUtf8());
    if (algorithm.endsWith("-SESS")) {
        ha1 = hash(ha1 + ':' + nonce + ':' + cnonce);
    }
    const QByteArray ha2 = hash(method + ':' + target);
    bool qopAuth = false;
    for (const QByteArray& option : challenge_->fields.value("qop").split(',')) {
        qopAuth = qopAuth || option.trimmed().toLower() == "auth";
    }
    const QByteArray response =
        qopAuth ? hash(ha1 + ':' + nonce + ':' + count + ':' + cnonce + ":auth:" + ha2)
                : hash(ha1 + ':' + nonce + ':' + ha2);
    QByteArray header = "Digest username=" + Quoted(user) + ", realm=" + Quoted(realm) +
                        ", nonce=" + Quoted(nonce) + ", uri=" + Quoted(target) +
                        ", algorithm=" + algorithm + ", response=" + Quoted(response);
    if (qopAuth) {
        header += ", qop=auth, nc=" + count + ", cnonce=" + Quoted(cnonce);
    }
    if (challenge_->fields.contains("opaque")) {
        header += ", opaque=" + Quoted(challenge_->fields.value("opaque"));
    }
    return header;
}

}  // namespace rolmena::net
