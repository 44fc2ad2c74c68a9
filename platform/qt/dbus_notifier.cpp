#include "platform/qt/dbus_notifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace rolmena {

namespace {

// The urgency levels that freedesktop notification services know.
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;

// Let the notification server choose how long a notification stays.
constexpr int kServerChoosesTimeout = -1;

}  // namespace

DBusNotifier::DBusNotifier(QString applicationId) : applicationId_(std::move(applicationId)) {}

DBusNotifier::DBusNotifier(QDBusConnection bus, QString applicationId)
    : bus_(std::move(bus)), applicationId_(std::move(applicationId)) {}

void DBusNotifier::Notify(const Notification& notification) {
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    if (!bus_->isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(notification.urgent ? kCriticalUrgency : kNormalUrgency));
    if (!applicationId_.isEmpty()) {
        // The server finds the program's name and icon through its desktop entry.
        hints.insert(QStringLiteral("desktop-entry"), applicationId_);
    }
    call << QStringLiteral("Rolmena") << uint(0) << applicationId_
         << QString::fromStdString(notification.summary)
         << QString::fromStdString(notification.body) << QStringList() << hints
         << kServerChoosesTimeout;
    // No service on the bus answers with an error that nobody waits for.
    bus_->send(call);
}

}  // namespace rolmena
