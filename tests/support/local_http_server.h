#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>
#include <utility>
#include <vector>

namespace rolmena::testing {

// A web server of the test's own on 127.0.0.1, in the test's thread: serves
// documents from memory with their ETag and Last-Modified, answers "304 Not
// Modified" to a request that names either, and keeps every request it got.
class LocalHttpServer {
  public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // by lower-case name

        QByteArray Header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Document {
        QByteArray body;
        QByteArray etag;          // with its quotes, as sent
        QByteArray lastModified;  // an HTTP date
        int status = 200;
        // Takes the request and never answers: a server that hangs.
        bool silent = false;
    };

    LocalHttpServer() = default;
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Plain HTTP on a free port.
    bool Start() {
        server_ = std::make_unique<QTcpServer>();
        return Listen();
    }
    // HTTPS with a certificate and key in PEM.
    bool StartTls(const QByteArray& certificatePem, const QByteArray& keyPem) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificatePem, QSsl::Pem));
        configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        server_ = std::move(server);
        return Listen();
    }
    // Closes the port and every connection: the port refuses from now on.
    void Stop() { server_.reset(); }

    quint16 Port() const { return port_; }
    QUrl Url(const QString& path) const {
        QUrl url;
        url.setScheme(tls_ ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(port_);
        url.setPath(path);
        return url;
    }

    void Put(const QByteArray& path, Document document) { documents_[path] = std::move(document); }
    const std::vector<Request>& Requests() const { return requests_; }

  private:
    bool Listen() {
        tls_ = dynamic_cast<QSslServer*>(server_.get()) != nullptr;
        if (!server_->listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        port_ = server_->serverPort();
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                         [this] {
                             while (server_->hasPendingConnections()) {
                                 Accept(server_->nextPendingConnection());
                             }
                         });
        return true;
    }

    void Accept(QTcpSocket* socket) {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end >= 0) {
                Answer(socket, received->left(end));
                received->clear();
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    void Answer(QTcpSocket* socket, const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype at = 1; at < lines.size(); ++at) {
            const qsizetype colon = lines[at].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[at].left(colon).trimmed().toLower(),
                                       lines[at].mid(colon + 1).trimmed());
            }
        }
        requests_.push_back(request);
        if (const auto found = documents_.find(request.path);
            found != documents_.end() && found->silent) {
            return;
        }

        QByteArray status = "404 Not Found";
        QByteArray body = "<html><body>Não há nada aqui.</body></html>";
        QByteArray extra;
        const auto found = documents_.find(request.path);
        if (found != documents_.end()) {
            const Document& document = *found;
            const bool sameTag =
                !document.etag.isEmpty() && request.Header("If-None-Match") == document.etag;
            const bool sameTime = !document.lastModified.isEmpty() &&
                                  !request.headers.contains("if-none-match") &&
                                  request.Header("If-Modified-Since") == document.lastModified;
            if (!document.etag.isEmpty()) {
                extra += "ETag: " + document.etag + "\r\n";
            }
            if (!document.lastModified.isEmpty()) {
                extra += "Last-Modified: " + document.lastModified + "\r\n";
            }
            if (document.status == 200 && (sameTag || sameTime)) {
                status = "304 Not Modified";
                body.clear();
            } else {
                status = QByteArray::number(document.status) +
                         (document.status == 200 ? " OK" : " Error");
                body = document.body;
            }
        }
        socket->write("HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    quint16 port_ = 0;
    QMap<QByteArray, Document> documents_;
    std::vector<Request> requests_;
};

}  // namespace rolmena::testing
