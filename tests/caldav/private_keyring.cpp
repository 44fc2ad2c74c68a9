/*
 * Runs a Secret Service for the tests: gnome-keyring-daemon started on a private session bus, with
 * its home, data and runtime folders inside the given directory. The constructor makes the
 * folders, starts the daemon with those variables, feeds it the login password on standard input,
 * and waits for the secrets service name to appear on the bus. Running() reports whether all of
 * that worked. Lookup reads an entry back with secret-tool on the same bus, and the destructor
 * stops the daemon.
 */
#include "private_keyring.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>

namespace rolmena::testing {

PrivateKeyring::PrivateKeyring(const std::filesystem::path& directory) : bus_(directory / "bus") {
    // Without a bus or the daemon's executable, running_ stays false and callers skip their tests.
    if (!bus_.Running() ||
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        return;
    }
    std::filesystem::create_directories(directory / "data");
    std::filesystem::create_directories(directory / "run");
    // Only the owner may use the runtime folder, as XDG_RUNTIME_DIR is expected to be.
    std::filesystem::permissions(directory / "run", std::filesystem::perms::owner_all);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    // HOME and the XDG folders all point inside directory, so the keyring files are written under
    // the temporary folder.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(directory.string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       QString::fromStdString((directory / "data").string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString((directory / "run").string()));
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test run that dies takes its keyring with it.
    daemon_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // --unlock reads the login keyring's password on its standard input,
    // making the keyring with it the first time.
    daemon_.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                   QStringLiteral("--components=secrets")});
    // A daemon that has not started within 10 s leaves running_ false.
    if (!daemon_.waitForStarted(10000)) {
        return;
    }
    daemon_.write("senha do chaveiro de teste");
    // Closing standard input ends the password, so the daemon does not wait for more.
    daemon_.closeWriteChannel();
    const QDBusConnection connection = bus_.Connect(QStringLiteral("keyring-probe"));
    // Polls the private bus for up to 30 s; running_ is true only once the secrets service name is
    // registered there.
    running_ = QTest::qWaitFor(
        [&] {
            return connection.interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.secrets"));
        },
        30000);
}

PrivateKeyring::~PrivateKeyring() {
    // Sends SIGTERM first and falls back to SIGKILL if the daemon is still running after 10 s.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10000)) {
            daemon_.kill();
            daemon_.waitForFinished(10000);
        }
    }
}

QString PrivateKeyring::Lookup(const QString& key) const {
    QProcess lookup;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.Address());
    lookup.setProcessEnvironment(environment);
    // QtKeychain's attributes: the entry's key as "user", the service as
    // "server".
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"),
                  QStringLiteral("org.rolmena.Rolmena")});
    // A timeout or a non-zero exit gives an empty string; otherwise the tool's standard output is
    // returned unchanged.
    if (!lookup.waitForFinished(30000) || lookup.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

}  // namespace rolmena::testing
