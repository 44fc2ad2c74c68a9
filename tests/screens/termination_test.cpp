// Log-off, shutdown, Ctrl-C and Ctrl-\: the request to terminate reaches the
// program as a Qt signal, and the program ends cleanly on it.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

#include "platform/qt/instance_lock.h"
#include "platform/qt/termination_requests.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

struct Request {
    int signalNumber;
    const char* name;
};

// Log-off and shutdown send SIGTERM or SIGHUP, a terminal SIGINT (Ctrl-C) or
// SIGQUIT (Ctrl-\).
constexpr Request kRequests[] = {
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
    {SIGINT, "SIGINT"},
    {SIGQUIT, "SIGQUIT"},
};

TEST(TerminationRequests, EveryRequestArrivesAsASignalOnTheEventLoop) {
    TerminationRequests requests;
    QSignalSpy spy(&requests, &TerminationRequests::Requested);
    for (const Request& request : kRequests) {
        ASSERT_EQ(std::raise(request.signalNumber), 0);
        ASSERT_TRUE(spy.wait(10000)) << "no request after " << request.name;
    }
    EXPECT_EQ(spy.count(), std::size(kRequests));
}

// The real program, asked to terminate as soon as it has started, ends by its
// own way out: a normal exit with code 0, the lock on its data directory given
// back. Killed by the signal instead, it would lose what was added since the
// last save.
TEST(TerminationRequests, TheProgramEndsCleanlyOnEveryRequest) {
    for (const Request& request : kRequests) {
        SCOPED_TRACE(request.name);
        testing::TempDir home;
        const std::filesystem::path lockFile =
            testing::RunningProgram::DataDirectory(home.Path()) / InstanceLock::kFileName;
        testing::RunningProgram program(home.Path());
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.Signal(request.signalNumber));
        ASSERT_TRUE(program.WaitForEnd()) << "still running";
        EXPECT_EQ(program.ExitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_FALSE(std::filesystem::exists(lockFile));
    }
}

}  // namespace
}  // namespace rolmena
