#include "screens/notification_server.h"

namespace rolmena::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

NotificationServer::NotificationServer(QDBusConnection connection)
    : connection_(std::move(connection)) {
    serving_ = connection_.isConnected() &&
               connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               connection_.registerService(kService);
}

NotificationServer::~NotificationServer() {
    connection_.unregisterService(kService);
    connection_.unregisterObject(kPath);
}

uint NotificationServer::Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                                const QString& summary, const QString& body,
                                const QStringList& actions, const QVariantMap& hints,
                                int expire_timeout) {
    received_.push_back(
        {app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    return uint(received_.size());
}

QStringList NotificationServer::GetCapabilities() {
    return capabilities_;
}

QString NotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                 QString& spec_version) {
    vendor = QStringLiteral("Rolmena tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("Recording server");
}

void NotificationServer::CloseNotification(uint) {}

}  // namespace rolmena::testing
