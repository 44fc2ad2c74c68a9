#pragma once

#include <pthread.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The real program in a process of its own, on Qt's offscreen platform, with
// its home, its data, settings and runtime directories inside a test's
// temporary directory and no session bus. Needs
// ROLMENA_BINARY, the path of the program built beside the tests.
namespace rolmena::testing {

class RunningProgram {
  public:
    explicit RunningProgram(const std::filesystem::path& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", QString::fromStdString(home.string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
        // A private runtime folder, as a desktop session gives one.
        std::filesystem::create_directories(home / "runtime");
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home / "runtime").string()));
        // Off the desktop's session bus: a reminder never reaches the desktop
        // the tests run on.
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           QString::fromStdString("unix:path=" + (home / "no-bus").string()));
        process_.setProcessEnvironment(environment);
        process_.setReadChannel(QProcess::StandardError);
    }
    ~RunningProgram() {
        // A failed test leaves nothing running behind it.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Changes the environment the program will start in.
    void SetEnvironment(const QString& name, const QString& value) {
        QProcessEnvironment environment = process_.processEnvironment();
        environment.insert(name, value);
        process_.setProcessEnvironment(environment);
    }
    void UnsetEnvironment(const QString& name) {
        QProcessEnvironment environment = process_.processEnvironment();
        environment.remove(name);
        process_.setProcessEnvironment(environment);
    }

    // Where the program keeps its files, given HOME and XDG_DATA_HOME as above.
    static std::filesystem::path DataDirectory(const std::filesystem::path& home) {
        return home / "data" / "Rolmena";
    }

    // Starts the program with the requests to terminate blocked, as it
    // inherits this thread's mask: a request sent before it listens waits for
    // it instead of killing it.
    bool Start(const QStringList& arguments = {}) {
        sigset_t requests;
        sigemptyset(&requests);
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
            sigaddset(&requests, signalNumber);
        }
        sigset_t previous;
        if (pthread_sigmask(SIG_BLOCK, &requests, &previous) != 0) {
            return false;
        }
        process_.start(QStringLiteral(ROLMENA_BINARY), arguments);
        const bool started = process_.waitForStarted(10000);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return started;
    }

    // Starts the program with arguments, and environment variables besides
    // those set above, given as bytes: QProcess would pass them on re-encoded
    // as UTF-8, and a path in another encoding would name another file.
    bool StartWithBytes(std::vector<std::string> arguments,
                        const std::vector<std::pair<std::string, std::string>>& environment) {
        rawStrings_.clear();
        rawStrings_.push_back(ROLMENA_BINARY);
        for (std::string& argument : arguments) {
            rawStrings_.push_back(std::move(argument));
        }
        const std::size_t argumentCount = rawStrings_.size();
        const QStringList inherited = process_.processEnvironment().toStringList();
        for (const QString& variable : inherited) {
            const std::string entry = variable.toStdString();
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& [rawName, value] : environment) {
                replaced = replaced || rawName == name;
            }
            if (!replaced) {
                rawStrings_.push_back(entry);
            }
        }
        for (const auto& [name, value] : environment) {
            rawStrings_.push_back(name + "=" + value);
        }
        rawArguments_.clear();
        rawEnvironment_.clear();
        for (std::size_t at = 0; at < rawStrings_.size(); ++at) {
            (at < argumentCount ? rawArguments_ : rawEnvironment_)
                .push_back(rawStrings_[at].data());
        }
        rawArguments_.push_back(nullptr);
        rawEnvironment_.push_back(nullptr);
        // Runs in the child, between fork and exec: only exec itself.
        process_.setChildProcessModifier([this] {
            ::execve(rawArguments_[0], rawArguments_.data(), rawEnvironment_.data());
            ::_exit(127);
        });
        return Start();
    }

    qint64 Pid() const { return process_.processId(); }
    bool Running() const { return process_.state() == QProcess::Running; }
    bool Signal(int signalNumber) { return ::kill(static_cast<pid_t>(Pid()), signalNumber) == 0; }

    // Waits until the program has written `text` to stderr; false when it ends
    // or the time runs out first.
    bool WaitForStderr(const QString& text, int milliseconds = 30000) {
        QDeadlineTimer deadline(milliseconds);
        while (!stderr_.contains(text)) {
            if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                return false;
            }
            stderr_ += QString::fromUtf8(process_.readAllStandardError());
        }
        return true;
    }

    // Waits until the program ends; false when the time runs out first.
    bool WaitForEnd(int milliseconds = 30000) {
        const bool ended = process_.waitForFinished(milliseconds);
        stderr_ += QString::fromUtf8(process_.readAllStandardError());
        return ended;
    }
    QProcess::ExitStatus ExitStatus() const { return process_.exitStatus(); }
    int ExitCode() const { return process_.exitCode(); }
    const QString& Stderr() const { return stderr_; }

    // What the program wrote to its standard output, once it has ended.
    QByteArray Stdout() { return process_.readAllStandardOutput(); }

  private:
    QProcess process_;
    QString stderr_;
    std::vector<std::string> rawStrings_;
    std::vector<char*> rawArguments_;
    std::vector<char*> rawEnvironment_;
};

// The process id written on the first line of a lock file, or 0 when there is
// no lock file.
inline qint64 LockHolder(const std::filesystem::path& lockFile) {
    std::ifstream in(lockFile);
    qint64 pid = 0;
    in >> pid;
    return in ? pid : 0;
}

// Waits until the program holds the lock of its data directory, which it
// takes before it shows any window.
inline bool WaitUntilLockHeldBy(const std::filesystem::path& lockFile, qint64 pid) {
    return QTest::qWaitFor([&] { return LockHolder(lockFile) == pid; }, 30000);
}

}  // namespace rolmena::testing
