// One running copy per data directory: a second copy would save what it holds
// in memory over the first one's files. What a crash or a power cut leaves in
// the lock file never keeps the program out; a second start brings the first
// copy's windows to the front.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QLocalSocket>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/instance_lock.h"
#include "platform/qt/running_copy.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using testing::RunningProgram;

const QString kAlreadyOpen =
    QStringLiteral("O Rolmena já está aberto nesta conta.\nUse a janela que já está aberta.");
const QString kBroughtToFront = QStringLiteral(
    "O Rolmena já está aberto nesta conta: a janela dele foi trazida para a frente.");

struct FileState {
    std::string bytes;
    fs::file_time_type modified;

    friend bool operator==(const FileState&, const FileState&) = default;
};

// Every file of a directory with its bytes and modification time.
std::map<std::string, FileState> Snapshot(const fs::path& directory) {
    std::map<std::string, FileState> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        files[entry.path().filename().string()] =
            FileState{testing::ReadBytes(entry.path()), entry.last_write_time()};
    }
    return files;
}

// A process that has ended: its number names no process any more.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// A copy of this test program that waits until it is killed.
class WaitingCopy {
  public:
    WaitingCopy() : pid_(::fork()) {
        if (pid_ == 0) {
            for (;;) {
                ::pause();
            }
        }
    }
    ~WaitingCopy() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WaitingCopy(const WaitingCopy&) = delete;
    WaitingCopy& operator=(const WaitingCopy&) = delete;
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_;
};

// Sets an environment variable for one test, and puts it back afterwards.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        Set(value);
    }
    ~ScopedEnvironment() {
        if (wasSet_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    // An empty value unsets it.
    void Set(const QByteArray& value) {
        if (value.isEmpty()) {
            qunsetenv(name_);
        } else {
            qputenv(name_, value);
        }
    }

  private:
    const char* name_;
    bool wasSet_;
    QByteArray previous_;
};

// What a lock file can hold after a crash, a power cut or a hand edit.
struct LeftBehind {
    const char* what;
    std::function<void(const fs::path& lockFile)> make;
};

TEST(InstanceLock, ALockFileNoRunningCopyHoldsIsTakenOver) {
    const LockOwner self = LockOwner::ThisProcess();
    const auto write = [](std::string bytes) {
        return [bytes](const fs::path& file) { testing::WriteBytes(file, bytes); };
    };
    const LeftBehind cases[] = {
        // A power cut right after the file was made, two hours ago.
        {"empty",
         [](const fs::path& file) {
             testing::WriteBytes(file, "");
             fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
         }},
        {"garbage", write(std::string("\x89PNG\r\n\x1A\n\0\0", 10))},
        {"no number", write("rolmena\n")},
        // A PID namespace gives the same number at every start.
        {"this very copy", write(self.Contents())},
        {"an ended process",
         write(LockOwner{EndedProcess(), self.program, self.host, self.machineId, self.bootId}
                   .Contents())},
        {"unreadable",
         [](const fs::path& file) {
             testing::WriteBytes(file, "1\n");
             fs::permissions(file, fs::perms::none);
         }},
        {"an empty directory", [](const fs::path& file) { fs::create_directory(file); }},
        {"a dangling link",
         [](const fs::path& file) { fs::create_symlink(file.parent_path() / "gone", file); }},
        {"a FIFO", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }},
    };
    for (const LeftBehind& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir data;
        const fs::path file = data.Path() / InstanceLock::kFileName;
        c.make(file);
        {
            const InstanceLock lock(data.Path());
            EXPECT_EQ(lock.GetState(), InstanceLock::State::Held);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
            EXPECT_EQ(testing::ReadBytes(file), self.Contents());
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "given back at the end";
    }

    // A directory holding something is set aside whole, not emptied.
    testing::TempDir data;
    const fs::path file = data.Path() / InstanceLock::kFileName;
    fs::create_directory(file);
    testing::WriteBytes(file / "notes", "mine");
    const InstanceLock lock(data.Path());
    EXPECT_EQ(lock.GetState(), InstanceLock::State::Held);
    EXPECT_EQ(testing::ReadBytes(data.Path() / "Rolmena.lock.bak" / "notes"), "mine");
}

// Only a copy that holds the lock keeps another out, whatever its file says,
// and of copies starting at the same moment exactly one gets in.
TEST(InstanceLock, OnlyTheCopyHoldingTheLockKeepsOthersOut) {
    testing::TempDir data;
    const fs::path file = data.Path() / InstanceLock::kFileName;
    {
        const InstanceLock first(data.Path());
        ASSERT_EQ(first.GetState(), InstanceLock::State::Held);
        // Its file emptied by hand, or naming an ended process: still held.
        for (const std::string& bytes :
             {std::string(), LockOwner{EndedProcess(), "rolmena", "", "", ""}.Contents()}) {
            testing::WriteBytes(file, bytes);
            const InstanceLock second(data.Path());
            EXPECT_EQ(second.GetState(), InstanceLock::State::HeldByAnotherCopy);
            EXPECT_EQ(testing::ReadBytes(file), bytes) << "the second copy changed the file";
        }
    }

    constexpr int kCopies = 8;
    for (int round = 0; round < 20; ++round) {
        testing::WriteBytes(file, "garbage left by a crash");
        std::vector<std::unique_ptr<InstanceLock>> locks(kCopies);
        std::atomic<int> ready = 0;
        std::vector<std::thread> starts;
        for (int copy = 0; copy < kCopies; ++copy) {
            starts.emplace_back([&, copy] {
                ++ready;
                while (ready < kCopies) {
                }
                locks[copy] = std::make_unique<InstanceLock>(data.Path());
            });
        }
        for (std::thread& start : starts) {
            start.join();
        }
        int held = 0;
        for (const auto& lock : locks) {
            held += lock->GetState() == InstanceLock::State::Held ? 1 : 0;
            EXPECT_NE(lock->GetState(), InstanceLock::State::Unavailable);
        }
        ASSERT_EQ(held, 1) << "round " << round;
    }
}

// Where the file system cannot lock, the file's contents are judged: only a
// running process of this program on this machine, since this boot, counts.
TEST(InstanceLock, WithoutTheSystemsLockTheFileIsJudgedByWhoItNames) {
    const LockOwner self = LockOwner::ThisProcess();
    ASSERT_FALSE(self.program.empty());
    ASSERT_FALSE(self.host.empty());
    const WaitingCopy running;
    const auto naming = [&self](long long pid) {
        LockOwner owner = self;
        owner.pid = pid;
        return owner;
    };
    LockOwner otherHost = naming(running.Pid());
    otherHost.host = "outro-computador";
    LockOwner otherMachine = naming(EndedProcess());
    otherMachine.machineId = "0123456789abcdef0123456789abcdef";
    LockOwner earlierBoot = naming(running.Pid());
    earlierBoot.bootId = "00000000-0000-0000-0000-000000000000";
    // The process that started the tests runs another program.
    const LockOwner otherProgram = naming(::getppid());
    LockOwner noHost = naming(running.Pid());
    noHost.host.clear();
    noHost.machineId.clear();
    noHost.bootId.clear();
    const struct {
        const char* what;
        std::string contents;
        bool live;
    } cases[] = {
        {"a running copy", naming(running.Pid()).Contents(), true},
        {"a running copy, written by an older Qt",
         std::to_string(running.Pid()) + "\n" + self.program + "\n" + self.host + "\n", true},
        {"a running copy, no machine named", noHost.Contents(), true},
        {"another computer's copy, which cannot be looked at", otherHost.Contents(), true},
        {"another machine of the same name", otherMachine.Contents(), true},
        {"empty", "", false},
        {"garbage", "\x89PNG\r\n", false},
        {"a negative number", "-1\nrolmena\n", false},
        {"this very process", self.Contents(), false},
        {"an ended process", naming(EndedProcess()).Contents(), false},
        {"a process of another boot", earlierBoot.Contents(), false},
        {"a number now given to another program", otherProgram.Contents(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesAnotherLiveCopy(c.contents, self), c.live) << c.what;
    }
}

// The second start, in a running copy's place: the running copy is asked to
// bring its windows to the front, restores a minimised one and gives it the
// focus.
TEST(InstanceLock, ARunningCopyBringsItsWindowToTheFront) {
    testing::TempDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().c_str());
    const fs::path data = runtime.Path() / "data";

    QWidget screen;
    QWidget other;
    screen.show();
    other.show();
    screen.setWindowState(Qt::WindowMinimized);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    int asked = 0;
    {
        const ShowRequests requests(data, [&] {
            ++asked;
            return BringToFront(&screen);
        });
        ASSERT_TRUE(requests.Listening());
        // The second start waits for the answer; the running copy answers
        // from its event loop.
        const auto ask = [&data] {
            std::future<bool> answer = std::async(
                std::launch::async, [&data] { return AskRunningCopyToShowItself(data); });
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            }));
            return answer.get();
        };
        EXPECT_TRUE(ask());
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(screen.isMinimized());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&screen));
        EXPECT_EQ(QApplication::activeWindow(), &screen);

        // With no window to show, the second start is told so, and says it
        // itself.
        screen.hide();
        other.hide();
        EXPECT_FALSE(ask());
        EXPECT_EQ(asked, 2);
        // Another data directory has a running copy of its own to ask.
        EXPECT_FALSE(AskRunningCopyToShowItself(runtime.Path() / "other-data"));
    }
    // Gone with the running copy.
    EXPECT_FALSE(AskRunningCopyToShowItself(data));
    EXPECT_TRUE(fs::is_empty(runtime.Path()));
}

// The socket lives where only the user can reach it, or nowhere.
TEST(InstanceLock, NoSocketOutsideAPrivateRuntimeFolder) {
    testing::TempDir runtime;
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", {});
    fs::permissions(runtime.Path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    for (const QByteArray& folder :
         {QByteArray(runtime.Path().c_str()), QByteArray("relative"), QByteArray()}) {
        SCOPED_TRACE(folder.toStdString());
        runtimeFolder.Set(folder);
        EXPECT_TRUE(RunningCopySocket(runtime.Path() / "data").isEmpty());
        const ShowRequests requests(runtime.Path() / "data", [] { return true; });
        EXPECT_FALSE(requests.Listening());
    }
    EXPECT_TRUE(fs::is_empty(runtime.Path()));
}

// What a later start sends is read as it comes: a request in pieces is
// answered once its line is whole, the launcher's token is handed on, and
// anything else is closed without an answer.
TEST(InstanceLock, ARunningCopyAnswersOnlyAWholeRequestToShowItself) {
    testing::TempDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.Path().c_str());
    ScopedEnvironment token("XDG_ACTIVATION_TOKEN", {});
    const fs::path data = runtime.Path() / "data";
    int asked = 0;
    const ShowRequests requests(data, [&asked] {
        ++asked;
        return true;
    });
    ASSERT_TRUE(requests.Listening());

    const struct {
        const char* what;
        std::vector<QByteArray> pieces;
        QByteArray answer;
        QByteArray token;
    } cases[] = {
        {"in pieces", {"sh", "ow", "\n"}, "shown\n", {}},
        {"with the launcher's token", {"show abc-123\n"}, "shown\n", "abc-123"},
        {"another request", {"open /etc/passwd\n"}, {}, {}},
        {"a line longer than any request", {QByteArray(4000, 'x'), "\n"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        token.Set({});
        const int before = asked;
        QLocalSocket socket;
        QByteArray received;
        QObject::connect(&socket, &QLocalSocket::readyRead,
                         [&socket, &received] { received += socket.readAll(); });
        socket.connectToServer(RunningCopySocket(data));
        ASSERT_TRUE(socket.waitForConnected(5000));
        // The running copy takes the connection, then reads each piece before
        // the next comes: what one pass of its event loop finds waiting.
        QCoreApplication::processEvents();
        for (const QByteArray& piece : c.pieces) {
            socket.write(piece);
            socket.flush();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&socket] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_EQ(received, c.answer);
        EXPECT_EQ(asked - before, c.answer.isEmpty() ? 0 : 1);
        EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), c.token);
    }
}

// Waits until the running copy listens for later starts.
bool WaitUntilListening(const fs::path& home) {
    return QTest::qWaitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(home / "runtime")) {
                if (entry.path().filename().string().starts_with("rolmena-")) {
                    return true;
                }
            }
            return false;
        },
        30000);
}

TEST(InstanceLock, ASecondStartBringsTheFirstCopyForwardAndLeavesItsFilesAlone) {
    testing::TempDir home;
    const fs::path data = RunningProgram::DataDirectory(home.Path());
    const fs::path lockFile = data / InstanceLock::kFileName;
    fs::create_directories(data);
    testing::WriteBytes(data / "Rolmena.lst", "2\r\n\"Ana\",\"Beto\",");
    fs::last_write_time(data / "Rolmena.lst",
                        fs::file_time_type::clock::now() - std::chrono::hours(24));

    RunningProgram first(home.Path());
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, first.Pid()));
    ASSERT_TRUE(WaitUntilListening(home.Path()));
    // A save of the first copy killed half way, found after it started: not
    // the second copy's to remove.
    testing::WriteBytes(data / ".rolmena-Xy12Zw", "half a save");
    const std::map<std::string, FileState> before = Snapshot(data);

    RunningProgram second(home.Path());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.WaitForEnd()) << "the second copy waits: " << second.Stderr().toStdString();
    EXPECT_EQ(second.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(second.Stderr().trimmed(), kBroughtToFront);

    EXPECT_EQ(Snapshot(data), before);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(testing::LockHolder(lockFile), first.Pid());

    ASSERT_TRUE(first.Signal(SIGTERM));
    ASSERT_TRUE(first.WaitForEnd());
    EXPECT_EQ(first.ExitCode(), 0);
}

// Where the running copy cannot be reached (it has no runtime folder, or is
// an older one), the second start says so in a box and ends.
TEST(InstanceLock, ASecondStartThatCannotReachTheFirstSaysSoAndEnds) {
    testing::TempDir home;
    const fs::path data = RunningProgram::DataDirectory(home.Path());
    const fs::path lockFile = data / InstanceLock::kFileName;

    RunningProgram first(home.Path());
    first.UnsetEnvironment("XDG_RUNTIME_DIR");
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, first.Pid()));
    // The first copy has been open for an hour: its lock still counts.
    fs::last_write_time(lockFile, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::map<std::string, FileState> before = Snapshot(data);

    RunningProgram second(home.Path());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.WaitForStderr(kAlreadyOpen)) << second.Stderr().toStdString();
    // Its box waits for an OK nobody can press here; a request to terminate
    // ends it as well.
    ASSERT_TRUE(second.Running());
    ASSERT_TRUE(second.Signal(SIGTERM));
    ASSERT_TRUE(second.WaitForEnd());
    EXPECT_EQ(second.ExitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.ExitCode(), 0);

    EXPECT_EQ(Snapshot(data), before);
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(testing::LockHolder(lockFile), first.Pid());

    ASSERT_TRUE(first.Signal(SIGTERM));
    ASSERT_TRUE(first.WaitForEnd());
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_FALSE(first.Stderr().contains(kAlreadyOpen));
}

// A copy that crashed leaves its lock file behind; the next copy takes it
// over, and removes what the crashed copy's saves left half way.
TEST(InstanceLock, ALockLeftByACrashedCopyDoesNotKeepTheNextOneOut) {
    testing::TempDir home;
    const fs::path data = RunningProgram::DataDirectory(home.Path());
    const fs::path lockFile = data / InstanceLock::kFileName;

    RunningProgram crashed(home.Path());
    ASSERT_TRUE(crashed.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, crashed.Pid()));
    const qint64 crashedPid = crashed.Pid();
    ASSERT_TRUE(crashed.Signal(SIGKILL));
    ASSERT_TRUE(crashed.WaitForEnd());
    ASSERT_EQ(testing::LockHolder(lockFile), crashedPid) << "the lock file should remain";
    testing::WriteBytes(data / ".rolmena-Ab12Cd", "half a save");
    testing::WriteBytes(data / "Rolmena.lst", "1\r\n\"Ana\",");

    RunningProgram next(home.Path());
    ASSERT_TRUE(next.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, next.Pid())) << next.Stderr().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(data / ".rolmena-Ab12Cd"); }, 30000));
    EXPECT_TRUE(next.Running());
    EXPECT_EQ(testing::ReadBytes(data / "Rolmena.lst"), "1\r\n\"Ana\",");

    ASSERT_TRUE(next.Signal(SIGTERM));
    ASSERT_TRUE(next.WaitForEnd());
    EXPECT_EQ(next.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.ExitCode(), 0);
    EXPECT_FALSE(next.Stderr().contains(kAlreadyOpen)) << next.Stderr().toStdString();
}

// What a power cut leaves: an empty lock file, hours old.
TEST(InstanceLock, AnEmptyLockFileDoesNotKeepTheProgramFromStarting) {
    testing::TempDir home;
    const fs::path data = RunningProgram::DataDirectory(home.Path());
    const fs::path lockFile = data / InstanceLock::kFileName;
    fs::create_directories(data);
    testing::WriteBytes(lockFile, "");
    fs::last_write_time(lockFile, fs::file_time_type::clock::now() - std::chrono::hours(2));

    RunningProgram program(home.Path());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, program.Pid()))
        << program.Stderr().toStdString();
    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_FALSE(program.Stderr().contains(kAlreadyOpen)) << program.Stderr().toStdString();
}

// Where the data directory cannot be made, no lock can be either: the program
// starts all the same, and every save says what is wrong.
TEST(InstanceLock, NoDataDirectoryDoesNotKeepTheProgramFromStarting) {
    testing::TempDir home;
    testing::WriteBytes(home.Path() / "data", "a file where the directory should be");

    RunningProgram program(home.Path());
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_FALSE(program.Stderr().contains(kAlreadyOpen)) << program.Stderr().toStdString();
}

// A home whose name is not UTF-8 (Latin-1 bytes, from an older system) is
// the home the program keeps its files in.
TEST(InstanceLock, AHomeNamedInLatin1IsTheHomeUsed) {
    testing::TempDir base;
    const std::string home = (base.Path() / "jos\xE9").string();
    const fs::path data = fs::path(home) / ".local" / "share" / "Rolmena";
    fs::create_directories(data);
    testing::WriteBytes(data / "Rolmena.lst", "1\r\n\"Ana\",");

    RunningProgram program(base.Path());
    program.UnsetEnvironment("XDG_DATA_HOME");
    ASSERT_TRUE(program.StartWithBytes({}, {{"HOME", home}}));
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(data / InstanceLock::kFileName, program.Pid()))
        << program.Stderr().toStdString();
    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ExitCode(), 0);
    EXPECT_EQ(testing::ReadBytes(data / "Rolmena.lst"), "1\r\n\"Ana\",");
    // Nothing was made under another name beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"jos\xE9", "runtime"}));
}

}  // namespace
}  // namespace rolmena
