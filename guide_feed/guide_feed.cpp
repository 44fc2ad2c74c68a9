#include "guide_feed/guide_feed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>
#include <QTimer>

#include <sys/stat.h>

#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "guide_feed/feed_texts.h"
#include "guide_feed/guide_download.h"
#include "guide_feed/guide_reading.h"
#include "guide_feed/version_rule.h"
#include "platform/clock.h"

namespace rolmena {

namespace {

using feed_texts::CountOf;
using feed_texts::Quoted;
using feed_texts::WithoutFinalStop;

// A downloaded copy serves this long before the server is asked again.
constexpr std::chrono::seconds kCopyLifetime = std::chrono::hours(12);
constexpr qint64 kDefaultDownloadLimit = qint64{2} << 30;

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

bool IsEmpty(const guide::Guide& guide) {
    return guide.ProgrammeCount() == 0 && guide.Channels().empty();
}

}  // namespace

struct GuideFeed::Private {
    Private(GuideFeed* feed, const Clock& clock, std::filesystem::path cacheFolder);
    ~Private();

    GuideFeed* q;
    const Clock& clock;
    std::filesystem::path cacheFolder;

    // The guide shown and its index: changed only on the feed's thread.
    std::unique_ptr<guide::Guide> guide;
    std::unique_ptr<guide::GuideIndex> index;
    std::uint64_t generation = 0;
    // Frees the guides taken out of use, off the feed's thread.
    std::thread disposer;

    std::chrono::milliseconds settleTime{1000};
    std::size_t partSize = guide::GuideReader::kDefaultPart;
    qint64 downloadLimit = kDefaultDownloadLimit;
    std::chrono::milliseconds timeBase = DownloadRequest().timeBase;
    std::chrono::milliseconds timePerMiB = DownloadRequest().timePerMiB;
    std::function<void()> afterPart;

    std::optional<GuideOrigin> origin;
    // A guide of this origin was read to its end and is shown.
    bool haveGuide = false;
    std::unique_ptr<GuideReading> reading;
    double progress = 0;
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
    GuideDownload* download = nullptr;
    CopyFacts copy;
    // The copy is what came of a transfer cut short, kept for want of
    // anything better.
    bool partialCopy = false;
    // A download saved beside the copy, waiting to be read or being read.
    struct Downloaded {
        CopyFacts facts;
        bool complete = true;
        DownloadProblem cut;
    };
    std::optional<Downloaded> downloaded;
    std::optional<DownloadProblem> downloadProblem;

    void Start(const GuideOrigin& newOrigin);
    void StopReading();
    void StopDownload();
    // Puts a guide in the place of the one shown, in this turn.
    void Show(std::unique_ptr<guide::Guide> newGuide, std::unique_ptr<guide::GuideIndex> newIndex);
    void ShowNothing();

    void StartReading(QString file);
    void Drain();
    void PostDrain();
    void ReadingDone(GuideReading::End end);
    QString ReadText(std::size_t programmes, qsizetype problemCount) const;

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
    bool Downloading() const { return download != nullptr && download->Running(); }
    void StartDownload();
    void DownloadFinished(const DownloadOutcome& outcome);
    // The download read proved fit: it becomes the copy. One that is not
    // whole is kept only until a whole one comes.
    void KeepDownload(bool whole);
    // The reader's texts name the copy by its path in the cache folder; the
    // user knows it by its address.
    QString AsShown(const std::string& text) const;

    QString ShownCopyText() const;
    DownloadProblem CannotKeep() const {
        return {false, QStringLiteral("não foi possível gravar a cópia na pasta ") +
                           Quoted(PathText(cacheFolder))};
    }
    QString DownloadFailureText() const;
};

GuideFeed::Private::Private(GuideFeed* feed, const Clock& clock, std::filesystem::path cacheFolder)
    : q(feed),
      clock(clock),
      cacheFolder(std::move(cacheFolder)),
      guide(std::make_unique<guide::Guide>()),
      index(std::make_unique<guide::GuideIndex>(clock.Zone())) {}

GuideFeed::Private::~Private() {
    if (disposer.joinable()) {
        disposer.join();
    }
}

void GuideFeed::Private::StopReading() {
    // The reading stops between two parts; what it had read is dropped.
    reading.reset();
    nextRead.reset();
    progress = 0;
}

void GuideFeed::Private::StopDownload() {
    if (download != nullptr) {
        download->Stop();
    }
}

void GuideFeed::Private::Show(std::unique_ptr<guide::Guide> newGuide,
                              std::unique_ptr<guide::GuideIndex> newIndex) {
    std::swap(guide, newGuide);
    std::swap(index, newIndex);
    ++generation;
    // A large guide takes a while to free: not on the window's thread.
    if (!IsEmpty(*newGuide)) {
        if (disposer.joinable()) {
            disposer.join();
        }
        disposer =
            std::thread([old = std::move(newGuide), oldIndex = std::move(newIndex)]() mutable {
                oldIndex.reset();
                old.reset();
            });
    }
    emit q->GuideReplaced();
}

void GuideFeed::Private::ShowNothing() {
    Show(std::make_unique<guide::Guide>(), std::make_unique<guide::GuideIndex>(clock.Zone()));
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
    origin = newOrigin;
    haveGuide = false;
    readText.clear();
    problems.clear();
    readStamp = {};
    fileMissing = false;
    copy = {};
    partialCopy = false;
    downloaded.reset();
    downloadProblem.reset();
    ShowNothing();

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

void GuideFeed::Private::StartReading(QString file) {
    if (reading) {
        nextRead = std::move(file);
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
    // Until a guide of the origin is read whole, the one shown grows as it
    // is read; after that, a new version is read aside and judged.
    const GuideReading::Mode mode =
        haveGuide ? GuideReading::Mode::Whole : GuideReading::Mode::Growing;
    if (mode == GuideReading::Mode::Growing && !IsEmpty(*guide)) {
        ShowNothing();
    }
    progress = 0;
    GuideReading::Settings settings;
    settings.partSize = partSize;
    settings.zone = &clock.Zone();
    settings.afterPart = afterPart;
    GuideFeed* const feed = q;
    reading = std::make_unique<GuideReading>(std::move(file), mode, std::move(settings), [feed] {
        QMetaObject::invokeMethod(
            feed, [feed] { feed->d_->Drain(); }, Qt::QueuedConnection);
    });
}

void GuideFeed::Private::PostDrain() {
    GuideFeed* const feed = q;
    QMetaObject::invokeMethod(
        feed, [feed] { feed->d_->Drain(); }, Qt::QueuedConnection);
}

// One thing handed over per turn of the event loop, so that the window
// answers between two parts.
void GuideFeed::Private::Drain() {
    if (!reading) {
        return;
    }
    std::optional<GuideReading::Handed> handed = reading->Take();
    if (!handed) {
        return;
    }
    if (reading->Waiting()) {
        PostDrain();
    }
    progress = handed->progress;
    const GuideReading* const current = reading.get();
    if (handed->part) {
        AddPart(*handed->part, *guide);
        index->Update(*guide);
        emit q->PartRead();
        if (reading.get() != current) {
            return;
        }
    }
    if (handed->end) {
        ReadingDone(std::move(*handed->end));
        return;
    }
    emit q->StateChanged();
}

QString GuideFeed::Private::ReadText(std::size_t programmes, qsizetype problemCount) const {
    return QStringLiteral("Guia lido: ") + CountOf(programmes, "programa", "programas") +
           (problemCount == 0
                ? QStringLiteral(".")
                : QStringLiteral("; ") +
                      CountOf(static_cast<std::size_t>(problemCount), "problema", "problemas") +
                      QStringLiteral(" no arquivo."));
}

void GuideFeed::Private::ReadingDone(GuideReading::End end) {
    const QString file = reading->File();
    const bool growing = reading->ReadMode() == GuideReading::Mode::Growing;
    // The thread has handed over its last: it is ending.
    reading.reset();
    progress = 0;

    const bool fromDownload =
        origin->kind == GuideOrigin::Kind::Address && downloaded && file == NewCopyPath();
    const bool readable = end.report.status != guide::ReadStatus::Unreadable;
    QStringList lines;
    for (const std::string& line : end.problemLines) {
        lines.append(AsShown(line));
    }
    // Where the foot's status tells what stopped the reading, the problems
    // do not tell it again.
    const QString failure = end.report.failure ? AsShown(*end.report.failure) : QString();
    const auto withoutFailure = [&lines, &failure] {
        QStringList rest = lines;
        if (!failure.isEmpty() && !rest.isEmpty() && rest.constFirst() == failure) {
            rest.removeFirst();
        }
        return rest;
    };
    const QString unreadable =
        QStringLiteral("o que o servidor mandou não é um guia que se possa ler") +
        (failure.isEmpty() ? QString()
                           : QStringLiteral(" (") + WithoutFinalStop(failure) + QLatin1Char(')'));

    if (growing) {
        // The first guide of the origin is taken as it is, cut or not: it is
        // all there is.
        haveGuide = readable;
        if (fromDownload) {
            if (readable) {
                KeepDownload(!end.report.failure);
            } else {
                QFile::remove(file);
                downloadProblem = DownloadProblem{false, unreadable};
            }
        }
        if (readable) {
            readText = ReadText(end.programmes, lines.size());
            problems = lines;
        } else {
            readText = QStringLiteral("O guia não pôde ser lido: ") +
                       (failure.isEmpty() ? QStringLiteral("nada foi lido.") : failure);
            problems = withoutFailure();
        }
    } else if (const std::optional<VersionRefusal> refusal =
                   RefuseNewVersion(*guide, *end.guide, end.report)) {
        // The guide in use stays; so does its copy.
        const QString why = AsShown(DescribeRefusal(*refusal));
        if (fromDownload) {
            QFile::remove(file);
            downloadProblem =
                DownloadProblem{false, refusal->reason == VersionRefusal::Reason::Unreadable
                                           ? unreadable
                                           : QStringLiteral("a nova versão foi recusada: ") + why};
        } else if (refusal->reason == VersionRefusal::Reason::Unreadable) {
            readText = QStringLiteral("A nova versão do guia não pôde ser lida: ") +
                       (failure.isEmpty() ? QStringLiteral("nada foi lido.") : failure) +
                       QStringLiteral(" O guia lido antes continua em uso.");
        } else {
            readText = QStringLiteral("A nova versão do guia foi recusada: ") + why +
                       QStringLiteral(". O guia lido antes continua em uso.");
        }
        problems =
            refusal->reason == VersionRefusal::Reason::LostChannels ? lines : withoutFailure();
    } else {
        Show(std::move(end.guide), std::move(end.index));
        if (fromDownload) {
            KeepDownload(true);
        }
        readText = ReadText(end.programmes, lines.size());
        problems = lines;
    }
    if (fromDownload) {
        downloaded.reset();
    }

    if (nextRead) {
        StartReading(*std::exchange(nextRead, std::nullopt));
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
    // A file gone leaves the guide read from it, and the foot says so; one
    // that comes back is read.
    if (!stamp.exists) {
        if (!fileMissing) {
            fileMissing = true;
            emit q->StateChanged();
        }
        return;
    }
    if (stamp == readStamp && !fileMissing) {
        return;
    }
    fileMissing = false;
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
    if (download == nullptr) {
        download = new GuideDownload(q);
        QObject::connect(download, &GuideDownload::Finished, q,
                         [this](const DownloadOutcome& outcome) { DownloadFinished(outcome); });
        QObject::connect(download, &GuideDownload::Progressed, q, &GuideFeed::StateChanged);
    }
    DownloadRequest request;
    request.address = origin->address;
    if (HasCopy()) {
        request.etag = copy.etag;
        request.lastModified = copy.lastModified;
    }
    request.file = NewCopyPath();
    request.sizeLimit = downloadLimit;
    request.timeBase = timeBase;
    request.timePerMiB = timePerMiB;
    download->Start(request);
}

void GuideFeed::Private::DownloadFinished(const DownloadOutcome& outcome) {
    const auto now = clock.NowUtc();
    switch (outcome.kind) {
        case DownloadOutcome::Kind::Saved:
            if (!outcome.complete && (haveGuide || reading || HasCopy())) {
                // Half a guide never takes the place of a whole one.
                QFile::remove(NewCopyPath());
                downloadProblem = outcome.problem;
                break;
            }
            downloaded = Downloaded{
                {outcome.etag, outcome.lastModified, now}, outcome.complete, outcome.problem};
            downloadProblem.reset();
            StartReading(NewCopyPath());
            break;
        case DownloadOutcome::Kind::NotModified:
            if (HasCopy()) {
                // Nothing changed: the copy is fresh again.
                copy.fetched = now;
                SaveFacts();
                downloadProblem.reset();
                if (!haveGuide && !reading && !nextRead) {
                    StartReading(CopyPath());
                }
            } else {
                downloadProblem =
                    DownloadProblem{false, QStringLiteral("o servidor diz que nada mudou, mas não "
                                                          "há cópia")};
            }
            break;
        case DownloadOutcome::Kind::FirstBytes:
        case DownloadOutcome::Kind::Failed:
            downloadProblem = outcome.problem;
            break;
    }
    emit q->StateChanged();
}

void GuideFeed::Private::KeepDownload(bool whole) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(NewCopyPath()).toStdString(),
                            QFile::encodeName(CopyPath()).toStdString(), error);
    if (error) {
        downloadProblem = CannotKeep();
        return;
    }
    partialCopy = !downloaded->complete;
    downloadProblem.reset();
    if (partialCopy) {
        downloadProblem = downloaded->cut;
    }
    if (whole && downloaded->complete) {
        copy = downloaded->facts;
    } else {
        // Kept for want of a better one, and asked for whole again at the
        // next look.
        copy = {};
    }
    SaveFacts();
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
    if (partialCopy) {
        return QStringLiteral("o que chegou dele");
    }
    QString text = QStringLiteral("a cópia");
    if (copy.fetched) {
        text +=
            QStringLiteral(" de ") + feed_texts::WhenText(*copy.fetched, clock.Zone()) +
            QStringLiteral(" (") +
            feed_texts::AgeText(std::max(std::chrono::seconds(0), clock.NowUtc() - *copy.fetched)) +
            QLatin1Char(')');
    }
    return text;
}

QString GuideFeed::Private::DownloadFailureText() const {
    const bool copyShown =
        haveGuide || (reading && reading->ReadMode() == GuideReading::Mode::Growing);
    if (copyShown && downloadProblem->noConnection) {
        return QStringLiteral("Sem conexão com o servidor do guia: mostrando ") + ShownCopyText() +
               QLatin1Char('.');
    }
    QString text = QStringLiteral("O guia não pôde ser baixado de ") + origin->Describe() +
                   QStringLiteral(": ") + downloadProblem->reason + QLatin1Char('.');
    if (copyShown) {
        text += QStringLiteral(" Mostrando ") + ShownCopyText() + QLatin1Char('.');
    }
    return text;
}

// ---- The feed ----

GuideFeed::GuideFeed(const Clock& clock, std::filesystem::path cacheFolder, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>(this, clock, std::move(cacheFolder))) {
    d_->watcher = new QFileSystemWatcher(this);
    d_->settle = new QTimer(this);
    d_->settle->setSingleShot(true);
    d_->settle->setInterval(d_->settleTime);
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
    // Its thread ends here, before anything it could tell of is gone.
    delete d_->download;
    d_->download = nullptr;
}

void GuideFeed::Follow(const GuideOrigin& origin) {
    d_->Start(origin);
}

std::optional<GuideOrigin> GuideFeed::Origin() const {
    return d_->origin;
}

void GuideFeed::Refresh() {
    if (!d_->origin || d_->origin->kind != GuideOrigin::Kind::Address || d_->Downloading() ||
        d_->downloaded || d_->CopyIsFresh()) {
        return;
    }
    d_->StartDownload();
    emit StateChanged();
}

GuideFeed::View::View(const GuideFeed& feed)
    : guide_(*feed.d_->guide), index_(*feed.d_->index), generation_(feed.d_->generation) {}

std::uint64_t GuideFeed::Generation() const {
    return d_->generation;
}

GuideFeed::Phase GuideFeed::CurrentPhase() const {
    if (!d_->origin) {
        return Phase::NoOrigin;
    }
    if (d_->reading) {
        return Phase::Reading;
    }
    if (d_->Downloading()) {
        return Phase::Downloading;
    }
    return d_->haveGuide ? Phase::Ready : Phase::Failed;
}

double GuideFeed::Progress() const {
    if (d_->reading) {
        return d_->progress;
    }
    if (d_->Downloading()) {
        const qint64 total = d_->download->Total();
        return total > 0 ? std::min(1.0, static_cast<double>(d_->download->Received()) /
                                             static_cast<double>(total))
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
        return d_->reading->ReadMode() == GuideReading::Mode::Growing
                   ? QStringLiteral("Lendo o guia...")
                   : QStringLiteral("Lendo a nova versão do guia...");
    }
    if (d_->Downloading()) {
        return QStringLiteral("Baixando o guia de ") + d_->origin->Describe() +
               QStringLiteral("...");
    }
    if (d_->fileMissing) {
        return QStringLiteral("O arquivo do guia ") + Quoted(d_->origin->file) +
               (d_->haveGuide ? QStringLiteral(" foi apagado; mostrando o guia lido antes.")
                              : QStringLiteral(" não existe; ele será lido assim que aparecer."));
    }
    if (!d_->readText.isEmpty()) {
        return d_->readText;
    }
    return d_->haveGuide ? d_->ReadText(d_->guide->ProgrammeCount(), d_->problems.size())
                         : QStringLiteral("O guia ainda não foi lido.");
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

void GuideFeed::SetDownloadTimeLimit(std::chrono::milliseconds base,
                                     std::chrono::milliseconds perMiB) {
    d_->timeBase = base;
    d_->timePerMiB = perMiB;
}

void GuideFeed::SetAfterPart(std::function<void()> hook) {
    d_->afterPart = std::move(hook);
}

}  // namespace rolmena
