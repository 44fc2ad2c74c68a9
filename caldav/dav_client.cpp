/*
 * Turns a DavRequest into a request on the program's HTTP layer, and turns that layer's outcome
 * back into a DavReply. A DavClient owns one net::HttpClient, which the constructor sets up once
 * with the credentials, the certificate check and an address rule tied to the server's origin.
 * Send adds only the headers the request sets and hands the body to a MultiStatusSink, which
 * parses a 207 answer as its bytes arrive. The completion callback copies the outcome's fields;
 * for PROPFIND or REPORT it either attaches the parsed multi-status or marks the reply
 * UnexpectedAnswer.
 */
#include "caldav/dav_client.h"

#include "caldav/server_address.h"
#include "net/http_client.h"

namespace rolmena::caldav {

namespace {

// The answer's body, read as a multi-status where one is expected and
// dropped otherwise.
class MultiStatusSink : public net::BodySink {
  public:
    // Decided once per answer from its status: only a 207 goes to the parser, so a 200 web page or
    // a 404 error body passes through unread. Returning true lets the body keep coming either way.
    bool Begin(const net::Head& head) override {
        reading_ = head.status == 207;
        return true;
    }
    // Bytes of a non-207 body are accepted and discarded. For a 207, false from the parser
    // (malformed XML, or a root other than multistatus) refuses the rest of the body.
    bool Write(QByteArrayView bytes) override { return !reading_ || parser_.Feed(bytes); }
    // The multi-status, when the answer was one and read cleanly.
    MultiStatus Result() { return reading_ ? parser_.Finish() : MultiStatus{}; }

  private:
    bool reading_ = false;
    MultiStatusParser parser_;
};

}  // namespace

// Five failures get wording specific to a calendar server. Every other kind falls through to the
// HTTP layer's own wording, for which the reply's fields are copied back into a net::Outcome.
QString DescribeFailure(const DavReply& reply) {
    switch (reply.failure) {
        case Failure::Refused:
            return QStringLiteral("O servidor recusou o acesso ao calendário");
        case Failure::NotFound:
            return QStringLiteral("O calendário não existe no servidor");
        case Failure::PreconditionFailed:
            return QStringLiteral("O evento mudou no servidor durante a publicação");
        case Failure::NotAllowed:
            return QStringLiteral(
                "Sem https, só um servidor neste computador (localhost) é aceito");
        case Failure::UnexpectedAnswer:
            return QStringLiteral(
                "O servidor não respondeu como um servidor de calendário (CalDAV)");
        default:
            break;
    }
    net::Outcome outcome;
    outcome.failure = reply.failure;
    outcome.head.status = reply.status;
    outcome.detail = reply.detail;
    outcome.limits = reply.limits;
    return net::Describe(outcome);
}

DavClient::DavClient(const QUrl& server, const QString& user, const QString& password,
                     QObject* parent)
    : DavClient(server, user, password, DefaultLimits(), parent) {}

// The address rule captures its own copy of `server`, so redirects are checked against the origin
// given here for the client's whole lifetime.
DavClient::DavClient(const QUrl& server, const QString& user, const QString& password,
                     const net::Limits& limits, QObject* parent)
    : QObject(parent), server_(server), limits_(limits), http_(new net::HttpClient(this)) {
    http_->SetCredentials(server_, user, password);
    // Asked through a lambda for each URL the layer checks, rather than read once here.
    http_->SetAcceptedCertificates(
        [](const QUrl& url) { return TrustedCertificates::Accepted(url); });
    // Every request, and every redirect, stays on the server.
    http_->SetAddressRule(
        [server](const QUrl& url) { return IsAllowedAddress(url) && SameOrigin(url, server); });
}

DavClient::~DavClient() = default;

int DavClient::Pending() const {
    return http_->Pending();
}

void DavClient::Send(const DavRequest& request, std::function<void(const DavReply&)> done) {
    net::Request http;
    http.method = request.verb;
    http.url = request.url;
    http.body = request.body;
    http.limits = limits_;
    // Headers are added only when the request sets them. An empty content type or ETag, a negative
    // depth or a false ifNoneMatch adds nothing, while depth 0 sends "Depth: 0".
    if (!request.contentType.isEmpty()) {
        http.headers.append({QByteArray("Content-Type"), request.contentType});
    }
    if (request.depth >= 0) {
        http.headers.append({QByteArray("Depth"), QByteArray::number(request.depth)});
    }
    if (!request.ifMatch.isEmpty()) {
        http.headers.append({QByteArray("If-Match"), request.ifMatch});
    }
    if (request.ifNoneMatch) {
        http.headers.append({QByteArray("If-None-Match"), QByteArray("*")});
    }
    // Only these two verbs expect a multi-status; for PUT or DELETE, a 207 body is still parsed by
    // the sink but never read out.
    const bool listing = request.verb == "PROPFIND" || request.verb == "REPORT";
    // Shared and captured by the callback, so the sink outlives Send and still holds the parsed
    // answer when the outcome arrives.
    auto sink = std::make_shared<MultiStatusSink>();
    http_->Send(std::move(http), sink,
                [sink, listing, done = std::move(done)](const net::Outcome& outcome) {
                    DavReply reply;
                    reply.failure = outcome.failure;
                    reply.status = outcome.head.status;
                    reply.url = outcome.head.url;
                    reply.etag = outcome.head.Header("ETag");
                    reply.detail = outcome.detail;
                    reply.limits = outcome.limits;
                    // Only for this failure is the server's certificate described in the reply.
                    if (outcome.failure == Failure::UntrustedCertificate) {
                        reply.certificate = DescribeCertificate(reply.url, outcome.certificate);
                    }
                    // With any failure the multi-status stays default, with ok false. The override
                    // below applies only when failure is None, so the layer's own failure is kept.
                    if (outcome.failure == Failure::None && listing) {
                        reply.multistatus = sink->Result();
                    }
                    // A listing answered with a web page, or XML that is not a
                    // multi-status: no calendar server spoke.
                    if ((listing && outcome.failure == Failure::None &&
                         !reply.multistatus.ok) ||
                        outcome.failure == Failure::Stopped) {
                        // A Stopped outcome is reported the same way, whatever the verb.
                        reply.failure = Failure::UnexpectedAnswer;
                    }
                    done(reply);
                });
}

}  // namespace rolmena::caldav
