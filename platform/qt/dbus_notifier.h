#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "platform/notifier.h"

class QDBusPendingCallWatcher;

namespace rolmena {

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on a D-Bus bus. Nothing waits for the
// service: the first notification asks it whether it reads markup in the
// body, and goes out with those that follow once it has answered. With no
// bus, or no service on it, nothing is shown and nothing fails.
class DBusNotifier : public Notifier {
  public:
    // On the session bus, reached only when the first notification goes out,
    // so that starting the program never waits for the bus. `picture` goes
    // with every notification, for a server that finds no icon by the
    // program's name (a build that is not installed).
    explicit DBusNotifier(QString applicationId, const QImage& picture = QImage());
    // On `bus`.
    explicit DBusNotifier(QDBusConnection bus, QString applicationId = QString(),
                          const QImage& picture = QImage());
    ~DBusNotifier() override;
    DBusNotifier(const DBusNotifier&) = delete;
    DBusNotifier& operator=(const DBusNotifier&) = delete;

    void Notify(const Notification& notification) override;

    // Whether notifications wait for the service to say what it reads.
    bool Waiting() const { return asking_ != nullptr; }

  private:
    void AskCapabilities();
    void Send(const Notification& notification);

    std::optional<QDBusConnection> bus_;
    QString applicationId_;
    QVariant picture_;  // the image-data hint; nothing without a picture
    // Whether the service reads markup in the body; unknown until it answers.
    std::optional<bool> bodyMarkup_;
    std::unique_ptr<QDBusPendingCallWatcher> asking_;
    std::vector<Notification> waiting_;
};

}  // namespace rolmena
