#include "platform/qt/dbus_notifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace rolmena {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The urgency levels that freedesktop notification services know.
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;

// Let the notification server choose how long a notification stays.
constexpr int kServerChoosesTimeout = -1;

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

// The picture as the image-data hint: width, height, bytes per row, alpha,
// bits per sample, samples per pixel, and the rows of R, G, B, A bytes.
QVariant ImageData(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument image;
    image.beginStructure();
    image << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
          << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                        qsizetype(rgba.sizeInBytes()));
    image.endStructure();
    return QVariant::fromValue(image);
}

}  // namespace

DBusNotifier::DBusNotifier(QString applicationId, const QImage& picture)
    : applicationId_(std::move(applicationId)), picture_(ImageData(picture)) {}

DBusNotifier::DBusNotifier(QDBusConnection bus, QString applicationId, const QImage& picture)
    : bus_(std::move(bus)),
      applicationId_(std::move(applicationId)),
      picture_(ImageData(picture)) {}

DBusNotifier::~DBusNotifier() = default;

void DBusNotifier::Notify(const Notification& notification) {
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    if (!bus_->isConnected()) {
        return;
    }
    if (bodyMarkup_) {
        Send(notification);
        return;
    }
    waiting_.push_back(notification);
    if (!asking_) {
        AskCapabilities();
    }
}

void DBusNotifier::AskCapabilities() {
    asking_ = std::make_unique<QDBusPendingCallWatcher>(
        bus_->asyncCall(Call(QStringLiteral("GetCapabilities"))));
    QObject::connect(asking_.get(), &QDBusPendingCallWatcher::finished, asking_.get(),
                     [this](QDBusPendingCallWatcher* answer) {
                         const QDBusPendingReply<QStringList> capabilities = *answer;
                         // No service answers with an error: ask again next
                         // time, one may have started by then.
                         if (capabilities.isValid()) {
                             bodyMarkup_ =
                                 capabilities.value().contains(QStringLiteral("body-markup"));
                         }
                         asking_.release()->deleteLater();
                         const std::vector<Notification> waiting = std::move(waiting_);
                         waiting_.clear();
                         for (const Notification& notification : waiting) {
                             Send(notification);
                         }
                     });
}

void DBusNotifier::Send(const Notification& notification) {
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(notification.urgent ? kCriticalUrgency : kNormalUrgency));
    if (!applicationId_.isEmpty()) {
        // The server finds the program's name and icon through its desktop entry.
        hints.insert(QStringLiteral("desktop-entry"), applicationId_);
    }
    if (picture_.isValid()) {
        hints.insert(QStringLiteral("image-data"), picture_);
    }
    // The summary is plain text to every server. The body is markup to those
    // that say so: the texts come from the listing and the channels, so what
    // looks like a tag or an entity there is written as text.
    QString body = QString::fromStdString(notification.body);
    if (bodyMarkup_.value_or(false)) {
        body = body.toHtmlEscaped();
    }
    QDBusMessage call = Call(QStringLiteral("Notify"));
    call << QStringLiteral("Rolmena") << uint(0) << applicationId_
         << QString::fromStdString(notification.summary) << body << QStringList() << hints
         << kServerChoosesTimeout;
    // No service on the bus answers with an error that nobody waits for.
    bus_->send(call);
}

}  // namespace rolmena
