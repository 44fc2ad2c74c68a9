// Log-off and shutdown: the system's request to terminate reaches the program
// as a Qt signal, and the program ends cleanly on it.

#include <gtest/gtest.h>

#include <pthread.h>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>

#include "platform/qt/termination_requests.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

TEST(TerminationRequests, SigtermAndSighupArriveAsASignalOnTheEventLoop) {
    TerminationRequests requests;
    QSignalSpy spy(&requests, &TerminationRequests::Requested);
    for (const int signalNumber : {SIGTERM, SIGHUP}) {
        ASSERT_EQ(std::raise(signalNumber), 0);
        ASSERT_TRUE(spy.wait(10000)) << "no request after signal " << signalNumber;
    }
    EXPECT_EQ(spy.count(), 2);
}

TEST(TerminationRequests, TheProgramEndsOnSigterm) {
    testing::TempDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(home.Path().string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home.Path() / "data").string()));
    program.setProcessEnvironment(environment);

    // The program starts with SIGTERM blocked, as it inherits this thread's
    // mask, so a request sent before it listens waits for it instead of
    // killing it.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &terminate, &previous), 0);
    program.start(QStringLiteral(ROLMENA_BINARY), {});
    const bool started = program.waitForStarted(10000);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(started);

    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace rolmena
