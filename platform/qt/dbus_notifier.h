#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "platform/notifier.h"

namespace rolmena {

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on a D-Bus bus. Each notification is sent
// without waiting for an answer: with no bus, or no service on it, nothing is
// shown and nothing fails.
class DBusNotifier : public Notifier {
  public:
    // On the session bus, reached only when the first notification goes out,
    // so that starting the program never waits for the bus.
    explicit DBusNotifier(QString applicationId);
    // On `bus`.
    explicit DBusNotifier(QDBusConnection bus, QString applicationId = QString());

    void Notify(const Notification& notification) override;

  private:
    std::optional<QDBusConnection> bus_;
    QString applicationId_;
};

}  // namespace rolmena
