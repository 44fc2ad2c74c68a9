#include "guide_feed/guide_origin.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace rolmena {

namespace {

// The user's settings of this program, ~/.config/Rolmena/Rolmena.conf on
// Linux, as the rest of the program keeps them.
QSettings ProgramSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Rolmena"),
                     QStringLiteral("Rolmena"));
}

const QString kKindKey = QStringLiteral("guide/kind");
const QString kFileKey = QStringLiteral("guide/file");
const QString kAddressKey = QStringLiteral("guide/address");

}  // namespace

std::optional<GuideOrigin> GuideOrigin::FromText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // "scheme://": an address, which only the web's two schemes are.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    if (const QRegularExpressionMatch match = scheme.match(trimmed); match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        const QUrl url(trimmed, QUrl::StrictMode);
        if ((name != QLatin1String("http") && name != QLatin1String("https")) || !url.isValid() ||
            url.host().isEmpty()) {
            return std::nullopt;
        }
        GuideOrigin origin;
        origin.kind = Kind::Address;
        origin.address = url;
        return origin;
    }
    QString path = trimmed;
    if (path == QLatin1String("~")) {
        path = QDir::homePath();
    } else if (path.startsWith(QLatin1String("~/"))) {
        path = QDir::homePath() + path.mid(1);
    }
    GuideOrigin origin;
    origin.kind = Kind::File;
    origin.file = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    return origin;
}

QString GuideOrigin::Describe() const {
    if (kind == Kind::Address) {
        // The user and password of an address are never shown.
        return address.toDisplayString(QUrl::RemoveUserInfo);
    }
    return file;
}

std::optional<GuideOrigin> SavedGuideOrigin() {
    const QSettings settings = ProgramSettings();
    const QString kind = settings.value(kKindKey).toString();
    if (kind == QLatin1String("address")) {
        // Read as if typed, so that a hand-edited setting is held to the same
        // rules.
        std::optional<GuideOrigin> origin =
            GuideOrigin::FromText(settings.value(kAddressKey).toString());
        if (origin && origin->kind == GuideOrigin::Kind::Address) {
            return origin;
        }
    } else if (kind == QLatin1String("file")) {
        const QString file = settings.value(kFileKey).toString();
        if (!file.isEmpty() && QDir::isAbsolutePath(file)) {
            GuideOrigin origin;
            origin.file = QDir::cleanPath(file);
            return origin;
        }
    }
    return std::nullopt;
}

void SaveGuideOrigin(const GuideOrigin& origin) {
    QSettings settings = ProgramSettings();
    if (origin.kind == GuideOrigin::Kind::Address) {
        settings.setValue(kKindKey, QStringLiteral("address"));
        // The settings file holds no password: one in the address serves for
        // this run only.
        settings.setValue(kAddressKey, origin.address.toString(QUrl::RemovePassword));
        settings.remove(kFileKey);
    } else {
        settings.setValue(kKindKey, QStringLiteral("file"));
        settings.setValue(kFileKey, origin.file);
        settings.remove(kAddressKey);
    }
    settings.sync();
}

}  // namespace rolmena
