/*
 * Downloads a guide on a thread of its own. GuideDownload, on the owner's thread, posts Begin and
 * Abandon to a Transfer moved to a QThread. The Transfer runs one network reply at a time and
 * writes it into a QSaveFile that is committed only for a whole or cut guide. It bounds the size
 * and a deadline that grows with the size, and posts progress and the outcome back with the
 * request's id. GuideDownload drops every post whose id is stale or that arrives after Stop, so a
 * transfer replaced or stopped never reaches Finished. GuideAddressCheck asks only for the first
 * bytes and judges from them whether the address gives an XMLTV guide.
 */
#include "guide_feed/guide_download.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslError>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <memory>

#include "build_info.h"
#include "guide_feed/feed_texts.h"

namespace rolmena {

namespace {

using feed_texts::Quoted;

constexpr int kMaxRedirects = 5;
// What Qt keeps of an answer before this side has taken it: the network
// thread stops reading from the server while it is full.
constexpr qint64 kReadBuffer = qint64{1} << 20;
// The unit by which Extend rounds a size up when it lengthens the time limit.
constexpr qint64 kMiB = qint64{1} << 20;

// Different errors may give the same sentence; ProblemOf keeps each sentence only once.
QString CertificateProblem(const QSslError& error, const QString& host) {
    switch (error.error()) {
        case QSslError::CertificateExpired:
            return QStringLiteral("o certificado do servidor expirou");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("o certificado do servidor ainda não é válido");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            return QStringLiteral(
                "o certificado do servidor é autoassinado, e nenhuma autoridade deste computador "
                "o garante");
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return QStringLiteral(
                "o certificado do servidor não é garantido por nenhuma autoridade deste "
                "computador");
        case QSslError::HostNameMismatch:
            return QStringLiteral("o certificado do servidor é de outro nome, e não de ") +
                   Quoted(host);
        case QSslError::CertificateRevoked:
            return QStringLiteral("o certificado do servidor foi revogado");
        case QSslError::NoPeerCertificate:
            return QStringLiteral("o servidor não apresentou um certificado");
        default:
            return QStringLiteral("o certificado do servidor não é válido");
    }
}

// An answer of the server that is not the guide.
QString HttpProblem(int status) {
    // For example, 404 gives "não há guia nesse endereço (HTTP 404)".
    const QString code = QStringLiteral(" (HTTP ") + QString::number(status) + QLatin1Char(')');
    if (status == 401 || status == 407) {
        return QStringLiteral("o servidor pede um usuário e uma senha válidos") + code;
    }
    if (status == 403) {
        return QStringLiteral("o servidor recusou o acesso") + code;
    }
    if (status == 404 || status == 410) {
        return QStringLiteral("não há guia nesse endereço") + code;
    }
    // Order matters: 401, 407, 403, 404 and 410 are named first, then any 5xx, then the redirects
    // that were not followed; any other status, such as 400, is a refusal.
    if (status >= 500) {
        return QStringLiteral("o servidor teve um erro") + code;
    }
    if (status >= 300 && status < 400) {
        return QStringLiteral("o servidor mandou para outro endereço, que não foi seguido") + code;
    }
    return QStringLiteral("o servidor recusou o pedido") + code;
}

bool Succeeded(int status) {
    // Any 2xx counts, 206 included; status 0 (no HTTP answer) does not.
    return status / 100 == 2;
}

DownloadProblem ProblemOf(const QNetworkReply& reply, const QList<QSslError>& sslErrors) {
    // The status is 0 when no HTTP answer arrived at all.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply.error()) {
        // TLS and redirect failures are named from the reply's error whatever the status, since
        // the status may belong to a redirect that was refused.
        case QNetworkReply::SslHandshakeFailedError: {
            // Every distinct reason the certificate was refused for.
            QStringList reasons;
            for (const QSslError& error : sslErrors) {
                const QString reason = CertificateProblem(error, reply.url().host());
                if (!reasons.contains(reason)) {
                    reasons.append(reason);
                }
            }
            if (reasons.isEmpty()) {
                return {false,
                        QStringLiteral("a conexão segura (TLS) com o servidor não pôde ser feita")};
            }
            return {false, reasons.join(QStringLiteral("; "))};
        }
        case QNetworkReply::InsecureRedirectError:
            return {false,
                    QStringLiteral("o servidor mandou para um endereço sem segurança (http://), "
                                   "que não foi seguido")};
        case QNetworkReply::TooManyRedirectsError:
            return {false,
                    QStringLiteral("o servidor mandou de endereço em endereço vezes demais")};
        default:
            break;
    }
    // The server answered, with something else than the guide: its answer
    // says what, whatever became of the connection afterwards.
    if (status != 0 && !Succeeded(status)) {
        return {false, HttpProblem(status)};
    }
    // The guide had begun to come.
    if (Succeeded(status)) {
        if (reply.error() == QNetworkReply::RemoteHostClosedError ||
            reply.error() == QNetworkReply::TimeoutError) {
            return {false, QStringLiteral("o servidor parou de mandar o guia antes do fim")};
        }
        // Any other error after a 2xx is reported by its number.
        return {false, QStringLiteral("o guia chegou danificado (erro ") +
                           QString::number(static_cast<int>(reply.error())) +
                           QStringLiteral(" da rede)")};
    }
    // No status: the connection itself failed. The first field is true only for these failures to
    // reach the server or the network.
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            return {true, QStringLiteral("o servidor recusou a conexão")};
        case QNetworkReply::RemoteHostClosedError:
            return {true, QStringLiteral("o servidor fechou a conexão sem responder")};
        case QNetworkReply::HostNotFoundError:
            return {true, QStringLiteral("o servidor ") + Quoted(reply.url().host()) +
                              QStringLiteral(" não foi encontrado")};
        case QNetworkReply::TimeoutError:
            return {true, QStringLiteral("o servidor não respondeu a tempo")};
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return {true, QStringLiteral("não há conexão com a rede")};
        default:
            break;
    }
    // An error not named above is reported by its number.
    return {false, QStringLiteral("a transferência falhou (erro ") +
                       QString::number(static_cast<int>(reply.error())) +
                       QStringLiteral(" da rede)")};
}

}  // namespace

// ---- On the download thread ----

class GuideDownload::Transfer : public QObject {
  public:
    // deadline_ is a child of the Transfer, so it moves to the download thread with it, and its
    // timeouts run there.
    explicit Transfer(GuideDownload* owner) : owner_(owner), deadline_(new QTimer(this)) {
        deadline_->setSingleShot(true);
        connect(deadline_, &QTimer::timeout, this, [this] { StopWith(Stop::TimedOut); });
    }

    void Begin(quint64 id, const DownloadRequest& request) {
        // A new request first drops the one under way, without any outcome for it.
        Abandon();
        id_ = id;
        request_ = request;
        received_ = 0;
        announced_ = -1;
        hundredths_ = -1;
        stopped_ = Stop::None;
        sslErrors_.clear();
        firstBytes_.clear();
        if (!request_.file.isEmpty()) {
            file_ = std::make_unique<QSaveFile>(request_.file);
            // A file that cannot be opened fails the request at once, before anything is asked of
            // the server.
            if (!file_->open(QIODevice::WriteOnly)) {
                file_.reset();
                Deliver({DownloadOutcome::Kind::Failed, true, {}, {}, {}, {}, CannotKeep()});
                return;
            }
        }
        // The manager is made in Begin, which runs on the download thread, so it belongs to that
        // thread; one is kept for every later request.
        if (network_ == nullptr) {
            network_ = new QNetworkAccessManager(this);
        }
        QNetworkRequest asked(request_.address);
        // This limit is for silence between bytes; deadline_ bounds the whole transfer.
        asked.setTransferTimeout(static_cast<int>(request_.silenceLimit.count()));
        asked.setHeader(QNetworkRequest::UserAgentHeader,
                        QByteArray("Rolmena/") + build_info::kVersion);
        // Redirects go to https or stay on http, never from https down to http.
        asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::NoLessSafeRedirectPolicy);
        asked.setMaximumRedirectsAllowed(kMaxRedirects);
        // Caching is off both ways, so the conditional headers below are the only way an unchanged
        // guide is recognised.
        asked.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        asked.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                           QNetworkRequest::AlwaysNetwork);
        // Only what changed since the copy.
        if (!request_.etag.isEmpty()) {
            asked.setRawHeader("If-None-Match", request_.etag);
        }
        if (!request_.lastModified.isEmpty()) {
            asked.setRawHeader("If-Modified-Since", request_.lastModified);
        }
        reply_ = network_->get(asked);
        // With a bounded buffer, a server that sends faster than the file is written waits instead
        // of filling memory.
        reply_->setReadBufferSize(kReadBuffer);
        // Certificates are checked, and a failure is never ignored: the errors
        // are only kept to name them.
        connect(reply_, &QNetworkReply::sslErrors, this,
                [this](const QList<QSslError>& errors) { sslErrors_ = errors; });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { TakeHead(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { TakeBytes(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { Finish(); });
        clock_.start();
        // The deadline starts at the base time; Extend only ever lengthens it.
        limit_ = request_.timeBase;
        deadline_->start(limit_);
    }

    // Drops the transfer under way, telling nothing.
    void Abandon() {
        deadline_->stop();
        if (reply_ != nullptr) {
            QNetworkReply* const dropped = std::exchange(reply_, nullptr);
            // Disconnecting before abort keeps the reply's finished signal from reaching Finish
            // and delivering an outcome.
            dropped->disconnect(this);
            dropped->abort();
            dropped->deleteLater();
        }
        // Never committed: the file it was to replace stays as it was.
        file_.reset();
    }

  private:
    enum class Stop { None, TooLarge, TimedOut, CannotWrite, HaveFirstBytes };

    int Status() const {
        return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    void StopWith(Stop why) {
        // Only the first reason is kept; a later one, such as the deadline during a too-large
        // stop, is ignored.
        if (reply_ == nullptr || stopped_ != Stop::None) {
            return;
        }
        stopped_ = why;
        if (!finishing_) {
            // Finish runs from here, at once.
            reply_->abort();
        }
    }

    // The time limit grows with the guide's size, as announced or as sent.
    void Extend(qint64 bytes) {
        // For example, a 60 s base, 10 s per MiB and 2.5 MiB round up to 3 MiB, so the limit is 90
        // s.
        const auto limit = request_.timeBase + request_.timePerMiB * ((bytes + kMiB - 1) / kMiB);
        // A smaller limit is never taken. The time left is measured from the start; when none is
        // left the deadline fires at once.
        if (limit > limit_) {
            limit_ = limit;
            const auto left = limit_ - std::chrono::milliseconds(clock_.elapsed());
            deadline_->start(std::max(left, std::chrono::milliseconds(0)));
        }
    }

    void TakeHead() {
        // Only a 2xx answer's length counts; a refusal's page does not change the limits.
        if (reply_ == nullptr || !Succeeded(Status())) {
            return;
        }
        bool known = false;
        const qint64 length =
            reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (!known || length < 0) {
            return;
        }
        announced_ = length;
        // An announced size over the limit stops the transfer before any byte is read. A
        // first-bytes check reads only its head, so it is not stopped here.
        if (request_.firstBytes == 0 && announced_ > request_.sizeLimit) {
            StopWith(Stop::TooLarge);
            return;
        }
        Extend(announced_);
    }

    void TakeBytes() {
        if (reply_ == nullptr) {
            return;
        }
        if (!Succeeded(Status())) {
            // A refusal's page, or nothing after "not modified": not kept.
            reply_->readAll();
            return;
        }
        // The loop ends as soon as a stop is set, so no byte is written after a stop.
        while (stopped_ == Stop::None && reply_->bytesAvailable() > 0) {
            const QByteArray bytes = reply_->read(kReadBuffer);
            if (request_.firstBytes > 0) {
                // Only what is still missing is kept: with 16384 wanted and 10000 held, the first
                // 6384 bytes of the next chunk are taken.
                firstBytes_.append(bytes.left(request_.firstBytes - firstBytes_.size()));
                if (firstBytes_.size() >= request_.firstBytes) {
                    StopWith(Stop::HaveFirstBytes);
                    return;
                }
                continue;
            }
            // The size is checked before the bytes are counted or written, so the file never holds
            // more than sizeLimit.
            if (received_ + bytes.size() > request_.sizeLimit) {
                StopWith(Stop::TooLarge);
                return;
            }
            received_ += bytes.size();
            if (file_->write(bytes) != bytes.size()) {
                StopWith(Stop::CannotWrite);
                return;
            }
        }
        // Without a known length, the deadline follows the bytes received so far.
        if (announced_ < 0) {
            Extend(received_);
        }
        if (announced_ > 0) {
            // Capped at 100 when the server sends more than it announced; progress is posted only
            // when the whole percentage changes.
            const qint64 hundredths = std::min<qint64>(100, received_ * 100 / announced_);
            if (hundredths != hundredths_) {
                hundredths_ = hundredths;
                // Copies are captured so the posted call, run on the owner's thread, never reads
                // this object.
                const qint64 received = received_;
                const qint64 total = announced_;
                const quint64 id = id_;
                GuideDownload* const owner = owner_;
                QMetaObject::invokeMethod(
                    owner_,
                    [owner, id, received, total] { owner->ProgressedTo(id, received, total); },
                    Qt::QueuedConnection);
            }
        }
    }

    void Finish() {
        if (reply_ == nullptr) {
            return;
        }
        // What came before the end, cut or not.
        finishing_ = true;
        // finishing_ is set so that a stop during this last TakeBytes only records its reason
        // instead of aborting again.
        if (stopped_ == Stop::None) {
            TakeBytes();
        }
        finishing_ = false;
        // The reply is deleted later because its own finished signal is still being delivered.
        QNetworkReply* const finished = std::exchange(reply_, nullptr);
        finished->deleteLater();
        deadline_->stop();
        // The file leaves the Transfer here; unless Save commits it, it is destroyed without
        // commit, and the file it was to replace stays as it was.
        std::unique_ptr<QSaveFile> file = std::move(file_);
        const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool answered = finished->error() == QNetworkReply::NoError;

        DownloadOutcome outcome;
        outcome.etag = finished->rawHeader("ETag");
        outcome.lastModified = finished->rawHeader("Last-Modified");
        outcome.contentType = finished->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const auto fail = [&outcome](DownloadProblem problem) {
            outcome.kind = DownloadOutcome::Kind::Failed;
            outcome.problem = std::move(problem);
        };
        // A stop reason set here wins over the reply's own error, which for an aborted reply only
        // tells that it was aborted.
        switch (stopped_) {
            case Stop::TooLarge:
                fail({false, QStringLiteral("o guia passa de ") +
                                 feed_texts::DataSize(request_.sizeLimit) +
                                 QStringLiteral(", o máximo que o programa baixa")});
                break;
            case Stop::TimedOut:
                fail({false, (request_.firstBytes > 0
                                  ? QStringLiteral("o servidor não respondeu em ")
                                  : QStringLiteral("o servidor não mandou o guia inteiro em ")) +
                                 feed_texts::DurationText(limit_)});
                break;
            case Stop::CannotWrite:
                fail(CannotKeep());
                break;
            case Stop::HaveFirstBytes:
                outcome.kind = DownloadOutcome::Kind::FirstBytes;
                outcome.firstBytes = firstBytes_;
                break;
            case Stop::None:
                // A first-bytes check whose server sent fewer bytes than asked still gives those
                // bytes.
                if (request_.firstBytes > 0 && answered && Succeeded(status)) {
                    outcome.kind = DownloadOutcome::Kind::FirstBytes;
                    outcome.firstBytes = firstBytes_;
                } else if (answered && status == 304) {
                    outcome.kind = DownloadOutcome::Kind::NotModified;
                } else if (Succeeded(status) && file && received_ > 0 &&
                           (!answered || (announced_ >= 0 && received_ < announced_))) {
                    // Cut on the way: kept aside, for the feed to judge.
                    outcome.complete = false;
                    outcome.problem = {
                        false,
                        QStringLiteral("o servidor parou de mandar o guia antes do fim") +
                            (announced_ > 0 ? QStringLiteral(" (") +
                                                  feed_texts::Number(std::size_t(received_)) +
                                                  QStringLiteral(" de ") +
                                                  feed_texts::Number(std::size_t(announced_)) +
                                                  QStringLiteral(" bytes)")
                                            : QString())};
                    Save(*file, outcome);
                } else if (answered && Succeeded(status) && file) {
                    Save(*file, outcome);
                } else if (answered && Succeeded(status)) {
                    fail({false, QStringLiteral("o servidor não mandou nada")});
                } else {
                    // Everything else is named by what the reply tells: its status, its error and
                    // any certificate errors kept.
                    fail(ProblemOf(*finished, sslErrors_));
                }
                break;
        }
        Deliver(std::move(outcome));
    }

    void Save(QSaveFile& file, DownloadOutcome& outcome) {
        if (file.commit()) {
            outcome.kind = DownloadOutcome::Kind::Saved;
        } else {
            outcome.kind = DownloadOutcome::Kind::Failed;
            // complete is set back to true, since the cut-transfer branch may have cleared it
            // before this failure to keep the file.
            outcome.complete = true;
            outcome.problem = CannotKeep();
        }
    }

    DownloadProblem CannotKeep() const {
        return {false, QStringLiteral("não foi possível gravar a cópia na pasta ") +
                           Quoted(QFileInfo(request_.file).absolutePath())};
    }

    // The outcome goes to the owner's thread with the id it was asked under, for Delivered to
    // check.
    void Deliver(DownloadOutcome outcome) {
        GuideDownload* const owner = owner_;
        const quint64 id = id_;
        QMetaObject::invokeMethod(
            owner_, [owner, id, outcome = std::move(outcome)] { owner->Delivered(id, outcome); },
            Qt::QueuedConnection);
    }

    // Only posted to: it lives as long as this thread runs.
    GuideDownload* owner_;
    QNetworkAccessManager* network_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<QSaveFile> file_;
    QTimer* deadline_;
    QElapsedTimer clock_;
    std::chrono::milliseconds limit_{0};
    DownloadRequest request_;
    quint64 id_ = 0;
    qint64 received_ = 0;
    // -1 while no length is known.
    qint64 announced_ = -1;
    // The last whole percentage posted; -1 before the first.
    qint64 hundredths_ = -1;
    Stop stopped_ = Stop::None;
    bool finishing_ = false;
    QList<QSslError> sslErrors_;
    QByteArray firstBytes_;
};

// ---- On the owner's thread ----

GuideDownload::GuideDownload(QObject* parent)
    : QObject(parent), thread_(new QThread), transfer_(new Transfer(this)) {
    thread_->setObjectName(QStringLiteral("guide download"));
    // After the move, Begin, Abandon and every timer and reply of the Transfer run on the download
    // thread.
    transfer_->moveToThread(thread_);
    // The Transfer is deleted when the thread ends, after its loop has stopped.
    connect(thread_, &QThread::finished, transfer_, &QObject::deleteLater);
    thread_->start();
}

GuideDownload::~GuideDownload() {
    Stop();
    thread_->quit();
    thread_->wait();
    delete thread_;
}

void GuideDownload::Start(const DownloadRequest& request) {
    // A new id makes stale anything still posted for an earlier request.
    const quint64 id = ++id_;
    running_ = true;
    received_ = 0;
    total_ = -1;
    Transfer* const transfer = transfer_;
    QMetaObject::invokeMethod(
        transfer_, [transfer, id, request] { transfer->Begin(id, request); }, Qt::QueuedConnection);
}

void GuideDownload::Stop() {
    if (!running_) {
        return;
    }
    // Raising the id drops what the abandoned transfer may still post before Abandon reaches it.
    ++id_;
    running_ = false;
    Transfer* const transfer = transfer_;
    QMetaObject::invokeMethod(
        transfer_, [transfer] { transfer->Abandon(); }, Qt::QueuedConnection);
}

void GuideDownload::Delivered(quint64 id, const DownloadOutcome& outcome) {
    // An outcome for an older request, or one that comes after Stop, is ignored.
    if (id != id_ || !running_) {
        return;
    }
    running_ = false;
    emit Finished(outcome);
}

void GuideDownload::ProgressedTo(quint64 id, qint64 received, qint64 total) {
    if (id != id_ || !running_) {
        return;
    }
    received_ = received;
    total_ = total;
    emit Progressed();
}

// ---- Checking an address ----

GuideAddressCheck::GuideAddressCheck(QObject* parent)
    : QObject(parent), download_(new GuideDownload(this)) {
    connect(download_, &GuideDownload::Finished, this, [this](const DownloadOutcome& outcome) {
        if (outcome.kind == DownloadOutcome::Kind::FirstBytes) {
            emit Finished(FirstBytesProblem(outcome.firstBytes, outcome.contentType));
        } else if (outcome.kind == DownloadOutcome::Kind::Failed) {
            emit Finished(outcome.problem.reason);
        } else {
            // Any other kind holds neither bytes nor a reason, so the server is said to have sent
            // nothing.
            emit Finished(QStringLiteral("o servidor não mandou nada"));
        }
    });
}

void GuideAddressCheck::Start(const QUrl& address) {
    DownloadRequest request;
    request.address = address;
    // Only the first 16 KiB are asked for, which is enough to find the first element.
    request.firstBytes = 16 * 1024;
    request.timeBase = timeLimit_;
    // A zero per-MiB time keeps the check's limit fixed whatever the announced size.
    request.timePerMiB = std::chrono::milliseconds(0);
    // The silence limit is never longer than the whole check.
    request.silenceLimit = std::min(request.silenceLimit, timeLimit_);
    download_->Start(request);
}

void GuideAddressCheck::Cancel() {
    download_->Stop();
}

QString GuideAddressCheck::FirstBytesProblem(const QByteArray& firstBytes,
                                             const QByteArray& contentType) {
    // A compressed guide: what it holds is told when it is read.
    if (firstBytes.startsWith("\x1f\x8b")) {
        return {};
    }
    const QString webPage = QStringLiteral("o endereço mostra uma página da web, não um guia");
    QByteArray head = firstBytes;
    if (head.startsWith("\xef\xbb\xbf")) {
        head.remove(0, 3);
    }
    // Lowercasing makes "<TV" and "<!DOCTYPE HTML" match the same as their lowercase forms.
    head = head.trimmed().toLower();
    // The first element after the declaration, comments and doctype.
    qsizetype at = 0;
    while (at < head.size()) {
        at = head.indexOf('<', at);
        if (at < 0) {
            break;
        }
        // A comment is skipped to its end; one left open skips the rest of the head.
        if (head.mid(at, 4) == "<!--") {
            const qsizetype end = head.indexOf("-->", at + 4);
            at = end < 0 ? head.size() : end + 3;
            continue;
        }
        // This is checked before the generic "<!" case, so an HTML doctype is not skipped over
        // like any other declaration.
        if (head.mid(at, 14) == "<!doctype html") {
            return webPage;
        }
        if (head.mid(at, 2) == "<?" || head.mid(at, 2) == "<!") {
            const qsizetype end = head.indexOf('>', at);
            at = end < 0 ? head.size() : end + 1;
            continue;
        }
        // "tv" must end the name: "<tv>", "<tv " and a head ending in "<tv" pass, while "<tvshow"
        // does not.
        const QByteArray name = head.mid(at + 1, 5);
        if (name.startsWith("tv") &&
            (name.size() == 2 || !std::isalnum(static_cast<unsigned char>(name[2])))) {
            return {};
        }
        if (name.startsWith("html")) {
            return webPage;
        }
        // Any other first element ends the search, and the content type decides.
        break;
    }
    // The head alone did not tell, so an HTML content type is taken as a web page; anything else
    // is called not a guide.
    if (contentType.toLower().startsWith("text/html")) {
        return webPage;
    }
    return QStringLiteral("o que o endereço mostra não é um guia XMLTV");
}

}  // namespace rolmena
