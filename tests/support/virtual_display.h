#pragma once

// Helper processes of a test's own: stopping one, and an X server (Xvfb) on a
// display number it picks itself. Qt alone; x11_display.h adds what looks at
// the windows.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <string>

namespace rolmena::testing {

// Stops a helper process by its id, gently first.
// A process that will not end within `patience` milliseconds is killed.
inline void StopProcess(QProcess& process, int patience = 10000) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();  // SIGTERM to its process id
        if (!process.waitForFinished(patience)) {
            process.kill();
            process.waitForFinished(patience);
        }
    }
}

// An X server of the test's own, on a display number it picks itself.
class VirtualDisplay {
  public:
    static bool Installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
    }

    VirtualDisplay() {
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24")});
        if (!server_.waitForStarted(10000)) {
            return;
        }
        // The number comes once the server accepts connections.
        while (!server_.canReadLine() && server_.waitForReadyRead(30000)) {
        }
        const QByteArray line = server_.readLine().trimmed();
        if (!line.isEmpty()) {
            name_ = ":" + line.toStdString();
        }
    }
    ~VirtualDisplay() { StopProcess(server_); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server did not start.
    const std::string& Name() const { return name_; }

  private:
    QProcess server_;
    std::string name_;
};

}  // namespace rolmena::testing
