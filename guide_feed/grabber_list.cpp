/*
 * Lists the tv_grab_* programs on a PATH and what each says of itself. Start finds them, sorts
 * them by name and takes every grabber whose cached entry matches its file's stamp. The rest go
 * into pending_ as Ask objects, and StartMore moves them into asking_ up to mostAtOnce_ at a time.
 * Each Ask runs one process per question, in its own process group under a timer. Answered records
 * each reply and decides whether the grabber is settled, then asks the next question or retires
 * the Ask. When both queues are empty, the settled grabbers are written to the cache and Listed is
 * emitted. grabbers_ and settled_ are parallel lists indexed alike.
 */
#include "guide_feed/grabber_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <csignal>

#include "guide_feed/grabber_process.h"

namespace rolmena {

namespace {

// What the cache knows of a program file, valid while the file is the same.
struct Stamp {
    // Compared exactly against the cached value, so any change of modification time or size makes
    // the grabber be asked again.
    qint64 modified = 0;  // ms since the epoch
    qint64 size = 0;

    static Stamp Of(const QString& path) {
        const QFileInfo file(path);
        return {file.lastModified().toMSecsSinceEpoch(), file.size()};
    }
    bool operator==(const Stamp&) const = default;
};

}  // namespace

// One grabber being asked its two questions, one after the other.
struct GrabberList::Ask {
    int index = 0;  // into grabbers_
    // Consumed from the front, one question per run of the process.
    QStringList questions{QStringLiteral("--description"), QStringLiteral("--capabilities")};
    QProcess process;
    QTimer limit;
    // The process id, which is also its process group id, since the process is started as the
    // leader of a new session; 0 until started.
    qint64 group = 0;
};

// Folders are scanned in PATH order and names by name within each folder. Links or copies that
// resolve to the same canonical path keep only the first found. A dangling link has an empty
// canonical path and is skipped.
QList<GrabberInfo> FindGrabbers(const QString& pathVariable) {
    QList<GrabberInfo> found;
    QStringList realPaths;
    for (const QString& folder : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(folder)) {
            continue;
        }
        const QDir dir(folder);
        const QStringList names = dir.entryList({QStringLiteral("tv_grab_*")},
                                                QDir::Files | QDir::Executable, QDir::Name);
        for (const QString& name : names) {
            if (!grabbers::IsGrabberName(name)) {
                continue;
            }
            const QFileInfo file(dir.filePath(name));
            const QString realPath = file.canonicalFilePath();
            if (realPath.isEmpty() || realPaths.contains(realPath)) {
                continue;
            }
            realPaths.append(realPath);
            GrabberInfo grabber;
            grabber.name = name;
            grabber.path = file.absoluteFilePath();
            grabber.realPath = realPath;
            found.append(grabber);
        }
    }
    return found;
}

GrabberList::GrabberList(QString cacheFile, QObject* parent)
    : QObject(parent), cacheFile_(std::move(cacheFile)) {}

GrabberList::~GrabberList() {
    for (const std::unique_ptr<Ask>& ask : asking_) {
        // Disconnected first, so that the finished signal during the wait below cannot reach
        // Answered on an object being destroyed.
        QObject::disconnect(&ask->process, nullptr, this, nullptr);
        grabbers::SignalGroup(ask->group, SIGKILL);
        ask->process.waitForFinished(1000);
    }
}

void GrabberList::SetSearchPath(const QString& pathVariable) {
    searchPath_ = pathVariable;
}

void GrabberList::SetTimeLimit(std::chrono::milliseconds limit) {
    timeLimit_ = limit;
}

void GrabberList::SetMostAtOnce(int count) {
    // Clamped to at least 1: with 0, StartMore would never start anything and the listing would
    // never end.
    mostAtOnce_ = std::max(count, 1);
}

void GrabberList::Start() {
    // A Start while a listing is running is ignored.
    if (Listing()) {
        return;
    }
    grabbers_ = FindGrabbers(searchPath_.isEmpty() ? grabbers::ProcessPath() : searchPath_);
    std::sort(grabbers_.begin(), grabbers_.end(),
              [](const GrabberInfo& a, const GrabberInfo& b) { return a.name < b.name; });
    // Reset to unsettled for every grabber found now; only the cache checks below set entries
    // true.
    settled_ = QList<bool>(grabbers_.size(), false);

    QFile cache(cacheFile_);
    QJsonObject known;
    if (cache.open(QIODevice::ReadOnly)) {
        // A missing or malformed cache file leaves `known` empty, so every grabber is asked.
        known = QJsonDocument::fromJson(cache.readAll()).object().value("grabbers").toObject();
    }
    for (int index = 0; index < grabbers_.size(); ++index) {
        GrabberInfo& grabber = grabbers_[index];
        const QJsonObject entry = known.value(grabber.realPath).toObject();
        const Stamp stamp = Stamp::Of(grabber.realPath);
        if (!entry.isEmpty() && entry.value("modified").toInteger() == stamp.modified &&
            entry.value("size").toInteger() == stamp.size) {
            grabber.description = entry.value("description").toString();
            for (const QJsonValue capability : entry.value("capabilities").toArray()) {
                grabber.capabilities.append(capability.toString());
            }
            grabber.answered = entry.value("answered").toBool();
            settled_[index] = true;
            continue;
        }
        auto ask = std::make_unique<Ask>();
        ask->index = index;
        pending_.push_back(std::move(ask));
    }
    StartMore();
    // When everything came from the cache, Listed is queued rather than emitted, so it arrives
    // from the event loop after Start returns. This path does not rewrite the cache.
    if (!Listing()) {
        QMetaObject::invokeMethod(this, &GrabberList::Listed, Qt::QueuedConnection);
    }
}

void GrabberList::StartMore() {
    while (!pending_.empty() && static_cast<int>(asking_.size()) < mostAtOnce_) {
        std::unique_ptr<Ask> owned = std::move(pending_.front());
        pending_.erase(pending_.begin());
        Ask* ask = owned.get();
        asking_.push_back(std::move(owned));
        ask->limit.setSingleShot(true);
        connect(&ask->limit, &QTimer::timeout, this, [ask] {
            // Its answer is given up on; finished follows the kill.
            grabbers::SignalGroup(ask->group, SIGKILL);
        });
        connect(&ask->process, &QProcess::finished, this,
                [this, ask](int exitCode, QProcess::ExitStatus status) {
                    // An inactive timer at finish means it already fired and killed the group, so
                    // the reply is None. Otherwise only a normal exit with code 0 counts as an
                    // answer.
                    Answered(ask, !ask->limit.isActive()
                                      ? Reply::None
                                      : (status == QProcess::NormalExit && exitCode == 0
                                             ? Reply::Answer
                                             : Reply::Failure));
                });
        connect(&ask->process, &QProcess::errorOccurred, this,
                [this, ask](QProcess::ProcessError error) {
                    // Other errors are followed by finished, which reports them; a process that
                    // never started emits no finished.
                    if (error == QProcess::FailedToStart) {
                        Answered(ask, Reply::Failure);
                    }
                });
        const GrabberInfo& grabber = grabbers_[ask->index];
        ask->process.setProgram(grabber.path);
        ask->process.setStandardInputFile(QProcess::nullDevice());
        ask->process.setStandardErrorFile(QProcess::nullDevice());
        // Makes the process a group leader, so that one signal to `group` also reaches anything
        // the grabber spawns.
        grabbers::RunInOwnGroup(ask->process);
        ask->process.setArguments({ask->questions.front()});
        ++started_;
        // The timer starts before start(), so the time limit covers start-up as well.
        ask->limit.start(timeLimit_);
        ask->process.start();
        ask->group = ask->process.processId();
    }
}

void GrabberList::Answered(Ask* ask, Reply reply) {
    GrabberInfo& grabber = grabbers_[ask->index];
    ask->limit.stop();
    // The group is killed even after a clean exit, to stop children left running.
    grabbers::SignalGroup(ask->group, SIGKILL);  // whatever it left behind
    const QString question = ask->questions.takeFirst();
    const bool inTime = reply == Reply::Answer;
    // A grabber that fails is remembered as failing until it changes (some
    // need a server even to describe themselves); one that ran out of time
    // may have been slowed by the others, and is asked again.
    settled_[ask->index] = reply != Reply::None;
    if (inTime) {
        const QStringList lines =
            QString::fromUtf8(ask->process.readAllStandardOutput()).split(QLatin1Char('\n'));
        QStringList answer;
        // Only non-blank, trimmed lines count; the description is the first of them, or empty if
        // there are none.
        for (const QString& line : lines) {
            if (!line.trimmed().isEmpty()) {
                answer.append(line.trimmed());
            }
        }
        if (question == QStringLiteral("--description")) {
            grabber.description = answer.value(0);
        } else {
            grabber.capabilities = answer;
            grabber.answered = true;
        }
    }
    // Only an in-time answer leads on: a failed --description means --capabilities is never asked.
    if (inTime && !ask->questions.isEmpty()) {
        // The next question, once this process is gone.
        QMetaObject::invokeMethod(
            this,
            [this, ask] {
                ask->process.setArguments({ask->questions.front()});
                ++started_;
                ask->limit.start(timeLimit_);
                ask->process.start();
                ask->group = ask->process.processId();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!inTime) {
        // A failure or timeout on either question wipes both, so no half answer is kept or cached.
        grabber.description.clear();
        grabber.capabilities.clear();
    }
    // The Ask is removed from a queued call, because this code runs inside a signal of the Ask's
    // own QProcess, and erasing it here would destroy that object mid-signal.
    QMetaObject::invokeMethod(
        this,
        [this, ask] {
            const auto done = std::find_if(asking_.begin(), asking_.end(),
                                           [ask](const auto& owned) { return owned.get() == ask; });
            if (done != asking_.end()) {
                asking_.erase(done);
            }
            StartMore();
            // Saved and announced only once, when the last Ask is gone and none waits.
            if (!Listing()) {
                SaveCache();
                emit Listed();
            }
        },
        Qt::QueuedConnection);
}

// The file is rewritten from grabbers_ alone, so grabbers no longer on the PATH drop out of the
// cache, and so do unsettled ones.
void GrabberList::SaveCache() const {
    QJsonObject grabbers;
    for (int index = 0; index < grabbers_.size(); ++index) {
        const GrabberInfo& grabber = grabbers_[index];
        if (!settled_[index]) {
            continue;  // asked again next time
        }
        // The stamp is read again now rather than taken from Start.
        const Stamp stamp = Stamp::Of(grabber.realPath);
        grabbers.insert(
            grabber.realPath,
            QJsonObject{{"modified", stamp.modified},
                        {"size", stamp.size},
                        {"description", grabber.description},
                        {"capabilities", QJsonArray::fromStringList(grabber.capabilities)},
                        {"answered", grabber.answered}});
    }
    QDir().mkpath(QFileInfo(cacheFile_).absolutePath());
    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a failed
    // write leaves the previous cache in place. Failures are not reported.
    QSaveFile file(cacheFile_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{"grabbers", grabbers}}).toJson());
        file.commit();
    }
}

}  // namespace rolmena
