/*
 * Keeps a CalDAV calendar in step with the events a listing implies, sending one request at a
 * time. Recompute derives desired_ from the listing, and UpdateWaiting diffs it against the
 * published record into waiting changes that are saved to a state file. Pump drives everything in
 * order: reconcile with the server's ETag listing, perform the first waiting change that is not
 * refused, verify what was just written, then settle. busy_ marks a request in flight so Pump
 * never sends two; each reply handler clears it and passes on to the next step. Passing failures
 * wait on retry_ with a doubling delay; lasting ones stop until RetryNow or a new password.
 */
#include "caldav/listing_publisher.h"

#include <QPointer>
#include <algorithm>

#include "caldav/dav_xml.h"
#include "caldav/server_address.h"
#include "core/file_error.h"
#include "core/file_error_text.h"

namespace rolmena::caldav {

namespace {

// A change that keeps meeting an ETag newer than the one just read is left
// for a later try after this many.
constexpr int kMaxAttempts = 3;

const char* kCalendarType = "text/calendar; charset=utf-8";

// Suffix for StatusText, singular for exactly one waiting change.
QString Waiting(int count) {
    if (count == 1) {
        return QStringLiteral("1 alteração por enviar");
    }
    return QString::number(count) + QStringLiteral(" alterações por enviar");
}

// The getetag of the first resource of a PROPFIND's answer.
QByteArray EtagOf(const DavReply& reply) {
    // Takes the first getetag in answer order. The result is empty when no resource carries one,
    // and Replace or Remove then reread it on the next Perform, within kMaxAttempts.
    for (const DavResource& resource : reply.multistatus.resources) {
        if (const DavProperty* etag = resource.Find(kDavNamespace, "getetag")) {
            return etag->text.toLatin1();
        }
    }
    return {};
}

// Depth 1 lists the whole calendar; depth 0 reads a single event.
DavRequest EtagRequest(const QUrl& url, int depth) {
    return {"PROPFIND", url, EtagQuery(), "application/xml; charset=utf-8", depth, {}, false};
}

// Failures the next try may not meet: the server was away, slow or broke down.
bool Passing(Failure failure) {
    return net::IsPassing(failure);
}

const char* kNotKept = "O servidor não guarda os eventos";
// Said once, apart from every failure an answer names.
constexpr int kNotKeptTold = 1000;

}  // namespace

ListingPublisher::ListingPublisher(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    // The saved record is loaded first, so the first Recompute diffs against what earlier runs
    // published. A damaged file is only reported once Start runs.
    stateFile_ = PublishStateFile(setup_.dataDirectory, setup_.owner);
    LoadedState loaded = LoadPublishState(stateFile_, setup_.account.calendar);
    state_ = std::move(loaded.state);
    if (loaded.damaged) {
        stateProblem_ =
            QStringLiteral("O arquivo ") + QString::fromStdU16String(stateFile_.u16string()) +
            QStringLiteral(" estava danificado") +
            (loaded.copy.empty() ? QString()
                                 : QStringLiteral("; uma cópia está em ") +
                                       QString::fromStdU16String(loaded.copy.u16string())) +
            QStringLiteral(". A publicação recomeça a partir do calendário.");
    }
    // A zero-interval single-shot timer folds a burst of listing changes into one Recompute on the
    // next event-loop pass.
    recompute_.setSingleShot(true);
    recompute_.setInterval(0);
    connect(&recompute_, &QTimer::timeout, this, &ListingPublisher::Recompute);
    retry_.setSingleShot(true);
    // After the wait, the phase returns to Starting before Pump, which reconciles again because
    // the failure cleared reconciled_.
    connect(&retry_, &QTimer::timeout, this, [this] {
        SetPhase(PublishPhase::Starting);
        Pump();
    });
    setup_.listing.AddObserver(this);
    // Computes desired_ and the waiting count but sends nothing: Recompute pumps only once
    // started_ is set.
    Recompute();
}

ListingPublisher::~ListingPublisher() {
    setup_.listing.RemoveObserver(this);
    // The requests in flight go with the client, unanswered: what they would
    // have recorded is found again by the next reconciliation.
    client_.reset();
}

void ListingPublisher::Start() {
    if (started_) {
        return;
    }
    // Repeated calls do nothing. The keyring answers asynchronously, so a QPointer drops the
    // answer if the publisher was deleted meanwhile.
    started_ = true;
    if (!stateProblem_.isEmpty()) {
        emit ProblemToTell(stateProblem_);
    }
    Recompute();
    QPointer<ListingPublisher> self(this);
    LookUpPassword(setup_.passwords, Key(), [self](const PasswordLookup& lookup) {
        if (self == nullptr) {
            return;
        }
        if (lookup.state == KeyringState::Found) {
            self->PasswordFound(lookup.password);
            return;
        }
        // Without a stored password the publisher waits in NeedsPassword until SetPassword
        // supplies one.
        self->SetPhase(PublishPhase::NeedsPassword);
        emit self->PasswordNeeded();
        self->Finish();
    });
}

void ListingPublisher::SetPassword(const QString& password) {
    // Stores the password under the same key Start looks up, and sets started_ even when Start
    // never ran, so later Recomputes pump.
    RunPasswords::Keep(Key(), password);
    started_ = true;
    PasswordFound(password);
}

void ListingPublisher::DropClient() {
    // It may be answering the very request that got here: it goes once
    // that is over.
    if (client_) {
        // release hands the client to Qt's deferred deletion and leaves client_ empty at once.
        client_.release()->deleteLater();
    }
}

void ListingPublisher::PasswordFound(const QString& password) {
    // A new client starts everything over: the old client's request no longer counts as in flight,
    // and reconciliation, refusals and attempt counts begin afresh.
    DropClient();
    client_ = std::make_unique<DavClient>(setup_.account.server, setup_.account.user, password,
                                          setup_.limits);
    busy_ = false;
    reconciled_ = false;
    refused_.clear();
    attempts_ = 0;
    retry_.stop();
    SetPhase(PublishPhase::Starting);
    Pump();
}

void ListingPublisher::RetryNow() {
    // A retry asked for by the user forgives refused events and resets the backoff. Without a
    // client it restarts from the password lookup; with a request in flight Pump returns at once,
    // and that request's reply resumes the loop.
    retry_.stop();
    refused_.clear();
    attempts_ = 0;
    retryDelayMs_ = kFirstRetryDelayMs;
    if (!client_) {
        started_ = false;
        Start();
        return;
    }
    if (!busy_) {
        reconciled_ = false;
        SetPhase(PublishPhase::Starting);
    }
    Pump();
}

void ListingPublisher::Refresh() {
    ScheduleRecompute();
}

void ListingPublisher::StopPublishing(bool removeEvents) {
    // stopping_ keeps Recompute from refilling desired_. With removeEvents, the waiting changes
    // are recomputed from an empty desired_ and the normal loop sends them, and Done then deletes
    // the state file. Otherwise the record is forgotten and the events stay on the server.
    stopping_ = true;
    recompute_.stop();
    if (removeEvents) {
        desired_.clear();
        refused_.clear();
        UpdateWaiting();
        // Restarts the loop from where it stands: never started, stopped after a lasting failure,
        // or running or idle.
        if (!started_) {
            Start();
        } else if (client_ && phase_ == PublishPhase::Stopped) {
            RetryNow();
        } else {
            Pump();
        }
        return;
    }
    DropClient();
    busy_ = false;
    retry_.stop();
    state_.published.clear();
    state_.waiting.clear();
    std::error_code ignored;
    std::filesystem::remove(stateFile_, ignored);
    SetPhase(PublishPhase::Unpublished);
    Finish();
}

int ListingPublisher::WaitingCount() const {
    return int(state_.waiting.size());
}

QString ListingPublisher::StatusText() const {
    const int waiting = WaitingCount();
    // Most phases append the waiting count. Published instead shows the last success time with
    // padding, so hour 9, minute 5 gives 09:05.
    const QString suffix = waiting > 0 ? QStringLiteral("; ") + Waiting(waiting) : QString();
    switch (phase_) {
        case PublishPhase::Starting:
        case PublishPhase::Sending:
            return QStringLiteral("Publicando") + suffix;
        case PublishPhase::NeedsPassword:
            return QStringLiteral("Falta a senha do servidor de calendário") + suffix;
        case PublishPhase::Published:
            if (publishedAt_) {
                return QStringLiteral("Publicado às %1:%2")
                    .arg(publishedAt_->hour, 2, 10, QLatin1Char('0'))
                    .arg(publishedAt_->minute, 2, 10, QLatin1Char('0'));
            }
            return QStringLiteral("Publicado");
        case PublishPhase::Offline:
            return DescribeFailure(lastFailure_) + suffix;
        case PublishPhase::NotKept:
            return QString::fromUtf8(kNotKept) + suffix;
        case PublishPhase::Stopped:
            return DescribeFailure(lastFailure_) + suffix;
        case PublishPhase::Unpublished:
            return QStringLiteral("A listagem não é mais publicada");
    }
    return QString();
}

bool ListingPublisher::Settled() const {
    // SettledDown is emitted through Finish only in this state: nothing in flight, no Recompute
    // pending, and not publishing.
    return !busy_ && !recompute_.isActive() && phase_ != PublishPhase::Starting &&
           phase_ != PublishPhase::Sending;
}

void ListingPublisher::AfterReset() {
    // Entries are deleted one at a time; a listing emptied at once is one
    // being closed, whose events stay in the calendar.
    if (setup_.listing.Empty()) {
        // Nothing here clears listingClosed_, so later listing changes schedule nothing and the
        // calendar keeps its events.
        listingClosed_ = true;
        recompute_.stop();
        return;
    }
    ScheduleRecompute();
}

void ListingPublisher::ScheduleRecompute() {
    if (!stopping_ && !listingClosed_) {
        recompute_.start();
    }
}

void ListingPublisher::Recompute() {
    if (stopping_ || listingClosed_) {
        return;
    }
    // The clock is read on each pass, so desired_ may differ between passes even when the listing
    // has not changed.
    desired_ = DesiredEvents(setup_.owner, setup_.listing, setup_.channels, setup_.clock.Now(),
                             setup_.timeZone);
    UpdateWaiting();
    // Before Start only the waiting count is updated. In NeedsPassword the phase is kept, and Pump
    // does nothing without a client.
    if (started_ && phase_ != PublishPhase::Stopped) {
        if (!busy_ && phase_ != PublishPhase::NeedsPassword) {
            SetPhase(PublishPhase::Sending);
        }
        Pump();
    }
}

void ListingPublisher::UpdateWaiting() {
    std::vector<WaitingChange> waiting = WaitingChanges(desired_, state_.published);
    // The state file is written only when the list changed, but the status is emitted every time.
    if (waiting != state_.waiting) {
        state_.waiting = std::move(waiting);
        SaveState();
    }
    emit StatusChanged(StatusText());
}

void ListingPublisher::SaveState() {
    try {
        SavePublishState(stateFile_, state_);
    } catch (const FileError& error) {
        // The changes stay known in memory for this run.
        Tell(Failure::Rejected, QString::fromStdString(FileErrorText(error)));
    }
}

QUrl ListingPublisher::Href(const QString& uid) const {
    // An event's address comes from its uid alone, so a uid always maps to the same resource in
    // the configured calendar. Reconciliation relies on this to adopt events whose record was
    // lost.
    return MemberUrl(setup_.account.calendar, ResourceName(uid));
}

PasswordKey ListingPublisher::Key() const {
    return {setup_.account.server, setup_.account.user};
}

void ListingPublisher::Pump() {
    if (!client_ || busy_ || phase_ == PublishPhase::Stopped) {
        return;
    }
    retry_.stop();
    // The server's ETags must be current before any change goes out.
    if (!reconciled_) {
        Reconcile();
        return;
    }
    // Refused uids are skipped but stay waiting. Once nothing else is left, a Verify listing runs
    // if anything was written since the last check.
    const auto next = std::find_if(
        state_.waiting.begin(), state_.waiting.end(),
        [this](const WaitingChange& change) { return !refused_.contains(change.uid); });
    if (next == state_.waiting.end()) {
        if (!unverified_.empty()) {
            Verify();
            return;
        }
        Done();
        return;
    }
    Perform(*next);
}

void ListingPublisher::Reconcile() {
    busy_ = true;
    if (phase_ != PublishPhase::Sending) {
        SetPhase(PublishPhase::Sending);
    }
    // A failure goes through Failed; a well-formed listing resets the backoff before it is merged.
    client_->Send(EtagRequest(setup_.account.calendar, 1), [this](const DavReply& reply) {
        busy_ = false;
        if (reply.failure != Failure::None || !reply.multistatus.ok) {
            Failed(reply);
            return;
        }
        retryDelayMs_ = kFirstRetryDelayMs;
        ApplyServerListing(reply);
        reconciled_ = true;
        Pump();
    });
}

void ListingPublisher::ApplyServerListing(const DavReply& reply) {
    const QString collection = PropertyName(kDavNamespace, "collection");
    std::map<QString, QByteArray> onServer;  // decoded path, ETag
    for (const DavResource& resource : reply.multistatus.resources) {
        const DavProperty* type = resource.Find(kDavNamespace, "resourcetype");
        // Among depth-1 responses the calendar appears as a collection, and it is skipped along
        // with any subcollection. A member without getetag maps to an empty ETag.
        if (type != nullptr && type->children.contains(collection)) {
            continue;
        }
        const DavProperty* etag = resource.Find(kDavNamespace, "getetag");
        onServer[DecodedPath(reply.url.resolved(QUrl(resource.href)))] =
            etag != nullptr ? etag->text.toLatin1() : QByteArray();
    }
    for (auto it = state_.published.begin(); it != state_.published.end();) {
        const auto found = onServer.find(it->second.href);
        if (found == onServer.end()) {
            // Deleted by someone else: created again if the listing holds it.
            it = state_.published.erase(it);
            continue;
        }
        if (found->second != it->second.etag) {
            // Changed by someone else: the listing's own version goes back.
            // An ETag not known yet, or one of an event just written, is
            // only learnt.
            if (!it->second.etag.isEmpty() && !unverified_.contains(it->first)) {
                it->second.fingerprint.clear();
            }
            it->second.etag = found->second;
        }
        ++it;
    }
    // Creations sent in a run that never heard their answer: what the server
    // kept is this program's, and goes if its entry has gone.
    for (const QString& uid : state_.intended) {
        const QString href = DecodedPath(Href(uid));
        if (const auto found = onServer.find(href);
            found != onServer.end() && !state_.published.contains(uid)) {
            state_.published[uid] = {href, found->second, QString()};
        }
    }
    state_.intended.clear();
    // An event at the very address of an entry of the listing is that
    // entry's: published by this program in a run whose record was lost.
    for (const auto& [uid, event] : desired_) {
        if (state_.published.contains(uid)) {
            continue;
        }
        const QString href = DecodedPath(Href(uid));
        if (const auto found = onServer.find(href); found != onServer.end()) {
            state_.published[uid] = {href, found->second, QString()};
        }
    }
    // The merged record is saved before the waiting changes are derived from it.
    SaveState();
    UpdateWaiting();
}

void ListingPublisher::Perform(const WaitingChange& change) {
    if (change.uid != currentUid_) {
        currentUid_ = change.uid;
        attempts_ = 0;
    }
    // attempts_ counts tries of one uid across ETag rereads. On the fourth, the uid is set aside
    // with a 412 as lastFailure_, so Done ends Stopped and StatusText names it, while the other
    // changes go on.
    if (++attempts_ > kMaxAttempts) {
        DavReply gaveUp;
        gaveUp.failure = Failure::PreconditionFailed;
        gaveUp.status = 412;
        lastFailure_ = gaveUp;
        refused_.insert(change.uid);
        Pump();
        return;
    }
    if (phase_ != PublishPhase::Sending) {
        SetPhase(PublishPhase::Sending);
    }
    switch (change.kind) {
        case ChangeKind::Create:
            Create(change.uid);
            return;
        case ChangeKind::Replace:
            Replace(change.uid);
            return;
        case ChangeKind::Delete:
            Remove(change.uid);
            return;
    }
}

void ListingPublisher::Create(const QString& uid) {
    if (!state_.intended.contains(uid)) {
        // Every creation about to go is on the disk before the first one
        // does: the server may keep one whose answer never reaches us.
        for (const WaitingChange& change : state_.waiting) {
            if (change.kind == ChangeKind::Create && !refused_.contains(change.uid)) {
                state_.intended.insert(change.uid);
            }
        }
        state_.intended.insert(uid);
        SaveState();
    }
    // desired_.at throws if the uid is absent. The fingerprint is copied now because desired_ may
    // be recomputed before the answer comes.
    const DesiredEvent& event = desired_.at(uid);
    const QUrl href = Href(uid);
    const QString fingerprint = event.fingerprint;
    busy_ = true;
    client_->Send({"PUT",
                   href,
                   EventResource(event, setup_.owner, setup_.clock.Now(), setup_.timeZone),
                   kCalendarType,
                   -1,
                   {},
                   true},
                  [this, uid, href, fingerprint](const DavReply& reply) {
                      busy_ = false;
                      if (reply.failure == Failure::None) {
                          // The path is stored decoded, like the keys ApplyServerListing builds,
                          // so the two compare. The uid waits in unverified_ for the next Verify.
                          state_.published[uid] = {DecodedPath(href), reply.etag, fingerprint};
                          state_.intended.erase(uid);
                          unverified_.insert(uid);
                          Done(uid, reply.etag.isEmpty());
                          return;
                      }
                      if (reply.failure == Failure::PreconditionFailed) {
                          // Something is at the entry's own address already: it is
                          // written over, once its ETag is known.
                          RefreshEtag(uid, [this] { Pump(); });
                          return;
                      }
                      Failed(reply, uid);
                  });
}

void ListingPublisher::Replace(const QString& uid) {
    const PublishedEvent& published = state_.published.at(uid);
    // The PUT carries the recorded ETag, so an unknown one is read first.
    if (published.etag.isEmpty()) {
        RefreshEtag(uid, [this] { Pump(); });
        return;
    }
    const DesiredEvent& event = desired_.at(uid);
    const QString fingerprint = event.fingerprint;
    busy_ = true;
    client_->Send(
        {"PUT", Href(uid), EventResource(event, setup_.owner, setup_.clock.Now(), setup_.timeZone),
         kCalendarType, -1, published.etag, false},
        [this, uid, fingerprint](const DavReply& reply) {
            busy_ = false;
            if (reply.failure == Failure::None) {
                // The href is kept; only the ETag and fingerprint change.
                PublishedEvent& updated = state_.published[uid];
                updated.etag = reply.etag;
                updated.fingerprint = fingerprint;
                unverified_.insert(uid);
                Done(uid, reply.etag.isEmpty());
                return;
            }
            if (reply.failure == Failure::PreconditionFailed) {
                // Changed again since the ETag was read: read it anew.
                RefreshEtag(uid, [this] { Pump(); });
                return;
            }
            if (reply.failure == Failure::NotFound) {
                // Written a moment ago and gone already: the server does not
                // keep what it takes. Otherwise someone deleted it: it is
                // created again.
                if (unverified_.contains(uid)) {
                    state_.published.erase(uid);
                    unverified_.erase(uid);
                    SaveState();
                    UpdateWaiting();
                    NotKept();
                    return;
                }
                state_.published.erase(uid);
                SaveState();
                UpdateWaiting();
                Pump();
                return;
            }
            Failed(reply, uid);
        });
}

void ListingPublisher::Remove(const QString& uid) {
    const PublishedEvent& published = state_.published.at(uid);
    if (published.etag.isEmpty()) {
        RefreshEtag(uid, [this] { Pump(); });
        return;
    }
    busy_ = true;
    client_->Send({"DELETE", Href(uid), {}, {}, -1, published.etag, false},
                  [this, uid](const DavReply& reply) {
                      busy_ = false;
                      // NotFound counts as done, since the event's absence is what the delete is
                      // for.
                      if (reply.failure == Failure::None || reply.failure == Failure::NotFound) {
                          state_.published.erase(uid);
                          Done(uid, false);
                          return;
                      }
                      if (reply.failure == Failure::PreconditionFailed) {
                          RefreshEtag(uid, [this] { Pump(); });
                          return;
                      }
                      Failed(reply, uid);
                  });
}

void ListingPublisher::RefreshEtag(const QString& uid, std::function<void()> then) {
    // NotFound drops the record, and for an event this run just wrote it means the server keeps
    // nothing. A found event leaves intended and is recorded or updated, and an ETag that changed
    // clears its fingerprint. Other failures go to Failed, and then is not called.
    busy_ = true;
    const QUrl href = Href(uid);
    client_->Send(EtagRequest(href, 0),
                  [this, uid, href, then = std::move(then)](const DavReply& reply) {
                      busy_ = false;
                      if (reply.failure == Failure::NotFound && unverified_.contains(uid)) {
                          state_.published.erase(uid);
                          unverified_.erase(uid);
                          SaveState();
                          UpdateWaiting();
                          NotKept();
                          return;
                      }
                      if (reply.failure == Failure::NotFound) {
                          state_.published.erase(uid);
                      } else if (reply.failure == Failure::None) {
                          state_.intended.erase(uid);
                          const QByteArray etag = EtagOf(reply);
                          auto found = state_.published.find(uid);
                          if (found == state_.published.end()) {
                              state_.published[uid] = {DecodedPath(href), etag, QString()};
                          } else {
                              if (found->second.etag != etag) {
                                  // Not what was last written: written again.
                                  found->second.fingerprint.clear();
                              }
                              found->second.etag = etag;
                          }
                      } else {
                          Failed(reply, uid);
                          return;
                      }
                      SaveState();
                      UpdateWaiting();
                      then();
                  });
}

void ListingPublisher::Done(const QString& uid, bool etagUnknown) {
    // A success clears the per-change counters and the backoff, saves, and lets Pump pick the next
    // step.
    currentUid_.clear();
    attempts_ = 0;
    retryDelayMs_ = kFirstRetryDelayMs;
    SaveState();
    UpdateWaiting();
    // An ETag the server did not give comes with the reading of the
    // calendar that follows the changes.
    static_cast<void>(uid);
    static_cast<void>(etagUnknown);
    Pump();
}

void ListingPublisher::Verify() {
    // Rereads the calendar once every waiting change is sent, and checks that each unverified uid
    // is listed.
    busy_ = true;
    client_->Send(EtagRequest(setup_.account.calendar, 1), [this](const DavReply& reply) {
        busy_ = false;
        if (reply.failure != Failure::None || !reply.multistatus.ok) {
            Failed(reply);
            return;
        }
        std::set<QString> onServer;
        for (const DavResource& resource : reply.multistatus.resources) {
            onServer.insert(DecodedPath(reply.url.resolved(QUrl(resource.href))));
        }
        bool lost = false;
        for (const QString& uid : unverified_) {
            lost = lost || !onServer.contains(DecodedPath(Href(uid)));
        }
        // lost is computed before the merge, because ApplyServerListing drops missing events from
        // the record.
        ApplyServerListing(reply);
        unverified_.clear();
        if (lost) {
            NotKept();
            return;
        }
        Pump();
    });
}

void ListingPublisher::NotKept() {
    // lastFailure_ is cleared so no older failure stands as the cause. Retries then back off like
    // passing failures: with first delay d the waits are d, 2d, 4d, up to kMaxRetryDelayMs.
    unverified_.clear();
    reconciled_ = false;
    lastFailure_ = DavReply{};
    SetPhase(PublishPhase::NotKept);
    Tell(kNotKeptTold,
         QString::fromUtf8(kNotKept) + QStringLiteral(": aceita cada um e depois não o tem."));
    retry_.start(retryDelayMs_);
    retryDelayMs_ = std::min(retryDelayMs_ * 2, kMaxRetryDelayMs);
    Finish();
}

void ListingPublisher::Done() {
    // Any refused uid leaves the publisher Stopped. A clean finish records the time, and when
    // stopping it also deletes the state file and drops the client.
    if (!refused_.isEmpty()) {
        SetPhase(PublishPhase::Stopped);
        Finish();
        return;
    }
    publishedAt_ = setup_.clock.Now();
    if (stopping_) {
        std::error_code ignored;
        std::filesystem::remove(stateFile_, ignored);
        DropClient();
        SetPhase(PublishPhase::Unpublished);
    } else {
        SetPhase(PublishPhase::Published);
    }
    Finish();
}

void ListingPublisher::Failed(const DavReply& reply, const QString& uid) {
    lastFailure_ = reply;
    // The first wait uses the current delay and the next one doubles it, capped at
    // kMaxRetryDelayMs.
    if (Passing(reply.failure)) {
        // The next try reads the calendar again: what went out before the
        // failure may or may not be there.
        reconciled_ = false;
        unverified_.clear();
        SetPhase(PublishPhase::Offline);
        retry_.start(retryDelayMs_);
        retryDelayMs_ = std::min(retryDelayMs_ * 2, kMaxRetryDelayMs);
        Finish();
        return;
    }
    if (reply.failure == Failure::Rejected && !uid.isEmpty()) {
        // This one event is refused (the server does not take it): the
        // others go on.
        refused_.insert(uid);
        Tell(reply.failure,
             DescribeFailure(reply) +
                 QStringLiteral(": um evento da listagem não foi aceito pelo servidor."));
        Pump();
        return;
    }
    if (reply.failure == Failure::WrongPassword) {
        // The stored password is forgotten, so the next start has to ask for one again.
        RunPasswords::Forget(Key());
    }
    SetPhase(PublishPhase::Stopped);
    QString advice;
    // Failures the user can correct in the publishing settings point to that menu entry; the rest
    // end with a full stop.
    switch (reply.failure) {
        case Failure::WrongPassword:
        case Failure::UntrustedCertificate:
        case Failure::InvalidCertificate:
        case Failure::NotFound:
        case Failure::Redirected:
            advice = QStringLiteral(
                ". Corrija em \"Publicar num servidor de calendário...\", no menu Calendário.");
            break;
        default:
            advice = QStringLiteral(".");
            break;
    }
    Tell(reply.failure, DescribeFailure(reply) + advice);
    Finish();
}

void ListingPublisher::SetPhase(PublishPhase phase) {
    phase_ = phase;
    emit StatusChanged(StatusText());
}

void ListingPublisher::Tell(Failure failure, const QString& text) {
    Tell(int(failure), text);
}

void ListingPublisher::Tell(int what, const QString& text) {
    // Each kind of problem is told at most once per publisher: failures are keyed by their enum
    // value, and the not-kept message by its own key.
    if (told_.contains(what)) {
        return;
    }
    told_.insert(what);
    emit ProblemToTell(text);
}

void ListingPublisher::Finish() {
    // SettledDown is emitted only when nothing is pending.
    if (Settled()) {
        emit SettledDown();
    }
}

}  // namespace rolmena::caldav
