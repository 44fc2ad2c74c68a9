#include "guide_feed/guide_feed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslError>
#include <QTimeZone>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "build_info.h"
#include "core/date_time.h"
#include "platform/clock.h"

namespace rolmena {

namespace {

// A downloaded copy serves this long before the server is asked again.
constexpr std::chrono::seconds kCopyLifetime = std::chrono::hours(12);
// A server that stops sending for this long is given up on.
constexpr int kTransferTimeoutMs = 30000;
constexpr int kMaxRedirects = 5;
constexpr qint64 kDefaultDownloadLimit = qint64{2} << 30;

QLocale Portuguese() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

// "12.345 programas", "1 programa".
QString CountOf(std::size_t count, const char* one, const char* many) {
    return Portuguese().toString(static_cast<qulonglong>(count)) + QLatin1Char(' ') +
           QString::fromUtf8(count == 1 ? one : many);
}

// "13/12/2026 às 20:00", on the wall clock of the zone.
QString WhenText(std::chrono::sys_seconds instant, const ZoneRules& zone) {
    const DateTime wall = FromLocalMinute(ToWallClock(instant, zone));
    return QString::asprintf("%02u/%02u/%04d", static_cast<unsigned>(wall.date.day()),
                             static_cast<unsigned>(wall.date.month()),
                             static_cast<int>(wall.date.year())) +
           QStringLiteral(" às ") + QString::asprintf("%02d:%02d", wall.hour, wall.minute);
}

// "há 14 horas", "há 3 dias".
QString AgeText(std::chrono::seconds age) {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
    if (minutes < 1) {
        return QStringLiteral("há menos de um minuto");
    }
    if (minutes < 60) {
        return QStringLiteral("há ") +
               CountOf(static_cast<std::size_t>(minutes), "minuto", "minutos");
    }
    const auto hours = minutes / 60;
    if (hours < 48) {
        return QStringLiteral("há ") + CountOf(static_cast<std::size_t>(hours), "hora", "horas");
    }
    return QStringLiteral("há ") + CountOf(static_cast<std::size_t>(hours / 24), "dia", "dias");
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// What tells one version of a file from the next: a file renamed over it is
// another inode, one rewritten in place has another size or time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    return {true, status.st_dev, status.st_ino, status.st_size,
            std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec};
}

// What the server says of the copy, kept beside it.
struct CopyFacts {
    QByteArray etag;
    QByteArray lastModified;
    std::optional<std::chrono::sys_seconds> fetched;
};

// Why a download failed: whether the server could not be reached at all, and
// the reason in Portuguese.
struct DownloadProblem {
    bool noConnection = false;
    QString reason;
};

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

QString HttpProblem(int status) {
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
    if (status >= 500) {
        return QStringLiteral("o servidor teve um erro") + code;
    }
    if (status >= 300 && status < 400) {
        return QStringLiteral("o servidor mandou para outro endereço, que não foi seguido") + code;
    }
    return QStringLiteral("o servidor recusou o pedido") + code;
}

DownloadProblem ProblemOf(const QNetworkReply& reply, const QList<QSslError>& sslErrors) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            return {true, QStringLiteral("o servidor recusou a ligação")};
        case QNetworkReply::RemoteHostClosedError:
            return {true, QStringLiteral("o servidor fechou a ligação antes do fim")};
        case QNetworkReply::HostNotFoundError:
            return {true, QStringLiteral("o servidor ") + Quoted(reply.url().host()) +
                              QStringLiteral(" não foi encontrado")};
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            return {true, QStringLiteral("o servidor não respondeu a tempo")};
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return {true, QStringLiteral("não há ligação à rede")};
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
                        QStringLiteral("a ligação segura (TLS) com o servidor não pôde ser feita")};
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
    if (status != 0) {
        return {false, HttpProblem(status)};
    }
    return {false, QStringLiteral("a transferência falhou (erro ") +
                       QString::number(static_cast<int>(reply.error())) +
                       QStringLiteral(" da rede)")};
}

}  // namespace

struct GuideFeed::Private {
    Private(GuideFeed* feed, const Clock& clock, std::filesystem::path cacheFolder);

    // One reading of a file, on a thread of its own.
    struct Reading {
        std::thread thread;
        std::atomic<bool> stop{false};
        quint64 id = 0;
        QString file;
        // The first guide of the origin, read where the window sees it grow;
        // otherwise read aside and put in place at the end.
        bool inPlace = false;
        double progress = 0;
    };
    // What a reading found, handed to the feed's thread at its end.
    struct ReadResult {
        quint64 id = 0;
        guide::ReadStatus status = guide::ReadStatus::Clean;
        std::vector<std::string> problems;
        std::string failure;
        std::size_t programmes = 0;
        bool replaced = false;
    };

    GuideFeed* q;
    const Clock& clock;
    std::filesystem::path cacheFolder;

    // The guide shown, and its index: changed only under the feed's lock for
    // writing, by the reading thread or, while none runs, by the feed's.
    std::unique_ptr<guide::Guide> guide;
    std::unique_ptr<guide::GuideIndex> index;
    std::uint64_t generation = 0;
    const guide::Guide* shownGuide = nullptr;
    const guide::GuideIndex* shownIndex = nullptr;

    std::chrono::milliseconds settleTime{1000};
    std::size_t partSize = guide::GuideReader::kDefaultPart;
    qint64 downloadLimit = kDefaultDownloadLimit;
    std::function<void()> afterPart;

    std::optional<GuideOrigin> origin;
    // A guide of this origin was read to its end and is shown.
    bool haveGuide = false;
    std::unique_ptr<Reading> reading;
    quint64 lastReadingId = 0;
    // The file to read once the reading under way ends.
    std::optional<QString> nextRead;

    // The last reading's outcome, for Status and Problems.
    QString readText;
    QStringList problems;

    // A file.
    QFileSystemWatcher* watcher = nullptr;
    QTimer* settle = nullptr;
    QTimer* refresh = nullptr;
    FileStamp readStamp;
    ino_t watchedInode = 0;
    dev_t watchedDevice = 0;
    bool fileMissing = false;

    // An address.
    QNetworkAccessManager* network = nullptr;
    QNetworkReply* reply = nullptr;
    std::unique_ptr<QSaveFile> download;
    QList<QSslError> sslErrors;
    qint64 received = 0;
    qint64 total = -1;
    qint64 shownHundredths = -1;
    bool tooLarge = false;
    bool cannotWrite = false;
    CopyFacts copy;
    // What the download read now brings, kept once its guide proves readable.
    std::optional<CopyFacts> downloaded;
    std::optional<DownloadProblem> downloadProblem;

    void Start(const GuideOrigin& newOrigin);
    void StopReading();
    void StopDownload();
    void DropGuide();

    void StartReading(const QString& file);
    void PartDone(quint64 id, double progress, bool inPlace);
    void ReadingDone(const ReadResult& result);
    static void Read(Private* d, Reading* reading, std::function<void()> afterPart,
                     std::size_t partSize);

    void Watch();
    void FileMayHaveChanged();

    QString CopyName() const;
    QString CopyPath() const { return PathText(cacheFolder / CopyName().toStdString()); }
    QString NewCopyPath() const { return CopyPath() + QStringLiteral(".new"); }
    QString FactsPath() const {
        return PathText(cacheFolder / (CopyName() + ".json").toStdString());
    }
    void LoadFacts();
    void SaveFacts() const;
    bool CopyIsFresh() const;
    bool HasCopy() const { return QFile::exists(CopyPath()); }
    void StartDownload();
    void DownloadFinished();
    void FailDownload(DownloadProblem problem);
    // The reader's texts name the copy by its path in the cache folder; the
    // user knows it by its address.
    QString AsShown(const std::string& text) const;

    QString ShownCopyText() const;
    QString CannotKeepText() const {
        return QStringLiteral("não foi possível gravar a cópia na pasta ") +
               Quoted(PathText(cacheFolder));
    }
    void TakeBytes(bool atEnd);
    QString DownloadFailureText() const;
};

GuideFeed::Private::Private(GuideFeed* feed, const Clock& clock, std::filesystem::path cacheFolder)
    : q(feed),
      clock(clock),
      cacheFolder(std::move(cacheFolder)),
      guide(std::make_unique<guide::Guide>()),
      index(std::make_unique<guide::GuideIndex>(clock.Zone())),
      shownGuide(guide.get()),
      shownIndex(index.get()) {}

void GuideFeed::Private::StopReading() {
    if (!reading) {
        return;
    }
    // The reading stops between two parts; what it had read is dropped or
    // kept by the caller.
    reading->stop = true;
    reading->thread.join();
    reading.reset();
}

void GuideFeed::Private::StopDownload() {
    if (reply != nullptr) {
        reply->disconnect(q);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    download.reset();
}

void GuideFeed::Private::DropGuide() {
    auto emptyGuide = std::make_unique<guide::Guide>();
    auto emptyIndex = std::make_unique<guide::GuideIndex>(clock.Zone());
    QWriteLocker lock(&q->lock_);
    std::swap(guide, emptyGuide);
    std::swap(index, emptyIndex);
    shownGuide = guide.get();
    shownIndex = index.get();
    ++generation;
    haveGuide = false;
}

void GuideFeed::Private::Start(const GuideOrigin& newOrigin) {
    StopReading();
    StopDownload();
    settle->stop();
    if (!watcher->files().isEmpty()) {
        watcher->removePaths(watcher->files());
    }
    if (!watcher->directories().isEmpty()) {
        watcher->removePaths(watcher->directories());
    }
    DropGuide();
    origin = newOrigin;
    nextRead.reset();
    readText.clear();
    problems.clear();
    readStamp = {};
    fileMissing = false;
    copy = {};
    downloaded.reset();
    downloadProblem.reset();
    emit q->GuideReplaced();

    if (origin->kind == GuideOrigin::Kind::File) {
        Watch();
        StartReading(origin->file);
    } else {
        LoadFacts();
        // The copy serves while the server is asked, if it must be.
        if (HasCopy()) {
            StartReading(CopyPath());
        }
        if (!CopyIsFresh()) {
            StartDownload();
        }
    }
    emit q->StateChanged();
}

// ---- Reading ----

void GuideFeed::Private::StartReading(const QString& file) {
    if (reading) {
        nextRead = file;
        return;
    }
    nextRead.reset();
    if (origin->kind == GuideOrigin::Kind::File) {
        readStamp = StampOf(file);
        fileMissing = !readStamp.exists;
        if (fileMissing) {
            // Read once it appears: the folder is watched.
            return;
        }
    }
    reading = std::make_unique<Reading>();
    reading->id = ++lastReadingId;
    reading->file = file;
    reading->inPlace = !haveGuide;
    reading->thread = std::thread(&Private::Read, this, reading.get(), afterPart, partSize);
}

// On the reading thread.
void GuideFeed::Private::Read(Private* d, Reading* reading, std::function<void()> afterPart,
                              std::size_t partSize) {
    guide::GuideReader reader(QFile::encodeName(reading->file).toStdString());
    auto aside = std::make_unique<guide::GuideIndex>(d->clock.Zone());
    const bool inPlace = reading->inPlace;
    if (inPlace) {
        QWriteLocker lock(&d->q->lock_);
        d->index = std::move(aside);
        d->shownGuide = &reader.CurrentGuide();
        d->shownIndex = d->index.get();
    }
    guide::GuideIndex& index = inPlace ? *d->index : *aside;
    const quint64 id = reading->id;
    for (bool more = true; more && !reading->stop;) {
        {
            // Only the first guide of an origin is seen while it grows.
            QWriteLocker lock(inPlace ? &d->q->lock_ : nullptr);
            more = reader.ReadSome(partSize);
            index.Update(reader.CurrentGuide());
        }
        const double progress = reader.Progress();
        QMetaObject::invokeMethod(
            d->q, [d, id, progress, inPlace] { d->PartDone(id, progress, inPlace); },
            Qt::QueuedConnection);
        if (more && afterPart) {
            afterPart();
        }
    }

    const guide::GuideReport report = reader.Report();
    ReadResult result;
    result.id = id;
    result.status = report.status;
    result.problems = report.ProblemLines(QFile::encodeName(reading->file).toStdString());
    result.failure = report.failure.value_or(std::string());
    result.programmes = reader.CurrentGuide().ProgrammeCount();
    if (inPlace) {
        auto settled = std::make_unique<guide::Guide>();
        QWriteLocker lock(&d->q->lock_);
        *settled = reader.TakeGuide();
        std::swap(d->guide, settled);
        d->shownGuide = d->guide.get();
    } else if (!reading->stop && report.status != guide::ReadStatus::Unreadable) {
        auto fresh = std::make_unique<guide::Guide>(reader.TakeGuide());
        {
            QWriteLocker lock(&d->q->lock_);
            std::swap(d->guide, fresh);
            std::swap(d->index, aside);
            d->shownGuide = d->guide.get();
            d->shownIndex = d->index.get();
            ++d->generation;
        }
        result.replaced = true;
        // The guide before goes here, off the window's thread.
    }
    QMetaObject::invokeMethod(
        d->q, [d, result] { d->ReadingDone(result); }, Qt::QueuedConnection);
}

void GuideFeed::Private::PartDone(quint64 id, double progress, bool inPlace) {
    if (!reading || reading->id != id) {
        return;
    }
    reading->progress = progress;
    if (inPlace) {
        emit q->PartRead();
    }
    emit q->StateChanged();
}

void GuideFeed::Private::ReadingDone(const ReadResult& result) {
    if (!reading || reading->id != result.id) {
        return;
    }
    reading->thread.join();
    const bool inPlace = reading->inPlace;
    const QString file = reading->file;
    reading.reset();

    const bool readable = result.status != guide::ReadStatus::Unreadable;
    const bool fromDownload =
        origin->kind == GuideOrigin::Kind::Address && downloaded && file == NewCopyPath();
    if (fromDownload) {
        if (readable) {
            // The download proved a guide: it becomes the copy.
            std::error_code error;
            std::filesystem::rename(QFile::encodeName(file).toStdString(),
                                    QFile::encodeName(CopyPath()).toStdString(), error);
            if (error) {
                downloadProblem = DownloadProblem{false, CannotKeepText()};
            } else {
                copy = *downloaded;
                SaveFacts();
                downloadProblem.reset();
            }
        } else {
            // What came was no guide (a login page, a half-written file): the
            // copy before stays.
            QFile::remove(file);
            downloadProblem = DownloadProblem{
                false, QStringLiteral("o que o servidor mandou não é um guia que se possa ler (") +
                           AsShown(result.failure) + QLatin1Char(')')};
        }
        downloaded.reset();
    }

    problems.clear();
    for (const std::string& line : result.problems) {
        problems.append(AsShown(line));
    }
    if (inPlace) {
        haveGuide = readable;
    } else if (result.replaced) {
        emit q->GuideReplaced();
    }
    if (readable) {
        readText =
            QStringLiteral("Guia lido: ") + CountOf(result.programmes, "programa", "programas") +
            (problems.isEmpty()
                 ? QStringLiteral(".")
                 : QStringLiteral("; ") +
                       CountOf(static_cast<std::size_t>(problems.size()), "problema", "problemas") +
                       QStringLiteral(" no arquivo."));
    } else if (!fromDownload) {
        readText = (inPlace ? QStringLiteral("O guia não pôde ser lido: ")
                            : QStringLiteral("A nova versão do guia não pôde ser lida: ")) +
                   AsShown(result.failure) +
                   (inPlace ? QString() : QStringLiteral(" O guia lido antes continua em uso."));
    }

    if (nextRead) {
        StartReading(*nextRead);
    }
    emit q->StateChanged();
}

// ---- A file ----

void GuideFeed::Private::Watch() {
    const QString folder = QFileInfo(origin->file).absolutePath();
    // Grabbers often write a new file and rename it over the old one, which
    // only the folder sees.
    if (QFileInfo(folder).isDir()) {
        watcher->addPath(folder);
    }
    if (const FileStamp stamp = StampOf(origin->file); stamp.exists) {
        watcher->addPath(origin->file);
        watchedInode = stamp.inode;
        watchedDevice = stamp.device;
    }
}

void GuideFeed::Private::FileMayHaveChanged() {
    if (!origin || origin->kind != GuideOrigin::Kind::File) {
        return;
    }
    const FileStamp stamp = StampOf(origin->file);
    // A file renamed over the watched one is another file to watch: the
    // watch stays with the old one while anything holds it open.
    if (stamp.exists && (!watcher->files().contains(origin->file) || stamp.inode != watchedInode ||
                         stamp.device != watchedDevice)) {
        if (watcher->files().contains(origin->file)) {
            watcher->removePath(origin->file);
        }
        watcher->addPath(origin->file);
        watchedInode = stamp.inode;
        watchedDevice = stamp.device;
    }
    // A file gone leaves the guide read from it; one that comes back is read.
    if (!stamp.exists || (stamp == readStamp && !fileMissing)) {
        return;
    }
    StartReading(origin->file);
    emit q->StateChanged();
}

// ---- An address ----

QString GuideFeed::Private::CopyName() const {
    // Named after the address (without its password), and nothing of the
    // address's own text: a file name no server can choose.
    const QByteArray hash = QCryptographicHash::hash(
        origin->address.toString(QUrl::RemovePassword | QUrl::FullyEncoded).toUtf8(),
        QCryptographicHash::Sha256);
    return QStringLiteral("guia-") + QString::fromLatin1(hash.toHex().left(16)) +
           QStringLiteral(".xml");
}

void GuideFeed::Private::LoadFacts() {
    copy = {};
    QFile file(FactsPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QJsonObject facts = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    if (facts.value(QStringLiteral("address")).toString() !=
        origin->address.toString(QUrl::RemovePassword)) {
        return;
    }
    copy.etag = facts.value(QStringLiteral("etag")).toString().toLatin1();
    copy.lastModified = facts.value(QStringLiteral("lastModified")).toString().toLatin1();
    if (const QJsonValue fetched = facts.value(QStringLiteral("fetched")); fetched.isDouble()) {
        copy.fetched = std::chrono::sys_seconds(
            std::chrono::seconds(static_cast<std::int64_t>(fetched.toDouble())));
    }
}

void GuideFeed::Private::SaveFacts() const {
    QJsonObject facts;
    facts.insert(QStringLiteral("address"), origin->address.toString(QUrl::RemovePassword));
    facts.insert(QStringLiteral("etag"), QString::fromLatin1(copy.etag));
    facts.insert(QStringLiteral("lastModified"), QString::fromLatin1(copy.lastModified));
    if (copy.fetched) {
        facts.insert(QStringLiteral("fetched"),
                     static_cast<double>(copy.fetched->time_since_epoch().count()));
    }
    QSaveFile file(FactsPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(facts).toJson());
        file.commit();
    }
}

bool GuideFeed::Private::CopyIsFresh() const {
    if (!copy.fetched || !HasCopy()) {
        return false;
    }
    // A copy from the future (the clock went back) is not trusted as fresh.
    const std::chrono::seconds age = clock.NowUtc() - *copy.fetched;
    return age >= std::chrono::seconds(0) && age < kCopyLifetime;
}

void GuideFeed::Private::StartDownload() {
    std::error_code error;
    std::filesystem::create_directories(cacheFolder, error);
    download = std::make_unique<QSaveFile>(NewCopyPath());
    if (!download->open(QIODevice::WriteOnly)) {
        download.reset();
        FailDownload({false, CannotKeepText()});
        return;
    }
    QNetworkRequest request(origin->address);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray("Rolmena/") + build_info::kVersion);
    // Redirects go to https or stay on http, never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Only what changed since the copy.
    if (HasCopy()) {
        if (!copy.etag.isEmpty()) {
            request.setRawHeader("If-None-Match", copy.etag);
        }
        if (!copy.lastModified.isEmpty()) {
            request.setRawHeader("If-Modified-Since", copy.lastModified);
        }
    }
    sslErrors.clear();
    received = 0;
    total = -1;
    shownHundredths = -1;
    tooLarge = false;
    cannotWrite = false;
    reply = network->get(request);
    // Certificates are checked, and a failure is never ignored: the errors
    // are only kept to name them.
    QObject::connect(reply, &QNetworkReply::sslErrors, q,
                     [this](const QList<QSslError>& errors) { sslErrors = errors; });
    QObject::connect(reply, &QNetworkReply::readyRead, q, [this] { TakeBytes(false); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, q,
                     [this](qint64 bytes, qint64 bytesTotal) {
                         total = bytesTotal;
                         // The bar moves by whole hundredths.
                         const qint64 hundredths = bytesTotal > 0 ? bytes * 100 / bytesTotal : -1;
                         if (hundredths != shownHundredths) {
                             shownHundredths = hundredths;
                             emit q->StateChanged();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::finished, q, [this] { DownloadFinished(); });
}

// The bytes that came, into the file that will be the copy; those of a
// refusal or of "not modified" are not kept.
void GuideFeed::Private::TakeBytes(bool atEnd) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    if (status / 100 != 2 || tooLarge || cannotWrite || bytes.isEmpty()) {
        return;
    }
    received += bytes.size();
    if (received > downloadLimit) {
        tooLarge = true;
    } else if (download->write(bytes) != bytes.size()) {
        cannotWrite = true;
    }
    if ((tooLarge || cannotWrite) && !atEnd) {
        reply->abort();
    }
}

void GuideFeed::Private::DownloadFinished() {
    QNetworkReply* const finished = reply;
    if (finished == nullptr) {
        return;
    }
    if (finished->error() == QNetworkReply::NoError) {
        TakeBytes(true);
    }
    reply = nullptr;
    finished->deleteLater();
    std::unique_ptr<QSaveFile> file = std::move(download);
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto now = clock.NowUtc();

    if (tooLarge) {
        FailDownload({false, QStringLiteral("o guia passa de ") +
                                 Portuguese().formattedDataSize(downloadLimit, 0) +
                                 QStringLiteral(", o máximo que o programa baixa")});
    } else if (cannotWrite) {
        FailDownload({false, CannotKeepText()});
    } else if (finished->error() == QNetworkReply::NoError && status == 304 && HasCopy()) {
        // Nothing changed: the copy is fresh again.
        copy.fetched = now;
        SaveFacts();
        downloadProblem.reset();
        if (!haveGuide && !reading) {
            StartReading(CopyPath());
        }
    } else if (finished->error() == QNetworkReply::NoError && status / 100 == 2) {
        if (!file->commit()) {
            FailDownload({false, CannotKeepText()});
        } else {
            downloaded =
                CopyFacts{finished->rawHeader("ETag"), finished->rawHeader("Last-Modified"), now};
            downloadProblem.reset();
            StartReading(NewCopyPath());
        }
    } else if (finished->error() == QNetworkReply::NoError && status == 304) {
        FailDownload({false, QStringLiteral("o servidor diz que nada mudou, mas não há cópia")});
    } else {
        FailDownload(ProblemOf(*finished, sslErrors));
    }
    emit q->StateChanged();
}

void GuideFeed::Private::FailDownload(DownloadProblem problem) {
    downloadProblem = std::move(problem);
    emit q->StateChanged();
}

QString GuideFeed::Private::AsShown(const std::string& text) const {
    QString shown = QString::fromStdString(text);
    if (origin && origin->kind == GuideOrigin::Kind::Address) {
        const QString address = Quoted(origin->Describe());
        shown.replace(Quoted(NewCopyPath()), address);
        shown.replace(Quoted(CopyPath()), address);
    }
    return shown;
}

// "a cópia de 13/12/2026 às 20:00 (há 14 horas)"
QString GuideFeed::Private::ShownCopyText() const {
    QString text = QStringLiteral("a cópia");
    if (copy.fetched) {
        text += QStringLiteral(" de ") + WhenText(*copy.fetched, clock.Zone()) +
                QStringLiteral(" (") +
                AgeText(std::max(std::chrono::seconds(0), clock.NowUtc() - *copy.fetched)) +
                QLatin1Char(')');
    }
    return text;
}

QString GuideFeed::Private::DownloadFailureText() const {
    const bool copyShown = haveGuide || (reading && reading->inPlace);
    if (copyShown && downloadProblem->noConnection) {
        return QStringLiteral("Sem ligação ao servidor do guia: a mostrar ") + ShownCopyText() +
               QLatin1Char('.');
    }
    QString text = QStringLiteral("O guia não pôde ser baixado de ") + origin->Describe() +
                   QStringLiteral(": ") + downloadProblem->reason + QLatin1Char('.');
    if (copyShown) {
        text += QStringLiteral(" A mostrar ") + ShownCopyText() + QLatin1Char('.');
    }
    return text;
}

// ---- The feed ----

GuideFeed::GuideFeed(const Clock& clock, std::filesystem::path cacheFolder, QObject* parent)
    : QObject(parent),
      d_(std::make_unique<Private>(this, clock, std::move(cacheFolder))),
      lock_(QReadWriteLock::Recursive) {
    d_->watcher = new QFileSystemWatcher(this);
    d_->settle = new QTimer(this);
    d_->settle->setSingleShot(true);
    d_->settle->setInterval(d_->settleTime);
    d_->network = new QNetworkAccessManager(this);
    const auto changed = [this] { d_->settle->start(); };
    connect(d_->watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(d_->watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(d_->settle, &QTimer::timeout, this, [this] { d_->FileMayHaveChanged(); });
    d_->refresh = new QTimer(this);
    d_->refresh->setInterval(std::chrono::minutes(30));
    connect(d_->refresh, &QTimer::timeout, this, &GuideFeed::Refresh);
    d_->refresh->start();
}

GuideFeed::~GuideFeed() {
    d_->StopReading();
    d_->StopDownload();
}

void GuideFeed::Follow(const GuideOrigin& origin) {
    d_->Start(origin);
}

std::optional<GuideOrigin> GuideFeed::Origin() const {
    return d_->origin;
}

void GuideFeed::Refresh() {
    if (!d_->origin || d_->origin->kind != GuideOrigin::Kind::Address || d_->reply != nullptr ||
        d_->downloaded || d_->CopyIsFresh()) {
        return;
    }
    d_->StartDownload();
    emit StateChanged();
}

GuideFeed::View::View(const GuideFeed& feed)
    : lock_(&feed.lock_),
      guide_(*feed.d_->shownGuide),
      index_(*feed.d_->shownIndex),
      generation_(feed.d_->generation) {}

std::uint64_t GuideFeed::Generation() const {
    QReadLocker lock(&lock_);
    return d_->generation;
}

GuideFeed::Phase GuideFeed::CurrentPhase() const {
    if (!d_->origin) {
        return Phase::NoOrigin;
    }
    if (d_->reading) {
        return Phase::Reading;
    }
    if (d_->reply != nullptr) {
        return Phase::Downloading;
    }
    return d_->haveGuide ? Phase::Ready : Phase::Failed;
}

double GuideFeed::Progress() const {
    if (d_->reading) {
        return d_->reading->progress;
    }
    if (d_->reply != nullptr) {
        return d_->total > 0 ? std::min(1.0, static_cast<double>(d_->received) /
                                                 static_cast<double>(d_->total))
                             : 0.0;
    }
    return d_->haveGuide ? 1.0 : 0.0;
}

QString GuideFeed::Status() const {
    if (!d_->origin) {
        return QStringLiteral("Nenhuma origem foi escolhida para o guia.");
    }
    if (d_->downloadProblem) {
        return d_->DownloadFailureText();
    }
    if (d_->reading) {
        return d_->reading->inPlace ? QStringLiteral("Lendo o guia...")
                                    : QStringLiteral("Lendo a nova versão do guia...");
    }
    if (d_->reply != nullptr) {
        return QStringLiteral("Baixando o guia de ") + d_->origin->Describe() +
               QStringLiteral("...");
    }
    if (d_->fileMissing && !d_->haveGuide) {
        return QStringLiteral("O arquivo do guia ") + Quoted(d_->origin->file) +
               QStringLiteral(" não existe; ele será lido assim que aparecer.");
    }
    return d_->readText;
}

QStringList GuideFeed::Problems() const {
    return d_->problems;
}

std::optional<QDateTime> GuideFeed::CopyTime() const {
    if (!d_->origin || d_->origin->kind != GuideOrigin::Kind::Address || !d_->copy.fetched) {
        return std::nullopt;
    }
    return QDateTime::fromSecsSinceEpoch(d_->copy.fetched->time_since_epoch().count(),
                                         QTimeZone::utc());
}

void GuideFeed::SetRefreshInterval(std::chrono::milliseconds interval) {
    d_->refresh->start(interval);
}

void GuideFeed::SetSettleTime(std::chrono::milliseconds time) {
    d_->settleTime = time;
    d_->settle->setInterval(time);
}

void GuideFeed::SetPartSize(std::size_t bytes) {
    d_->partSize = bytes;
}

void GuideFeed::SetDownloadLimit(qint64 bytes) {
    d_->downloadLimit = bytes;
}

void GuideFeed::SetAfterPart(std::function<void()> hook) {
    d_->afterPart = std::move(hook);
}

}  // namespace rolmena
