// A listing kept published in a calendar on a real CalDAV server (Radicale),
// read back by a client that is not this program's (curl).

#include <QSignalSpy>

#include "caldav/publish_state.h"
#include "core/listing_file.h"
#include "publish_fixture.h"

namespace rolmena::testing {
namespace {

using caldav::PublishPhase;

class PublisherTest : public PublishFixture {
  protected:
    // Three entries: before the clocks go forward, after, and in April.
    void AddThreeEntries() {
        Add({3, 27, 20, 0, 32, "Jornal"});
        Add({3, 28, 20, 0, 0, "Consulta médica", true});
        Add({4, 2, 9, 15, 13, "Filme da tarde"});
    }
    // Compares an event read from the server with the program's export, by the same fields.
    // Exactly one alarm is required, 600 s before the start, and only its description is compared.
    // A failed ASSERT here ends only this helper.
    void ExpectSameEvent(const ReadEvent& published, const ReadEvent& exported) {
        EXPECT_EQ(published.uid, exported.uid);
        EXPECT_EQ(published.summary, exported.summary);
        EXPECT_EQ(published.description, exported.description);
        EXPECT_EQ(published.categories, exported.categories);
        EXPECT_EQ(published.priority, exported.priority);
        EXPECT_EQ(published.tzid, exported.tzid);
        EXPECT_EQ(published.utcSeconds, exported.utcSeconds);
        ASSERT_EQ(published.alarms.size(), 1u);
        EXPECT_EQ(published.alarms[0].triggerSeconds, -600);
        EXPECT_EQ(published.alarms[0].description, exported.alarms[0].description);
    }
};

TEST_F(PublisherTest, AddDeleteAndExpiryReachTheCalendarAtTheListingsTimes) {
    AddThreeEntries();
    StartPublisher();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->Phase(), PublishPhase::Published);
    // The time comes from the fixture's clock, which is why it later reads 08:00 after clock_.Set.
    EXPECT_EQ(publisher_->StatusText(), "Publicado às 10:07");

    // The two days around the change to summer time: 20:00 on either side of
    // it is 20:00 UTC, then 19:00 UTC.
    std::map<std::string, ReadEvent> around = ServerEvents("20270327T000000Z", "20270329T000000Z");
    // The window covers 27 and 28 March only, so the April event must stay out of it.
    ASSERT_EQ(around.size(), 2u);
    const std::vector<ReadEvent> exported = ExportedEvents(listing_);
    ASSERT_EQ(exported.size(), 3u);
    // at() throws when the server lacks that UID, so a missing event also fails here.
    ExpectSameEvent(around.at(exported[0].uid), exported[0]);
    ExpectSameEvent(around.at(exported[1].uid), exported[1]);
    // On 27 March, local 20:00 equals 20:00 UTC. On 28 March, local 20:00 equals 19:00 UTC. The
    // published start follows the clock change.
    EXPECT_EQ(around.at(exported[0].uid).utcSeconds, LocalToUtcSeconds(2027, 3, 27, 20, 0));
    EXPECT_EQ(around.at(exported[0].uid).utcSeconds, UtcSeconds(2027, 3, 27, 20, 0));
    EXPECT_EQ(around.at(exported[1].uid).utcSeconds, LocalToUtcSeconds(2027, 3, 28, 20, 0));
    EXPECT_EQ(around.at(exported[1].uid).utcSeconds, UtcSeconds(2027, 3, 28, 19, 0));
    // Only this entry was added with the trailing true, and it shows up upper-cased, in "Especial"
    // and with priority 1.
    EXPECT_EQ(around.at(exported[1].uid).summary, "CONSULTA MÉDICA");
    EXPECT_EQ(around.at(exported[1].uid).categories, std::vector<std::string>{"Especial"});
    EXPECT_EQ(around.at(exported[1].uid).priority, 1);
    const std::map<std::string, ReadEvent> april =
        ServerEvents("20270402T000000Z", "20270403T000000Z");
    ASSERT_EQ(april.size(), 1u);
    ExpectSameEvent(april.at(exported[2].uid), exported[2]);
    EXPECT_EQ(april.at(exported[2].uid).utcSeconds, LocalToUtcSeconds(2027, 4, 2, 9, 15));

    // Deleted in the listing, gone from the calendar.
    ASSERT_TRUE(listing_.Delete(RowOn(3, 27)));
    ASSERT_TRUE(Settle());
    around = ServerEvents("20270327T000000Z", "20270329T000000Z");
    ASSERT_EQ(around.size(), 1u);
    EXPECT_TRUE(around.contains(exported[1].uid));

    // A week later the listing opens again without what has passed.
    const auto listingFile = data_ / "Ana.pgl";
    SaveListing(listingFile, listing_);
    // The publisher goes before the clock moves, so nothing is published at the new time with the
    // old listing.
    publisher_.reset();
    clock_.Set(At(2027y / 3 / 29, 8, 0));
    Listing reopened;
    // Loading at 29 March 08:00 drops the 28 March 20:00 entry as past, leaving only April's.
    ASSERT_TRUE(LoadListing(listingFile, clock_.Now(), reopened));
    ASSERT_EQ(reopened.Size(), 1u);
    // The new publisher must delete the 28 March event, which is still on the server, leaving one
    // resource.
    StartPublisher(reopened, Account());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->StatusText(), "Publicado às 08:00");
    const std::map<QString, QByteArray> left = OnServer();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first, PathOf(exported[2].uid));
    // The publisher watches this test's own listing: it goes first.
    publisher_.reset();
}

TEST_F(PublisherTest, APhonesEditIsReplacedAndOtherClientsEventsAreLeftAlone) {
    AddThreeEntries();
    StartPublisher();
    ASSERT_TRUE(Settle());
    const std::vector<ReadEvent> exported = ExportedEvents(listing_);
    // The phone's changes happen while no publisher runs, and they are found only on the next
    // start.
    publisher_.reset();

    // Meanwhile, on the phone: an event of its own, one of ours edited and
    // one of ours deleted.
    const QByteArray dentist =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Telefone//PT\r\nBEGIN:VEVENT\r\n"
        "UID:dentista@telefone\r\nDTSTAMP:20270320T100000Z\r\nDTSTART:20270327T150000Z\r\n"
        "SUMMARY:Dentista\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QString dentistPath = QString::fromLatin1(kCalendarPath) + QStringLiteral("dentista.ics");
    // If-None-Match: * allows only creation, so 201 shows the dentist event is new.
    ASSERT_EQ(Curl(server_, kAna, "PUT", dentistPath, dentist,
                   {"Content-Type: text/calendar", "If-None-Match: *"})
                  .status,
              201);
    const QString edited = PathOf(exported[0].uid);
    CurlAnswer original = Curl(server_, kAna, "GET", edited);
    ASSERT_EQ(original.status, 200);
    QByteArray changed = original.body;
    changed.replace("SUMMARY:Jornal", "SUMMARY:Jornal (mudado no telefone)");
    // Ensures the replace matched, so the edit really happened.
    ASSERT_NE(changed, original.body);
    // If-Match with the ETag just read guards the PUT. Dividing by 100 accepts any 2xx, so 201 or
    // 204 both give 2.
    ASSERT_EQ(Curl(server_, kAna, "PUT", edited, changed,
                   {"Content-Type: text/calendar", "If-Match: " + original.headers.at("etag")})
                      .status /
                  100,
              2);
    ASSERT_EQ(Curl(server_, kAna, "DELETE", PathOf(exported[2].uid)).status, 200);
    // Kept to show the publisher leaves the dentist resource byte for byte.
    const std::map<QString, QByteArray> before = OnServer();

    // The listing opens again: the calendar holds the listing's events again.
    StartPublisher();
    ASSERT_TRUE(Settle());
    const std::map<QString, QByteArray> after = OnServer();
    // The three listing events are back: the deleted one rewritten and the edited one overwritten.
    // The dentist event is the fourth.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.at(dentistPath), before.at(dentistPath));
    const std::map<std::string, ReadEvent> events =
        ServerEvents("20270320T000000Z", "20270501T000000Z");
    ASSERT_EQ(events.size(), 4u);
    for (const ReadEvent& event : exported) {
        // The summary check means the phone's changed title must be gone.
        ExpectSameEvent(events.at(event.uid), event);
    }
    EXPECT_EQ(events.at("dentista@telefone").summary, "Dentista");
}

TEST_F(PublisherTest, AStaleEtagIsReadAgainAndTheChangeStillGoesOut) {
    AddThreeEntries();
    StartPublisher();
    ASSERT_TRUE(Settle());
    const std::vector<ReadEvent> exported = ExportedEvents(listing_);

    // Two of our events change on the server behind the open publisher's back.
    for (const ReadEvent& event : {exported[0], exported[2]}) {
        const CurlAnswer current = Curl(server_, kAna, "GET", PathOf(event.uid));
        QByteArray changed = current.body;
        // The extra LOCATION line changes the body and so the ETag, which leaves the publisher's
        // ETags for exported[0] and exported[2] stale.
        changed.replace("BEGIN:VALARM", "LOCATION:Sala\r\nBEGIN:VALARM");
        ASSERT_EQ(Curl(server_, kAna, "PUT", PathOf(event.uid), changed,
                       {"Content-Type: text/calendar", "If-Match: " + current.headers.at("etag")})
                          .status /
                      100,
                  2);
    }
    // Marks where the log of the publisher's later requests starts.
    const qsizetype logSoFar = server_.Log().size();

    // A delete with the ETag the publisher knows meets 412, reads the new
    // one and deletes.
    ASSERT_TRUE(listing_.Delete(RowOn(3, 27)));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(OnServer().contains(PathOf(exported[0].uid)));

    // A channel renamed: every event on it is written again, over the
    // server's newer version too.
    channels_.Clear();
    for (const std::string& channel : DefaultChannelList()) {
        // Only the channel starting with "013" is renamed, and the April entry is on it, as its
        // description below shows.
        channels_.Insert(channel.starts_with("013") ? "013 - Globo" : channel);
    }
    publisher_->Refresh();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->Phase(), PublishPhase::Published);
    const std::map<std::string, ReadEvent> april =
        ServerEvents("20270402T000000Z", "20270403T000000Z");
    ASSERT_EQ(april.size(), 1u);
    EXPECT_EQ(april.at(exported[2].uid).description, "Canal 13 - Globo");
    // The server's LOCATION line is gone, so the publisher's version replaced the newer one.
    EXPECT_FALSE(
        Curl(server_, kAna, "GET", PathOf(exported[2].uid)).body.contains("LOCATION:Sala"));

    // Both went through a refused precondition first.
    const QString log = server_.Log().mid(logSoFar);
    // One refusal for the delete of exported[0] and one for the rewrite of exported[2]. The log is
    // printed on failure.
    EXPECT_EQ(log.count(QStringLiteral("412 Precondition Failed")), 2) << log.toStdString();
}

TEST_F(PublisherTest, ChangesWaitWhileTheServerIsAwayAndGoOutAfterARestart) {
    Add({3, 27, 20, 0, 32, "Jornal"});
    StartPublisher();
    ASSERT_TRUE(Settle());
    const std::string firstUid = ExportedEvents(listing_)[0].uid;

    server_.Stop();
    Add({3, 28, 20, 0, 0, "Consulta médica", true});
    Add({4, 2, 9, 15, 13, "Filme da tarde"});
    ASSERT_TRUE(listing_.Delete(RowOn(3, 27)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->Phase(), PublishPhase::Offline);
    // The count 3 is the two additions plus the deletion, none of which could be sent.
    EXPECT_EQ(publisher_->StatusText(), "Sem conexão com o servidor; 3 alterações por enviar");
    // Kept in the data directory for the next run.
    const caldav::LoadedState kept =
        caldav::LoadPublishState(data_ / "Ana.caldav", Account().calendar);
    ASSERT_EQ(kept.state.waiting.size(), 3u);
    // The first queued change is the delete of the event published before the stop, keyed by its
    // UID in UTF-8.
    EXPECT_EQ(kept.state.waiting[0],
              (caldav::WaitingChange{Utf8(firstUid), caldav::ChangeKind::Delete}));

    // The program ends; the server comes back; the program starts again.
    const auto listingFile = data_ / "Ana.pgl";
    SaveListing(listingFile, listing_);
    publisher_.reset();
    // Same port as before, so the saved account still reaches it.
    ASSERT_TRUE(server_.Start());
    Listing reopened;
    ASSERT_TRUE(LoadListing(listingFile, clock_.Now(), reopened));
    caldav::ListingPublisher& publisher = StartPublisher(reopened, Account());
    // Three before any request: the queue came from Ana.caldav.
    EXPECT_EQ(publisher.WaitingCount(), 3);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Published);
    const std::vector<ReadEvent> exported = ExportedEvents(reopened);
    std::map<QString, QByteArray> expected;
    const std::map<QString, QByteArray> onServer = OnServer();
    // The two added entries. The delete of the first event went out.
    ASSERT_EQ(onServer.size(), 2u);
    for (const ReadEvent& event : exported) {
        EXPECT_TRUE(onServer.contains(PathOf(event.uid))) << event.uid;
    }
    // Once all went out, the saved queue is empty, so no later run resends anything.
    EXPECT_TRUE(
        caldav::LoadPublishState(data_ / "Ana.caldav", Account().calendar).state.waiting.empty());
    // The publisher watches this test's own listing: it goes first.
    publisher_.reset();
}

TEST_F(PublisherTest, AListingClosedKeepsItsEventsInTheCalendar) {
    AddThreeEntries();
    StartPublisher();
    ASSERT_TRUE(Settle());
    // "Voltar" saves the listing and empties it before the agenda goes.
    listing_.Clear();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->Phase(), PublishPhase::Published);
    // Emptying the listing is not taken as deleting its entries, so all three events stay.
    EXPECT_EQ(OnServer().size(), 3u);
    publisher_.reset();
    EXPECT_TRUE(
        caldav::LoadPublishState(data_ / "Ana.caldav", Account().calendar).state.waiting.empty());
    EXPECT_EQ(OnServer().size(), 3u);
}

TEST_F(PublisherTest, AWrongPasswordIsSaidOnceAndNothingIsSent) {
    // The keyring answers with a password the server rejects.
    passwords_.Set(caldav::KeyringState::Found, QStringLiteral("errada"));
    Add({3, 27, 20, 0, 32, "Jornal"});
    caldav::ListingPublisher& publisher = StartPublisher();
    // Counts every ProblemToTell from here on.
    QSignalSpy told(&publisher, &caldav::ListingPublisher::ProblemToTell);
    ASSERT_TRUE(Settle());
    // Stopped, where an unreachable server gave Offline. The queued count still shows.
    EXPECT_EQ(publisher.Phase(), PublishPhase::Stopped);
    EXPECT_EQ(publisher.StatusText(),
              "O servidor recusou o usuário ou a senha; 1 alteração por enviar");
    // Later changes and tries do not say it again.
    Add({3, 28, 20, 0, 0, "Consulta"});
    ASSERT_TRUE(Settle());
    // Another try with the same password only raises the count to 2. No second message follows.
    publisher.RetryNow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.StatusText(),
              "O servidor recusou o usuário ou a senha; 2 alterações por enviar");
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0][0].toString(),
              "O servidor recusou o usuário ou a senha. Corrija em \"Publicar num servidor de "
              "calendário...\", no menu Calendário.");
    // Nothing reached the calendar with the wrong password.
    EXPECT_TRUE(OnServer().empty());

    // The right one, typed in, publishes.
    publisher.SetPassword(QString::fromUtf8(kAna.password));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Published);
    EXPECT_EQ(OnServer().size(), 2u);
}

TEST_F(PublisherTest, AnotherUsersCalendarIsRefused) {
    // owner_only rights let only Bruno reach this calendar.
    ASSERT_TRUE(MakeCalendarWithCurl(server_, kBruno, QStringLiteral("/bruno/agenda/"),
                                     QStringLiteral("Agenda do Bruno")));
    Add({3, 27, 20, 0, 32, "Jornal"});
    caldav::ListingPublisher& publisher =
        StartPublisher(listing_, Account(QStringLiteral("/bruno/agenda/")));
    QSignalSpy told(&publisher, &caldav::ListingPublisher::ProblemToTell);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Stopped);
    EXPECT_EQ(publisher.StatusText(),
              "O servidor recusou o acesso ao calendário; 1 alteração por enviar");
    ASSERT_EQ(told.size(), 1);
    // Read as Bruno, it is still empty, so nothing of Ana's was written.
    EXPECT_TRUE(Resources(server_, kBruno, QStringLiteral("/bruno/agenda/")).empty());
}

TEST_F(PublisherTest, StoppingRemovesOnlyWhatWasPublished) {
    AddThreeEntries();
    StartPublisher();
    ASSERT_TRUE(Settle());
    const QByteArray other =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Outro//PT\r\nBEGIN:VEVENT\r\n"
        "UID:aniversario@outro\r\nDTSTAMP:20270320T100000Z\r\nDTSTART:20270401T150000Z\r\n"
        "SUMMARY:Aniversário\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QString otherPath = QString::fromLatin1(kCalendarPath) + QStringLiteral("aniv.ics");
    ASSERT_EQ(Curl(server_, kAna, "PUT", otherPath, other, {"Content-Type: text/calendar"}).status,
              201);
    // The three published events plus the other client's.
    ASSERT_EQ(OnServer().size(), 4u);

    // With true, the test expects the events this publisher put there to be deleted.
    publisher_->StopPublishing(true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->Phase(), PublishPhase::Unpublished);
    const std::map<QString, QByteArray> left = OnServer();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.contains(otherPath));
    // The saved publishing state is removed too.
    EXPECT_FALSE(std::filesystem::exists(data_ / "Ana.caldav"));
    // The listing's later changes are no longer followed.
    Add({4, 5, 10, 0, 32, "Depois"});
    ASSERT_TRUE(Settle());
    // A new entry after stopping is not published.
    EXPECT_EQ(OnServer().size(), 1u);
}

}  // namespace
}  // namespace rolmena::testing
