#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "private_keyring.h"

namespace rolmena::testing {

namespace {
std::unique_ptr<PrivateKeyring> keyring;
}

const PrivateKeyring& TestKeyring() {
    return *keyring;
}

}  // namespace rolmena::testing

// Publishing runs against calendar servers and a keyring the tests start
// themselves; the user's settings, keyring and session bus stay out of reach.
int main(int argc, char* argv[]) {
    // The listings' times are in a zone with summer time.
    setenv("TZ", "Europe/Lisbon", 1);
    tzset();
    const QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (scratch.path() + QStringLiteral("/data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QtKeychain picks its keyring by the desktop: the Secret Service's.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qunsetenv("KDE_FULL_SESSION");
    qunsetenv("KDE_SESSION_VERSION");
    // Until the private bus runs, nothing may reach the desktop's.
    qputenv(
        "DBUS_SESSION_BUS_ADDRESS",
        (QStringLiteral("unix:path=") + scratch.path() + QStringLiteral("/no-bus")).toLocal8Bit());

    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    rolmena::testing::keyring = std::make_unique<rolmena::testing::PrivateKeyring>(
        std::filesystem::path(scratch.path().toStdString()) / "keyring");
    if (rolmena::testing::keyring->Running()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", rolmena::testing::keyring->BusAddress().toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    rolmena::testing::keyring.reset();
    return result;
}
