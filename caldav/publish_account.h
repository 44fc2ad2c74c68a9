#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Where a member's listing is published: the server, the user there and the
// calendar. One for each member of the household, kept in the settings file;
// the password is not among them (see password_store.h).
namespace rolmena::caldav {

struct PublishAccount {
    QUrl server;  // as the user gave it, https (or http on this computer)
    QString user;
    QUrl calendar;  // the calendar collection, ending in "/"

    friend bool operator==(const PublishAccount&, const PublishAccount&) = default;
};

// `owner` is the member's name as the screens show it (UTF-8).
std::optional<PublishAccount> LoadPublishAccount(const QString& owner);
void SavePublishAccount(const QString& owner, const PublishAccount& account);
void RemovePublishAccount(const QString& owner);

}  // namespace rolmena::caldav
