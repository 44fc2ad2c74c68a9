#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "guide/guide.h"
#include "guide/guide_reader.h"

// One run of a TV guide grabber (an XMLTV `tv_grab_*` program), and the
// judgement of what it made. QtCore only.
//
// Grabbers fail in known ways: without a network some exit 0 with a valid,
// empty guide; without a configuration some empty the file named by
// --output; one asked for more days than it gives exits 255 with nothing;
// some take minutes per channel. So the grabber writes into a temporary file
// of the cache folder, never into the guide in use; it has a hard time limit
// and can be cancelled, and is then stopped with everything it started; what
// it writes is capped. Its guide is taken only when it exits 0, reads as a
// whole guide, holds at least one programme and keeps at least half of the
// channels with programmes in the last good guide (RefuseNewVersion);
// otherwise the last good guide stays, and the outcome says why in Brazilian
// Portuguese, with the grabber's last lines on stderr.
//
// How the feed is to use it: a grabber origin names the grabber, its
// configuration file and its days; the feed starts a run at the hour chosen
// each day and at start when its guide is more than 12 hours old, shows
// ProgressLine and a "Cancelar" button (Cancel) in the guide window's foot
// while it runs, and on Finished either follows the new guide file (Taken)
// or keeps its guide and shows Outcome::message, with lastErrorLines on
// request.
namespace rolmena {

// The most days a grabber gives, when it is known: 7 for the Portuguese
// ones (tv_grab_pt_meo exits 255 with nothing when asked for 8).
std::optional<int> MostDaysFor(const QString& grabberName);

struct GrabberRunSettings {
    QString name;  // "tv_grab_pt_meo"
    // Where to look for it, as a PATH; the process's own PATH when empty.
    QString searchPath;
    // Its configuration file; the grabber's own default when empty.
    QString configFile;
    // Days of guide asked for, kept within MostDaysFor.
    int days = 7;
    // Whether to pass --quiet (grabbers with the "baseline" capability).
    bool quiet = true;
    // The folder of the temporary output, and where a guide taken is kept:
    // the grabber's guide, renamed over only when the new one is taken.
    QString cacheFolder;
    QString guideFile;
    std::chrono::milliseconds timeLimit = std::chrono::minutes(30);
    // How long a grabber asked to stop (SIGTERM) has before it is killed.
    std::chrono::milliseconds grace = std::chrono::seconds(5);
    // The most bytes of guide the grabber may write.
    qint64 sizeCap = qint64{2} << 30;
};

struct GrabberOutcome {
    enum class Kind {
        Taken,     // the new guide is in guideFile
        NotFound,  // the grabber is no longer on the PATH
        CouldNotStart,
        Failed,  // it ended with an error code, or was killed by a signal
        TimedOut,
        Cancelled,
        TooBig,
        Refused,  // unreadable, cut, empty, or lost most channels
    };
    Kind kind = Kind::Failed;
    // One or two sentences of Brazilian Portuguese; empty when taken.
    QString message;
    // The grabber's last lines on stderr, the last one last.
    QStringList lastErrorLines;
    // Taken: the guide read from guideFile and its report.
    std::shared_ptr<guide::Guide> guide;
    guide::GuideReport report;
};

class GrabberRun : public QObject {
    Q_OBJECT

  public:
    // `inUse` gives the last good guide when the new one is judged, on the
    // run's thread; nothing (or an empty guide) for the first one.
    GrabberRun(GrabberRunSettings settings, std::function<const guide::Guide*()> inUse,
               QObject* parent = nullptr);
    // Stops a grabber still running, with its children, and removes the
    // temporary file.
    ~GrabberRun() override;

    // The arguments the grabber is given, the output file's path included.
    static QStringList Arguments(const GrabberRunSettings& settings, const QString& output);

    void Start();
    // Stops the grabber (SIGTERM to its group, SIGKILL after the grace
    // period); Finished follows with Cancelled.
    void Cancel();
    bool Running() const { return running_; }
    // The grabber's progress: its stderr's last line.
    QString ProgressLine() const { return progress_; }
    const GrabberOutcome& Outcome() const { return outcome_; }
    // The process group of the grabber while it runs (tests).
    qint64 ProcessGroup() const { return group_; }
    QString TemporaryFile() const { return temporary_; }

  signals:
    void ProgressChanged(const QString& line);
    // The run is over: nothing it started is left, and no temporary file.
    void Finished();

  private:
    void ReadErrors();
    void Stop(GrabberOutcome::Kind why);
    void Escalate();
    void Exited(int exitCode, QProcess::ExitStatus status);
    void AwaitGroupGone();
    void Judge();
    void Judged(std::shared_ptr<guide::Guide> guide, guide::GuideReport report);
    void Finish(GrabberOutcome::Kind kind, const QString& message);
    void RemoveTemporary();
    QString Name() const;

    GrabberRunSettings settings_;
    std::function<const guide::Guide*()> inUse_;
    QProcess process_;
    QTimer limit_;
    QTimer sizeWatch_;
    QTimer escalate_;
    QTimer groupWatch_;
    QElapsedTimer groupWaited_;
    QString temporary_;
    QString progress_;
    QByteArray errorTail_;
    qint64 group_ = 0;
    bool running_ = false;
    std::optional<GrabberOutcome::Kind> stopping_;
    GrabberOutcome outcome_;
    std::optional<std::pair<int, QProcess::ExitStatus>> exit_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> stopReading_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace rolmena
