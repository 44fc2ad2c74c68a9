// One running copy per data directory: a second copy would save what it holds
// in memory over the first one's files.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "platform/qt/instance_lock.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using testing::RunningProgram;

const QString kAlreadyOpen =
    QStringLiteral("O Rolmena já está aberto nesta conta.\nUse a janela que já está aberta.");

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

TEST(InstanceLock, ASecondCopySaysSoAndLeavesTheFirstCopysFilesAlone) {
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

// A copy that crashed leaves its lock file behind; the next copy takes it over.
TEST(InstanceLock, ALockLeftByACrashedCopyDoesNotKeepTheNextOneOut) {
    testing::TempDir home;
    const fs::path lockFile = RunningProgram::DataDirectory(home.Path()) / InstanceLock::kFileName;

    RunningProgram crashed(home.Path());
    ASSERT_TRUE(crashed.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, crashed.Pid()));
    const qint64 crashedPid = crashed.Pid();
    ASSERT_TRUE(crashed.Signal(SIGKILL));
    ASSERT_TRUE(crashed.WaitForEnd());
    ASSERT_EQ(testing::LockHolder(lockFile), crashedPid) << "the lock file should remain";

    RunningProgram next(home.Path());
    ASSERT_TRUE(next.Start());
    ASSERT_TRUE(testing::WaitUntilLockHeldBy(lockFile, next.Pid())) << next.Stderr().toStdString();
    EXPECT_TRUE(next.Running());

    ASSERT_TRUE(next.Signal(SIGTERM));
    ASSERT_TRUE(next.WaitForEnd());
    EXPECT_EQ(next.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(next.ExitCode(), 0);
    EXPECT_FALSE(next.Stderr().contains(kAlreadyOpen)) << next.Stderr().toStdString();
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

}  // namespace
}  // namespace rolmena
