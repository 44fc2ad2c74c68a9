#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>

// A D-Bus session bus of the test's own: a dbus-daemon listening in a
// temporary directory, which starts no service by itself, so nothing on it
// reaches the desktop the tests run on.
namespace rolmena::testing {

class PrivateSessionBus {
  public:
    explicit PrivateSessionBus(const std::filesystem::path& directory) {
        std::filesystem::create_directories(directory);
        const std::filesystem::path config = directory / "session.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC "
                                 "\"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/"
                                 "busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:dir="
                              << directory.string()
                              << "</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + QString::fromStdString(config.string()),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000)) {
            return;
        }
        // The daemon prints its address once it listens.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10000)) {
                daemon_.kill();
                daemon_.waitForFinished(10000);
            }
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool Running() const { return !address_.isEmpty(); }
    const QString& Address() const { return address_; }

    // A connection of its own to the bus, named uniquely in this process.
    QDBusConnection Connect(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name + QString::number(++connections_));
    }

  private:
    QProcess daemon_;
    QString address_;
    mutable int connections_ = 0;
};

// Waits for the answer to a call: every call the same connection sent to the
// same service before it has been handled by then.
inline bool WaitForAnswer(const QDBusPendingCall& call) {
    QDBusPendingCallWatcher watcher(call);
    return QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, 30000) &&
           !watcher.isError();
}

}  // namespace rolmena::testing
