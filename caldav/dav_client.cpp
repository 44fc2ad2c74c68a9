#include "caldav/dav_client.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>

#include "build_info.h"
#include "caldav/server_address.h"

namespace rolmena::caldav {

namespace {

constexpr int kMaxRedirects = 5;
// A server that has stopped answering is given up on after this long, so a
// change waits for the next try instead of for ever.
constexpr int kTransferTimeoutMs = 30000;

// Errors that only say that no authority of this computer vouches for the
// certificate, or that it names another host: what a home server's
// self-signed certificate shows, and what the user may accept.
bool OnlyUnvouched(const QSslError& error) {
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

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Failure FromStatus(int status) {
    if (status / 100 == 2) {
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

}  // namespace

QString DescribeFailure(const DavReply& reply) {
    const QString status = QString::number(reply.status);
    switch (reply.failure) {
        case Failure::None:
            return QString();
        case Failure::NoConnection:
            return QStringLiteral("Sem ligação ao servidor");
        case Failure::WrongPassword:
            return QStringLiteral("O servidor recusou o usuário ou a senha");
        case Failure::Refused:
            return QStringLiteral("O servidor recusou o acesso ao calendário");
        case Failure::NotFound:
            return QStringLiteral("O calendário não existe no servidor");
        case Failure::PreconditionFailed:
            return QStringLiteral("O evento mudou no servidor durante a publicação");
        case Failure::UntrustedCertificate:
            return QStringLiteral("O certificado do servidor não foi aceito");
        case Failure::InvalidCertificate:
            return QStringLiteral("O certificado do servidor não é válido (") + reply.detail +
                   QLatin1Char(')');
        case Failure::Redirected:
            return QStringLiteral("O servidor manda para outro endereço: ") + reply.detail;
        case Failure::NotAllowed:
            return QStringLiteral(
                "Sem https, só um servidor neste computador (localhost) é aceito");
        case Failure::ServerError:
            return QStringLiteral("O servidor respondeu com um erro (HTTP ") + status +
                   QLatin1Char(')');
        case Failure::Rejected:
            return QStringLiteral("O servidor recusou o pedido (HTTP ") + status + QLatin1Char(')');
    }
    return QString();
}

DavClient::DavClient(const QUrl& server, const QString& user, const QString& password,
                     QObject* parent)
    : QObject(parent),
      server_(server),
      user_(user),
      password_(password),
      network_(new QNetworkAccessManager(this)) {
    // Redirects are followed here, by hand, so that none leads the password
    // to another server.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(network_, &QNetworkAccessManager::authenticationRequired, this,
            &DavClient::Authenticate);
    connect(network_, &QNetworkAccessManager::sslErrors, this, &DavClient::CheckCertificate);
    connect(network_, &QNetworkAccessManager::finished, this, &DavClient::Finish);
}

DavClient::~DavClient() {
    // Nothing answers a caller that is going away.
    network_->disconnect(this);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        it.key()->abort();
        it.key()->deleteLater();
    }
}

void DavClient::Send(const DavRequest& request, std::function<void(const DavReply&)> done) {
    InFlight flight;
    flight.request = request;
    flight.done = std::move(done);
    Start(std::move(flight));
}

void DavClient::Start(InFlight flight) {
    if (!IsAllowedAddress(flight.request.url) || !SameOrigin(flight.request.url, server_)) {
        DavReply refused;
        refused.failure = Failure::NotAllowed;
        refused.url = flight.request.url;
        // Answered from the event loop, like every other request.
        QMetaObject::invokeMethod(
            this, [done = std::move(flight.done), refused] { done(refused); },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(flight.request.url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray("Rolmena/") + build_info::kVersion);
    if (!flight.request.contentType.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, flight.request.contentType);
    }
    if (flight.request.depth >= 0) {
        request.setRawHeader("Depth", QByteArray::number(flight.request.depth));
    }
    if (!flight.request.ifMatch.isEmpty()) {
        request.setRawHeader("If-Match", flight.request.ifMatch);
    }
    if (flight.request.ifNoneMatch) {
        request.setRawHeader("If-None-Match", "*");
    }
    // What was sent is never kept in a cache on the disk.
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply =
        network_->sendCustomRequest(request, flight.request.verb, flight.request.body);
    pending_.insert(reply, std::move(flight));
}

void DavClient::Authenticate(QNetworkReply* reply, QAuthenticator* authenticator) {
    const auto flight = pending_.find(reply);
    // The password goes to the server it belongs to, once per request: a
    // second question means the server refused it.
    if (flight == pending_.end() || flight->credentialsGiven ||
        !SameOrigin(reply->url(), server_) || user_.isEmpty()) {
        return;
    }
    flight->credentialsGiven = true;
    authenticator->setUser(user_);
    authenticator->setPassword(password_);
}

void DavClient::CheckCertificate(QNetworkReply* reply, const QList<QSslError>& errors) {
    const auto flight = pending_.find(reply);
    if (flight == pending_.end()) {
        return;
    }
    const QSslCertificate presented = reply->sslConfiguration().peerCertificate();
    bool unvouched = !presented.isNull();
    for (const QSslError& error : errors) {
        unvouched = unvouched && OnlyUnvouched(error);
    }
    if (!unvouched) {
        flight->invalidCertificate = true;
        for (const QSslError& error : errors) {
            if (!OnlyUnvouched(error)) {
                flight->untrusted.reset();
                // Kept for the message: the first reason that cannot be accepted.
                reply->setProperty("rolmenaCertificateProblem", error.errorString());
                break;
            }
        }
        return;
    }
    const QString accepted = TrustedCertificates::Accepted(reply->url());
    if (!accepted.isEmpty() && accepted == Sha256Fingerprint(presented)) {
        // These errors, for this certificate, and no others.
        reply->ignoreSslErrors(errors);
        return;
    }
    flight->untrusted = DescribeCertificate(reply->url(), presented);
}

void DavClient::Finish(QNetworkReply* reply) {
    reply->deleteLater();
    const auto found = pending_.find(reply);
    if (found == pending_.end()) {
        return;
    }
    InFlight flight = std::move(*found);
    pending_.erase(found);

    DavReply answer;
    answer.url = reply->url();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.etag = reply->rawHeader("ETag");

    if (flight.untrusted) {
        answer.failure = Failure::UntrustedCertificate;
        answer.certificate = flight.untrusted;
    } else if (flight.invalidCertificate) {
        answer.failure = Failure::InvalidCertificate;
        answer.detail = reply->property("rolmenaCertificateProblem").toString();
    } else if (answer.status == 0) {
        answer.failure = Failure::NoConnection;
        answer.detail = reply->errorString();
    } else if (IsRedirect(answer.status)) {
        const QUrl target = reply->url().resolved(
            QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode));
        if (target.isValid() && SameOrigin(target, server_) && flight.redirects < kMaxRedirects) {
            flight.request.url = target;
            ++flight.redirects;
            Start(std::move(flight));
            return;
        }
        answer.failure = Failure::Redirected;
        answer.detail = target.toString(QUrl::RemoveUserInfo);
    } else {
        answer.failure = FromStatus(answer.status);
    }
    flight.done(answer);
}

}  // namespace rolmena::caldav
