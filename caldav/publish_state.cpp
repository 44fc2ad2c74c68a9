/*
 * Stores, per member, what has been published to one calendar. For each UID it keeps the href,
 * ETag and fingerprint, along with the changes still waiting and the UIDs recorded as intended, as
 * an indented JSON file named after the listing file. Decode builds into a fresh state and assigns
 * it only once every record passes, so a bad file leaves the caller's state untouched.
 * LoadPublishState starts from an empty state for the given calendar and adopts a file only if it
 * names that same calendar. An undecodable file is marked damaged and a copy is tried aside.
 * SavePublishState rewrites the whole file from the encoded bytes.
 */
#include "caldav/publish_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <iterator>
#include <string>

#include "core/data_files.h"
#include "core/durable_file.h"
#include "core/file_error.h"

namespace rolmena::caldav {

namespace {

// Decode rejects any other value; a missing "format" reads as 0 and is rejected too.
constexpr int kFormat = 1;

// KindName and KindFromName share these names, so a kind written and read back is the same kind;
// any other name fails decoding.
const char* KindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Create:
            return "create";
        case ChangeKind::Replace:
            return "replace";
        case ChangeKind::Delete:
            return "delete";
    }
    return "";
}

bool KindFromName(const QString& name, ChangeKind& kind) {
    for (const ChangeKind candidate :
         {ChangeKind::Create, ChangeKind::Replace, ChangeKind::Delete}) {
        if (name == QLatin1String(KindName(candidate))) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

std::filesystem::path PublishStateFile(const std::filesystem::path& dataDirectory,
                                       std::string_view owner) {
    // The listing file's rule decides which names make files; this one sits
    // beside it, "Ana.caldav" beside "Ana.pgl".
    std::u8string name = ListingFile(dataDirectory, owner).filename().u8string();
    // Relies on ListingFile's name ending in kListingExtension: the cut is by length alone.
    name.resize(name.size() - kListingExtension.size());
    name.append(kPublishStateExtension.begin(), kPublishStateExtension.end());
    return dataDirectory / std::filesystem::path(name);
}

QByteArray EncodePublishState(const PublishState& state) {
    QJsonArray published;
    for (const auto& [uid, event] : state.published) {
        // The ETag goes out with fromLatin1 and comes back with toLatin1, so its bytes round-trip
        // one to one.
        published.append(QJsonObject{{QStringLiteral("uid"), uid},
                                     {QStringLiteral("href"), event.href},
                                     {QStringLiteral("etag"), QString::fromLatin1(event.etag)},
                                     {QStringLiteral("fingerprint"), event.fingerprint}});
    }
    QJsonArray waiting;
    for (const WaitingChange& change : state.waiting) {
        waiting.append(
            QJsonObject{{QStringLiteral("uid"), change.uid},
                        {QStringLiteral("change"), QLatin1String(KindName(change.kind))}});
    }
    QJsonArray intended;
    for (const QString& uid : state.intended) {
        intended.append(uid);
    }
    const QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("calendar"), state.calendar.toString(QUrl::FullyEncoded)},
        {QStringLiteral("published"), published},
        {QStringLiteral("waiting"), waiting},
        {QStringLiteral("intended"), intended}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool DecodePublishState(const QByteArray& bytes, PublishState& state) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject root = document.object();
    // "intended" is not required here; a missing etag or fingerprint is not checked either and
    // reads as empty.
    if (root.value(QStringLiteral("format")).toInt() != kFormat ||
        !root.value(QStringLiteral("calendar")).isString() ||
        !root.value(QStringLiteral("published")).isArray() ||
        !root.value(QStringLiteral("waiting")).isArray()) {
        return false;
    }
    PublishState read;
    read.calendar = QUrl(root.value(QStringLiteral("calendar")).toString(), QUrl::StrictMode);
    for (const QJsonValue& item : root.value(QStringLiteral("published")).toArray()) {
        const QJsonObject event = item.toObject();
        const QString uid = event.value(QStringLiteral("uid")).toString();
        const QString href = event.value(QStringLiteral("href")).toString();
        // One entry without uid or href fails the whole file; a repeated uid overwrites, so the
        // last one wins.
        if (uid.isEmpty() || href.isEmpty()) {
            return false;
        }
        read.published[uid] = {href, event.value(QStringLiteral("etag")).toString().toLatin1(),
                               event.value(QStringLiteral("fingerprint")).toString()};
    }
    for (const QJsonValue& item : root.value(QStringLiteral("waiting")).toArray()) {
        const QJsonObject change = item.toObject();
        // Only the uid is set here; the kind is filled in by KindFromName, which must succeed.
        WaitingChange waiting{change.value(QStringLiteral("uid")).toString()};
        if (waiting.uid.isEmpty() ||
            !KindFromName(change.value(QStringLiteral("change")).toString(), waiting.kind)) {
            return false;
        }
        read.waiting.push_back(waiting);
    }
    // Files written before creations were recorded ahead have none.
    for (const QJsonValue& item : root.value(QStringLiteral("intended")).toArray()) {
        if (!item.isString() || item.toString().isEmpty()) {
            return false;
        }
        read.intended.insert(item.toString());
    }
    // The only assignment to the caller's state, reached after every check passed.
    state = std::move(read);
    return true;
}

LoadedState LoadPublishState(const std::filesystem::path& file, const QUrl& calendar) {
    LoadedState loaded;
    loaded.state.calendar = calendar;
    std::error_code error;
    // An error while checking counts as absent: an empty state, not marked damaged.
    if (!std::filesystem::exists(file, error)) {
        return loaded;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PublishState read;
    // A file that exists but cannot be opened gives no bytes, fails decoding and is treated as
    // damaged.
    if (!in.bad() && DecodePublishState(QByteArray::fromStdString(bytes), read)) {
        // A sound file for another calendar is ignored but not damaged: the empty state is
        // returned, and the next save replaces it.
        if (read.calendar == calendar) {
            loaded.state = std::move(read);
        }
        return loaded;
    }
    loaded.damaged = true;
    // If keeping the copy fails, damaged stays set and the copy path stays empty.
    try {
        loaded.copy = KeepCopyAside(file).path;
    } catch (const FileError&) {
        // The copy is what a damaged file earns; without it the file is
        // still not read.
    }
    return loaded;
}

void SavePublishState(const std::filesystem::path& file, const PublishState& state) {
    const QByteArray bytes = EncodePublishState(state);
    // The whole file is written from the encoded bytes on every save; a qsizetype size is never
    // negative, so the cast keeps it.
    ReplaceFile(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace rolmena::caldav
