#include "platform/qt/termination_requests.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace rolmena {

#ifdef Q_OS_UNIX

namespace {

// The signal handler may only write to a socket; the event loop reads the
// other end and goes on from there.
int sockets[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
}

// Log-off and shutdown send SIGTERM or SIGHUP; Ctrl-C in a terminal sends
// SIGINT and Ctrl-\ SIGQUIT. Each would otherwise end the program on the spot
// and lose what was added since the last save.
constexpr int kRequests[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void Handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(sockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::OnReadable);
    sigset_t requests;
    sigemptyset(&requests);
    for (const int signalNumber : kRequests) {
        Handle(signalNumber, OnSignal);
        sigaddset(&requests, signalNumber);
    }
    // A request that came while the signals were blocked is delivered now.
    pthread_sigmask(SIG_UNBLOCK, &requests, nullptr);
}

TerminationRequests::~TerminationRequests() {
    if (notifier_ == nullptr) {
        return;
    }
    for (const int signalNumber : kRequests) {
        Handle(signalNumber, SIG_DFL);
    }
    ::close(sockets[0]);
    ::close(sockets[1]);
    sockets[0] = sockets[1] = -1;
}

void TerminationRequests::OnReadable() {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(sockets[1], &byte, 1);
    emit Requested();
}

#else

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {}
TerminationRequests::~TerminationRequests() = default;
void TerminationRequests::OnReadable() {}

#endif

}  // namespace rolmena
