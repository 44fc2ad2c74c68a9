#pragma once

#include <QDBusConnection>
#include <QString>

#include "platform/notifier.h"

namespace rolmena {

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on a D-Bus bus, the session bus unless told
// otherwise. Each notification is sent without waiting for an answer: with
// no bus, or no service on it, nothing is shown and nothing fails.
class DBusNotifier : public Notifier {
  public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QString applicationId = QString());

    void Notify(const Notification& notification) override;

  private:
    QDBusConnection bus_;
    QString applicationId_;
};

}  // namespace rolmena
