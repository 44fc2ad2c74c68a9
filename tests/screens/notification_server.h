#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace rolmena::testing {

// A freedesktop notification server that shows nothing and records every
// notification it is sent, on a bus connection of its own.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Takes the service's name on the bus that `connection` reaches.
    explicit NotificationServer(QDBusConnection connection);
    ~NotificationServer() override;

    bool Serving() const { return serving_; }
    // What it says it can do; a desktop's usual server reads markup in the
    // body.
    void SetCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }
    const std::vector<Received>& Notifications() const { return received_; }

  public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& spec_version);
    void CloseNotification(uint id);

  private:
    QDBusConnection connection_;
    bool serving_ = false;
    std::vector<Received> received_;
    QStringList capabilities_{QStringLiteral("body"), QStringLiteral("body-markup")};
};

}  // namespace rolmena::testing
