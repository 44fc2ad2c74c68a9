#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <vector>

// What a member's publishing knows between runs, kept in the data directory
// beside the listing as "<name>.caldav": the events this program put in the
// calendar (their addresses and the ETags the server last gave them), so
// that it touches no other event there, and the changes still waiting to be
// sent, so that a change made while the server could not be reached goes
// out after a restart too.
namespace rolmena::caldav {

inline constexpr std::string_view kPublishStateExtension = ".caldav";

// An event this program published.
struct PublishedEvent {
    QString href;         // the resource's path on the server, decoded
    QByteArray etag;      // as the server last gave it; empty when not known
    QString fingerprint;  // of the entry it was written from; empty when the
                          // server's copy was changed by someone else
    friend bool operator==(const PublishedEvent&, const PublishedEvent&) = default;
};

enum class ChangeKind {
    Create,   // an entry the calendar does not have yet
    Replace,  // an event to write again: its entry changed, or someone edited it
    Delete,   // an event whose entry was deleted or has expired
};

struct WaitingChange {
    QString uid;
    ChangeKind kind = ChangeKind::Create;
    friend bool operator==(const WaitingChange&, const WaitingChange&) = default;
};

struct PublishState {
    QUrl calendar;                                // what the events below belong to
    std::map<QString, PublishedEvent> published;  // by UID
    std::vector<WaitingChange> waiting;
    // Events whose creation was sent and not yet confirmed: written before
    // the request goes, so that an event the server kept from a run that was
    // killed before hearing the answer is still known as this program's, and
    // is taken out when its entry is gone.
    std::set<QString> intended;

    friend bool operator==(const PublishState&, const PublishState&) = default;
};

// The file of a member (`owner` Windows-1252). Throws UnsafeNameError for a
// name that is no plain file name.
std::filesystem::path PublishStateFile(const std::filesystem::path& dataDirectory,
                                       std::string_view owner);

// What the file holds for `calendar`: a file kept for another calendar says
// nothing of this one, and no file, nothing at all. A file that cannot be
// read as this program writes it is copied aside first (see KeepCopyAside)
// and read as empty; `damaged` says so.
struct LoadedState {
    PublishState state;
    bool damaged = false;
    std::filesystem::path copy;  // where a damaged file was copied to
};
LoadedState LoadPublishState(const std::filesystem::path& file, const QUrl& calendar);

// Replaces the file whole or not at all. Throws FileError.
void SavePublishState(const std::filesystem::path& file, const PublishState& state);

// The state as the file holds it, and back: JSON, UTF-8.
QByteArray EncodePublishState(const PublishState& state);
bool DecodePublishState(const QByteArray& bytes, PublishState& state);

}  // namespace rolmena::caldav
