#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "caldav/dav_client.h"
#include "caldav/password_store.h"
#include "caldav/publish_account.h"
#include "caldav/publish_plan.h"
#include "caldav/publish_state.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"
#include "platform/clock.h"

// A member's listing kept published in a calendar on a CalDAV server, in the
// background: each entry one event, "<uid>.ics", exactly as the calendar
// export writes it. The listing is the master of these events: what the
// calendar lacks is created, what the listing no longer holds is deleted,
// and an event someone changed on the server is written again. Events of the
// calendar that this program did not publish are never touched.
//
// Everything runs on the thread's event loop, one request at a time; no call
// waits for the network. Changes that cannot be sent wait, in the member's
// state file, for the next try (after a while, on the next change, or in the
// next run).
namespace rolmena::caldav {

// What the status line says, and when publishing is settled.
enum class PublishPhase {
    Starting,       // finding the password, or the first answer
    NeedsPassword,  // none in the keyring or in memory: SetPassword
    Sending,
    Published,    // nothing waits
    Offline,      // the server cannot be reached, or broke down: tried again later
    NotKept,      // the server takes events and then does not have them: tried
                  // again later, less and less often, and said once
    Stopped,      // the server refused (password, access, certificate, ...): said once
    Unpublished,  // what was published is gone, and so is the state file
};

class ListingPublisher : public QObject, private ListingObserver {
    Q_OBJECT

  public:
    struct Setup {
        Listing& listing;  // observed from construction to destruction
        const SortedTextList& channels;
        const Clock& clock;
        std::string owner;  // Windows-1252
        std::filesystem::path dataDirectory;
        PublishAccount account;
        PasswordStore& passwords;
        std::string timeZone;  // the system's, by its tz database name
        // What each request to the server runs under.
        net::Limits limits = DavClient::DefaultLimits();
    };

    explicit ListingPublisher(Setup setup, QObject* parent = nullptr);
    ~ListingPublisher() override;

    // Looks the password up, reconciles the calendar with the listing and
    // sends what waits. Called once, when the listing has been opened.
    void Start();

    // A password the user typed when asked: kept in memory for this run, and
    // tried at once.
    void SetPassword(const QString& password);

    // Tries again now, whatever stopped the last try.
    void RetryNow();

    // Something the events are made of besides the listing changed (the
    // channel names): every event is compared again.
    void Refresh();

    // "Parar de publicar": with `removeEvents`, deletes every event this
    // program published, then the state file; without, forgets them at once.
    // The listing's later changes are no longer followed.
    void StopPublishing(bool removeEvents);

    PublishPhase Phase() const { return phase_; }
    // Changes not yet on the server.
    int WaitingCount() const;
    // The one line the agenda shows: "Publicado às 20:31", "Sem conexão com o
    // servidor; 3 alterações por enviar", ...
    QString StatusText() const;
    // What the last failure was, for the command line's message.
    const DavReply& LastFailure() const { return lastFailure_; }

    // For the command line and the tests: true once nothing is in flight and
    // nothing will be tried before a new change, a retry or a password.
    bool Settled() const;

    // Retrying after the server could not be reached, or lost what it was
    // sent, waits this long at first, twice as long each time after, up to
    // kMaxRetryDelayMs.
    static constexpr int kFirstRetryDelayMs = 15000;
    static constexpr int kMaxRetryDelayMs = 300000;

  signals:
    void StatusChanged(const QString& text);
    // A problem the user should hear of, said once in the run: a wrong
    // password, a refused access, a certificate not accepted.
    void ProblemToTell(const QString& text);
    // No password in the keyring: the user is to be asked (SetPassword).
    void PasswordNeeded();
    // Nothing more will happen until something changes (see Settled).
    void SettledDown();

  private:
    // ListingObserver: every change is worked out once, from the event loop.
    void BeforeInsert(std::size_t) override {}
    void AfterInsert(std::size_t) override { ScheduleRecompute(); }
    void BeforeRemove(std::size_t) override {}
    void AfterRemove(std::size_t) override { ScheduleRecompute(); }
    void LinesRewritten() override { ScheduleRecompute(); }
    void BeforeReset() override {}
    void AfterReset() override;

    void ScheduleRecompute();
    void Recompute();
    void UpdateWaiting();
    void SaveState();

    void PasswordFound(const QString& password);
    void DropClient();
    // Sends the next request, if there is one to send and nothing is in flight.
    void Pump();
    void Reconcile();
    void ApplyServerListing(const DavReply& reply);
    void Perform(const WaitingChange& change);
    void Create(const QString& uid);
    void Replace(const QString& uid);
    void Remove(const QString& uid);
    // Learns the ETag the server has now for an event of ours, then `then`.
    void RefreshEtag(const QString& uid, std::function<void()> then);
    // One change went through; `etagUnknown` when the server did not say
    // which ETag the event has now.
    void Done(const QString& uid, bool etagUnknown);
    // Nothing is left to send that can be sent.
    void Done();
    // Reads the calendar again after changes went out: every event written
    // must be there, and the ETags the server did not give come with it.
    void Verify();
    void NotKept();
    // `uid`: the event the failed request was about, if any.
    void Failed(const DavReply& reply, const QString& uid = QString());
    void SetPhase(PublishPhase phase);
    void Tell(Failure failure, const QString& text);
    void Tell(int what, const QString& text);
    void Finish();

    QUrl Href(const QString& uid) const;
    PasswordKey Key() const;

    Setup setup_;
    std::filesystem::path stateFile_;
    PublishState state_;
    std::map<QString, DesiredEvent> desired_;
    std::unique_ptr<DavClient> client_;
    QTimer recompute_;
    QTimer retry_;
    int retryDelayMs_ = kFirstRetryDelayMs;
    PublishPhase phase_ = PublishPhase::Starting;
    bool started_ = false;
    bool busy_ = false;
    bool reconciled_ = false;
    bool stopping_ = false;
    // The listing was emptied whole: it is being closed, and what it held
    // stays published.
    bool listingClosed_ = false;
    // Tries at the change in flight; a change that keeps meeting a newer
    // ETag is given up on for now after a few.
    QString currentUid_;
    int attempts_ = 0;
    // Changes the server refused outright in this run: not tried again
    // until RetryNow.
    QSet<QString> refused_;
    // Events written since the calendar was last read.
    std::set<QString> unverified_;
    std::optional<DateTime> publishedAt_;
    DavReply lastFailure_;
    QSet<int> told_;
    QString stateProblem_;
};

}  // namespace rolmena::caldav
