/*
 * Runs one grabber into a temporary XML file, under a time limit and a size cap checked by
 * polling. Stop sends SIGTERM to the whole group and SIGKILL after the grace period. On exit,
 * leftovers are killed and the group is polled until it is gone or 5 seconds pass. The exit is
 * then classified. A clean exit has its file read on a worker thread and compared with the guide
 * in use, and only an accepted guide is renamed onto the guide file. Every path ends in Finish,
 * which clears running_ and emits Finished.
 */
#include "guide_feed/grabber_run.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "guide_feed/feed_texts.h"
#include "guide_feed/grabber_process.h"
#include "guide_feed/version_rule.h"

namespace rolmena {

namespace {

// Only the last 16 KiB of standard error are kept, enough for progress and the final error lines.
constexpr int kErrorTailBytes = 16 * 1024;
constexpr int kLastErrorLines = 10;
constexpr auto kSizeLook = std::chrono::milliseconds(200);
constexpr auto kGroupLook = std::chrono::milliseconds(10);
// How long the children of a grabber that ended are waited for once killed.
constexpr qint64 kGroupWaitMs = 5000;

// Each newline-separated piece gives at most one line, the last non-blank carriage-return state:
// "10%\r50%\r" gives "50%". Blank pieces give nothing.
QStringList Lines(const QByteArray& bytes) {
    QStringList lines;
    for (const QByteArray& piece : bytes.split('\n')) {
        // A progress bar rewrites its line with carriage returns: the last
        // state is what it shows.
        const QList<QByteArray> states = piece.split('\r');
        for (auto state = states.crbegin(); state != states.crend(); ++state) {
            const QString line = QString::fromUtf8(*state).trimmed();
            if (!line.isEmpty()) {
                lines.append(line);
                break;
            }
        }
    }
    return lines;
}

// Appended to every non-empty outcome message.
const char* const kStillInUse = " O guia lido antes continua em uso.";

}  // namespace

// Grabbers whose names start with tv_grab_pt_ are held to 7 days; others have no cap here.
std::optional<int> MostDaysFor(const QString& grabberName) {
    if (grabberName.startsWith(QStringLiteral("tv_grab_pt_"))) {
        return 7;
    }
    return std::nullopt;
}

GrabberRun::GrabberRun(GrabberRunSettings settings, std::function<const guide::Guide*()> inUse,
                       QObject* parent)
    : QObject(parent), settings_(std::move(settings)), inUse_(std::move(inUse)) {
    limit_.setSingleShot(true);
    escalate_.setSingleShot(true);
    sizeWatch_.setInterval(kSizeLook);
    groupWatch_.setInterval(kGroupLook);
    connect(&limit_, &QTimer::timeout, this, [this] { Stop(GrabberOutcome::Kind::TimedOut); });
    connect(&escalate_, &QTimer::timeout, this, &GrabberRun::Escalate);
    connect(&sizeWatch_, &QTimer::timeout, this, [this] {
        // Polled every 200 ms, so the file may pass the cap by what is written in between before
        // the stop.
        if (QFileInfo(temporary_).size() > settings_.sizeCap) {
            Stop(GrabberOutcome::Kind::TooBig);
        }
    });
    connect(&groupWatch_, &QTimer::timeout, this, &GrabberRun::AwaitGroupGone);
    connect(&process_, &QProcess::readyReadStandardError, this, &GrabberRun::ReadErrors);
    connect(&process_, &QProcess::finished, this, &GrabberRun::Exited);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only while running: a start failure inside start() finishes the run here, and Start then
        // sees running_ false.
        if (error == QProcess::FailedToStart && running_) {
            Finish(GrabberOutcome::Kind::CouldNotStart,
                   QStringLiteral("O programa de guia %1 não pôde ser iniciado: %2.")
                       .arg(Name(), process_.errorString()));
        }
    });
}

GrabberRun::~GrabberRun() {
    // Disconnected first, so that no Exited or Finish runs during teardown.
    QObject::disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        grabbers::SignalGroup(group_, SIGKILL);
        process_.waitForFinished(static_cast<int>(settings_.grace.count()));
    }
    // Killed again even when the grabber itself already ended, for children it left behind.
    if (group_ != 0) {
        grabbers::SignalGroup(group_, SIGKILL);
    }
    // Makes the reader's progress callback return false, so that a read in progress gives up
    // before the join below.
    stopReading_->store(true);
    if (reader_.joinable()) {
        reader_.join();
    }
    // A run still in progress leaves a temporary file that nobody else will remove.
    if (running_) {
        RemoveTemporary();
    }
}

QString GrabberRun::Name() const {
    return settings_.name;
}

QStringList GrabberRun::Arguments(const GrabberRunSettings& settings, const QString& output) {
    // Days are at least 1, then capped: 10 days for tv_grab_pt_meo becomes 7, and 0 for any
    // grabber becomes 1.
    int days = std::max(settings.days, 1);
    if (const std::optional<int> most = MostDaysFor(settings.name)) {
        days = std::min(days, *most);
    }
    QStringList arguments{QStringLiteral("--days"), QString::number(days),
                          QStringLiteral("--output"), output};
    if (!settings.configFile.isEmpty()) {
        arguments << QStringLiteral("--config-file") << settings.configFile;
    }
    if (settings.quiet) {
        arguments << QStringLiteral("--quiet");
    }
    return arguments;
}

void GrabberRun::Start() {
    // Only one run at a time; a call while running is ignored.
    if (running_) {
        return;
    }
    running_ = true;
    group_ = 0;
    stopping_.reset();
    exit_.reset();
    errorTail_.clear();
    progress_.clear();
    outcome_ = {};
    const QString searchPath =
        settings_.searchPath.isEmpty() ? grabbers::ProcessPath() : settings_.searchPath;
    const std::optional<QString> program = grabbers::FindOnPath(settings_.name, searchPath);
    if (!program) {
        Finish(GrabberOutcome::Kind::NotFound,
               QStringLiteral("O programa de guia %1 não foi encontrado no PATH: foi desinstalado "
                              "ou movido depois de escolhido.")
                   .arg(Name()));
        return;
    }
    QTemporaryFile output(settings_.cacheFolder + QStringLiteral("/guia-novo-XXXXXX.xml"));
    // Kept after `output` is destroyed, because the grabber writes to it by name.
    output.setAutoRemove(false);
    if (!output.open()) {
        Finish(GrabberOutcome::Kind::CouldNotStart,
               QStringLiteral("Não foi possível criar o arquivo temporário do guia em %1: %2.")
                   .arg(settings_.cacheFolder, output.errorString()));
        return;
    }
    temporary_ = output.fileName();
    output.close();

    process_.setProgram(*program);
    process_.setArguments(Arguments(settings_, temporary_));
    process_.setStandardInputFile(QProcess::nullDevice());
    // Standard output is discarded; progress and errors are read from standard error.
    process_.setStandardOutputFile(QProcess::nullDevice());
    // One byte past the cap: a grabber stopped by the kernel has written
    // more than it may.
    grabbers::RunInOwnGroup(process_, settings_.sizeCap + 1);
    process_.start();
    // start() can report FailedToStart synchronously, and the errorOccurred handler has then
    // already finished the run.
    if (!running_) {
        return;  // it could not start, and said so
    }
    group_ = process_.processId();
    limit_.start(settings_.timeLimit);
    sizeWatch_.start();
}

void GrabberRun::Cancel() {
    // After the exit there is nothing left to cancel; the outcome is already being worked out.
    if (running_ && !exit_) {
        Stop(GrabberOutcome::Kind::Cancelled);
    }
}

void GrabberRun::ReadErrors() {
    errorTail_ += process_.readAllStandardError();
    // Trimmed to its tail before splitting, so a cut may leave a partial first line, which only
    // matters if it is the last one.
    if (errorTail_.size() > kErrorTailBytes) {
        errorTail_ = errorTail_.right(kErrorTailBytes);
    }
    const QStringList lines = Lines(errorTail_);
    const QString last = lines.isEmpty() ? QString() : lines.back();
    // Emitted only when the last line changes.
    if (last != progress_) {
        progress_ = last;
        emit ProgressChanged(progress_);
    }
}

void GrabberRun::Stop(GrabberOutcome::Kind why) {
    // The first reason wins: a timeout after a cancel does not replace it.
    if (stopping_ || exit_) {
        return;
    }
    stopping_ = why;
    limit_.stop();
    sizeWatch_.stop();
    grabbers::SignalGroup(group_, SIGTERM);
    escalate_.start(settings_.grace);
}

void GrabberRun::Escalate() {
    grabbers::SignalGroup(group_, SIGKILL);
}

void GrabberRun::Exited(int exitCode, QProcess::ExitStatus status) {
    limit_.stop();
    sizeWatch_.stop();
    escalate_.stop();
    exit_ = {exitCode, status};
    // Takes any standard error still buffered before the group is killed.
    ReadErrors();
    // Whatever it started and left running goes with it.
    grabbers::SignalGroup(group_, SIGKILL);
    groupWaited_.start();
    AwaitGroupGone();
}

void GrabberRun::AwaitGroupGone() {
    // Polled every 10 ms, so that the outcome comes only once the grabber's helpers have stopped
    // writing, or after 5 seconds at most.
    if (grabbers::GroupAlive(group_) && groupWaited_.elapsed() < kGroupWaitMs) {
        if (!groupWatch_.isActive()) {
            groupWatch_.start();
        }
        return;
    }
    groupWatch_.stop();
    const auto [exitCode, status] = *exit_;
    // A timeout or cancel is reported whatever the exit code was. A TooBig stop falls through to
    // the size check below.
    if (stopping_) {
        switch (*stopping_) {
            case GrabberOutcome::Kind::TimedOut:
                Finish(
                    *stopping_,
                    QStringLiteral("O programa de guia %1 passou do limite de %2 e foi encerrado.")
                        .arg(Name(), feed_texts::DurationText(settings_.timeLimit)));
                return;
            case GrabberOutcome::Kind::Cancelled:
                Finish(
                    *stopping_,
                    QStringLiteral("A busca do guia pelo programa %1 foi cancelada.").arg(Name()));
                return;
            default:
                break;
        }
    }
    // The size is checked even without a stop, since the kernel may have halted the grabber at the
    // cap plus one byte before the poll noticed.
    if (stopping_ == GrabberOutcome::Kind::TooBig ||
        QFileInfo(temporary_).size() > settings_.sizeCap) {
        Finish(GrabberOutcome::Kind::TooBig,
               QStringLiteral("O guia do programa %1 passou do limite de %2 e o programa foi "
                              "encerrado.")
                   .arg(Name(), feed_texts::DataSize(settings_.sizeCap)));
        return;
    }
    // A crash exit means the grabber was ended by a signal rather than by exiting itself.
    if (status == QProcess::CrashExit) {
        Finish(GrabberOutcome::Kind::Failed,
               QStringLiteral("O programa de guia %1 foi interrompido antes de terminar.")
                   .arg(Name()));
        return;
    }
    if (exitCode != 0) {
        Finish(GrabberOutcome::Kind::Failed,
               QStringLiteral("O programa de guia %1 terminou com erro (código %2).")
                   .arg(Name())
                   .arg(exitCode));
        return;
    }
    Judge();
}

void GrabberRun::Judge() {
    // A previous reader thread is joined before its handle is reused.
    if (reader_.joinable()) {
        reader_.join();
    }
    const std::filesystem::path file = temporary_.toStdString();
    // The guide is read off the event-loop thread. The result is posted back to this object's
    // thread through a queued call, where Judged runs.
    reader_ = std::thread([this, file, stop = stopReading_] {
        guide::GuideRead read = guide::ReadGuideFile(
            file, [&stop](const guide::Guide&, std::size_t, double) { return !stop->load(); });
        auto guide = std::make_shared<guide::Guide>(std::move(read.guide));
        QMetaObject::invokeMethod(
            this,
            [this, guide = std::move(guide), report = std::move(read.report)]() mutable {
                Judged(std::move(guide), std::move(report));
            },
            Qt::QueuedConnection);
    });
}

void GrabberRun::Judged(std::shared_ptr<guide::Guide> guide, guide::GuideReport report) {
    const guide::Guide none;
    // Without a guide in use, the new guide is compared with an empty one.
    const guide::Guide* inUse = inUse_ ? inUse_() : nullptr;
    const std::optional<VersionRefusal> refusal =
        RefuseNewVersion(inUse != nullptr ? *inUse : none, *guide, report);
    const auto refused = [this](const std::string& why) {
        Finish(GrabberOutcome::Kind::Refused,
               QStringLiteral("A nova versão do guia feita pelo programa %1 foi recusada: %2.")
                   .arg(Name(), QString::fromStdString(why)));
    };
    // Order matters: other refusals come first, then an empty guide, and lost channels last. So a
    // guide with no programmes that also lost channels is reported as empty.
    if (refusal && refusal->reason != VersionRefusal::Reason::LostChannels) {
        refused(DescribeRefusal(*refusal));
        return;
    }
    if (guide->ProgrammeCount() == 0) {
        refused(
            "não tem nenhum programa (o programa de guia terminou sem erro: talvez não tenha "
            "conseguido conexão)");
        return;
    }
    if (refusal) {
        refused(DescribeRefusal(*refusal));
        return;
    }
    std::error_code error;
    // Replaces the guide file. On failure, Finish removes the temporary file.
    std::filesystem::rename(temporary_.toStdString(), settings_.guideFile.toStdString(), error);
    if (error) {
        Finish(GrabberOutcome::Kind::Failed,
               QStringLiteral("O guia feito pelo programa %1 não pôde ser guardado em %2: %3.")
                   .arg(Name(), settings_.guideFile, QString::fromStdString(error.message())));
        return;
    }
    outcome_.guide = std::move(guide);
    outcome_.report = std::move(report);
    // Taken keeps the file, since it is now the guide file. Its message is empty, so no suffix is
    // added.
    Finish(GrabberOutcome::Kind::Taken, {});
}

void GrabberRun::Finish(GrabberOutcome::Kind kind, const QString& message) {
    limit_.stop();
    sizeWatch_.stop();
    escalate_.stop();
    if (kind != GrabberOutcome::Kind::Taken) {
        RemoveTemporary();
    }
    outcome_.kind = kind;
    outcome_.message = message.isEmpty() ? message : message + QLatin1String(kStillInUse);
    outcome_.lastErrorLines = Lines(errorTail_);
    // Only the last 10 lines are kept for the outcome.
    if (outcome_.lastErrorLines.size() > kLastErrorLines) {
        outcome_.lastErrorLines =
            outcome_.lastErrorLines.mid(outcome_.lastErrorLines.size() - kLastErrorLines);
    }
    // Cleared before the emit, so a handler of Finished can call Start again.
    running_ = false;
    emit Finished();
}

void GrabberRun::RemoveTemporary() {
    if (!temporary_.isEmpty()) {
        QFile::remove(temporary_);
    }
}

}  // namespace rolmena
