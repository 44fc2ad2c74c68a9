#include "caldav/publish_account.h"

#include "caldav/program_settings.h"
#include "caldav/server_address.h"

namespace rolmena::caldav {

namespace {

// One group per member. The name is encoded so that any name, the empty one
// included, makes one group of its own: "caldav/@Ana".
QString Group(const QString& owner) {
    return QStringLiteral("caldav/@") + QString::fromLatin1(QUrl::toPercentEncoding(owner));
}

}  // namespace

std::optional<PublishAccount> LoadPublishAccount(const QString& owner) {
    QSettings settings = ProgramSettings();
    settings.beginGroup(Group(owner));
    PublishAccount account{
        QUrl(settings.value(QStringLiteral("server")).toString(), QUrl::StrictMode),
        settings.value(QStringLiteral("user")).toString(),
        QUrl(settings.value(QStringLiteral("calendar")).toString(), QUrl::StrictMode)};
    // A hand-edited file is held to the same rule as the set-up box.
    if (!IsAllowedAddress(account.server) || !IsAllowedAddress(account.calendar) ||
        !SameOrigin(account.server, account.calendar)) {
        return std::nullopt;
    }
    return account;
}

void SavePublishAccount(const QString& owner, const PublishAccount& account) {
    QSettings settings = ProgramSettings();
    settings.beginGroup(Group(owner));
    settings.setValue(QStringLiteral("server"), account.server.toString(QUrl::FullyEncoded));
    settings.setValue(QStringLiteral("user"), account.user);
    settings.setValue(QStringLiteral("calendar"), account.calendar.toString(QUrl::FullyEncoded));
    settings.endGroup();
    settings.sync();
}

void RemovePublishAccount(const QString& owner) {
    QSettings settings = ProgramSettings();
    settings.remove(Group(owner));
    settings.sync();
}

}  // namespace rolmena::caldav
