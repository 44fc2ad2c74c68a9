#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <sys/prctl.h>

#include <csignal>

#include "support/virtual_display.h"

// A calendar server that misbehaves as the test asks (hostile_server.py, on
// python3): keeps nothing, drips, never ends, sends 50 MB or an endless
// header. Plain http on 127.0.0.1, as a server on this computer may be; on a
// port it picks; stopped by its process id.
namespace rolmena::testing {

class HostileServer {
  public:
    ~HostileServer() { Stop(); }

    static bool Installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
    }

    bool Start(const char* mode) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral(ROLMENA_HOSTILE_SERVER), QString::fromLatin1(mode)});
        if (!process_.waitForStarted(10000)) {
            return false;
        }
        // "ready <port>" once it listens.
        QByteArray said;
        QDeadlineTimer deadline(30000);
        while (!said.contains('\n')) {
            if (process_.state() != QProcess::Running ||
                !process_.waitForReadyRead(int(deadline.remainingTime()))) {
                return false;
            }
            said += process_.readAllStandardOutput();
        }
        port_ = said.trimmed().split(' ').value(1).toInt();
        // From now on what it says is its log.
        process_.setReadChannel(QProcess::StandardError);
        return port_ != 0;
    }
    void Stop() { StopProcess(process_, 30000); }

    QUrl Url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port_) + path);
    }
    // One line per request answered: "<method> <path> <status> <bytes sent>".
    QString Log() {
        log_ += QString::fromUtf8(process_.readAllStandardError());
        return log_;
    }
    // The requests it has answered so far.
    int Requests() { return int(Log().count(QLatin1Char('\n'))); }
    // Waits until it has answered `count` requests; false when it has not
    // within `milliseconds`.
    bool WaitForRequests(int count, int milliseconds = 60000) {
        QDeadlineTimer deadline(milliseconds);
        while (Requests() < count) {
            if (!process_.waitForReadyRead(int(deadline.remainingTime()))) {
                return false;
            }
        }
        return true;
    }

  private:
    QProcess process_;
    int port_ = 0;
    QString log_;
};

}  // namespace rolmena::testing
