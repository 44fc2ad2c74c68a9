// The rules of publishing that need no server: which addresses are spoken
// to, how answers are read, what waits to be sent and how it is kept.

#include <gtest/gtest.h>

#include <variant>

#include "caldav/dav_xml.h"
#include "caldav/discovery.h"
#include "caldav/publish_plan.h"
#include "caldav/publish_state.h"
#include "caldav/server_address.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

using namespace caldav;

struct AddressCase {
    const char* typed;
    const char* address;  // nullptr: refused
};

TEST(ServerAddressTest, HttpsEverywhereAndHttpOnlyOnThisComputer) {
    const AddressCase cases[] = {
        {"cal.example.org", "https://cal.example.org/"},
        {"  https://cal.example.org:8443/dav/  ", "https://cal.example.org:8443/dav/"},
        {"http://localhost:5232", "http://localhost:5232/"},
        {"http://127.0.0.1:5232/", "http://127.0.0.1:5232/"},
        {"http://[::1]:5232/", "http://[::1]:5232/"},
        {"http://cal.example.org", nullptr},
        {"http://192.168.1.10:5232", nullptr},
        {"http://localhost.example.org", nullptr},
        {"https://ana:segredo@cal.example.org/", nullptr},
        {"ftp://cal.example.org/", nullptr},
        {"", nullptr},
    };
    for (const AddressCase& c : cases) {
        const auto parsed = ParseServerAddress(QString::fromUtf8(c.typed));
        if (c.address == nullptr) {
            EXPECT_TRUE(std::holds_alternative<AddressProblem>(parsed)) << c.typed;
        } else {
            ASSERT_TRUE(std::holds_alternative<QUrl>(parsed)) << c.typed;
            EXPECT_EQ(std::get<QUrl>(parsed).toString().toStdString(), c.address) << c.typed;
        }
    }
}

TEST(ServerAddressTest, PlainHttpIsRefusedInPortugueseSayingWhy) {
    const auto parsed = ParseServerAddress(QStringLiteral("http://cal.example.org"));
    ASSERT_TRUE(std::holds_alternative<AddressProblem>(parsed));
    EXPECT_EQ(std::get<AddressProblem>(parsed).text.toStdString(),
              "Sem https, só um servidor neste computador (localhost) é aceito: a senha e a "
              "listagem passariam pela rede sem proteção.");
}

TEST(ServerAddressTest, OriginsTellServersApartByHostPortAndScheme) {
    EXPECT_TRUE(
        SameOrigin(QUrl("https://cal.example.org/a/"), QUrl("https://CAL.example.org:443/b")));
    EXPECT_FALSE(SameOrigin(QUrl("https://cal.example.org/"), QUrl("http://cal.example.org/")));
    EXPECT_FALSE(SameOrigin(QUrl("https://127.0.0.1:5232/"), QUrl("https://localhost:5232/")));
    EXPECT_FALSE(SameOrigin(QUrl("https://127.0.0.1:5232/"), QUrl("https://127.0.0.1:5233/")));
}

TEST(ServerAddressTest, AnEventsAddressIsItsUidEncodedInTheCalendar) {
    const QUrl href = MemberUrl(QUrl("https://h/ana/rolmena-ana/"),
                                QStringLiteral("20270327T2000-00ff@rolmena.ics"));
    EXPECT_EQ(DecodedPath(href).toStdString(), "/ana/rolmena-ana/20270327T2000-00ff@rolmena.ics");
    // However the server writes it back, it is the same resource.
    EXPECT_EQ(DecodedPath(href),
              DecodedPath(QUrl("https://h/ana/rolmena-ana/20270327T2000-00ff%40rolmena.ics")));
}

TEST(DavXmlTest, MultiStatusKeepsWhatTheServerFoundWhateverItsPrefixes) {
    const QByteArray body = R"(<?xml version="1.0"?>
<x:multistatus xmlns:x="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav">
  <x:response>
    <x:href>/ana/</x:href>
    <x:propstat>
      <x:prop>
        <x:resourcetype><x:collection/><cal:calendar/></x:resourcetype>
        <x:displayname> Rolmena - Ana </x:displayname>
        <cal:supported-calendar-component-set><cal:comp name="VEVENT"/><cal:comp name="vtodo"/></cal:supported-calendar-component-set>
        <x:current-user-principal><x:href>/principals/ana/</x:href></x:current-user-principal>
      </x:prop>
      <x:status>HTTP/1.1 200 OK</x:status>
    </x:propstat>
    <x:propstat>
      <x:prop><x:getetag/></x:prop>
      <x:status>HTTP/1.1 404 Not Found</x:status>
    </x:propstat>
  </x:response>
  <x:response><x:href>/gone.ics</x:href><x:status>HTTP/1.1 404 Not Found</x:status></x:response>
</x:multistatus>)";
    const MultiStatus answer = ParseMultiStatus(body);
    ASSERT_TRUE(answer.ok);
    ASSERT_EQ(answer.resources.size(), 2u);
    const DavResource& calendar = answer.resources[0];
    EXPECT_EQ(calendar.href, "/ana/");
    ASSERT_NE(calendar.Find(kDavNamespace, "resourcetype"), nullptr);
    EXPECT_TRUE(calendar.Find(kDavNamespace, "resourcetype")
                    ->children.contains(PropertyName(kCalDavNamespace, "calendar")));
    EXPECT_EQ(calendar.Find(kDavNamespace, "displayname")->text, "Rolmena - Ana");
    EXPECT_EQ(calendar.Find(kCalDavNamespace, "supported-calendar-component-set")->compNames,
              QStringList({"VEVENT", "VTODO"}));
    EXPECT_EQ(calendar.Find(kDavNamespace, "current-user-principal")->hrefs,
              QStringList({"/principals/ana/"}));
    // A property the server did not find is not there.
    EXPECT_EQ(calendar.Find(kDavNamespace, "getetag"), nullptr);
    EXPECT_EQ(answer.resources[1].status, 404);

    EXPECT_FALSE(ParseMultiStatus("<html><body>Login</body></html>").ok);
    EXPECT_FALSE(ParseMultiStatus("<D:multistatus xmlns:D=\"DAV:\"><D:response>").ok);
}

TEST(CalendarSegmentTest, NewCalendarsGetAPlainPathSegment) {
    EXPECT_EQ(CalendarSegment(QStringLiteral("Rolmena - Ana")), "rolmena-ana");
    EXPECT_EQ(CalendarSegment(QStringLiteral("Rolmena - João Câmara")), "rolmena-joao-camara");
    EXPECT_EQ(CalendarSegment(QStringLiteral("Rolmena - ../../x")), "rolmena-x");
    EXPECT_EQ(CalendarSegment(QStringLiteral("???")), "rolmena");
}

DesiredEvent Desired(const char* uid, int day, const char* fingerprint) {
    DesiredEvent event;
    event.event.uid = uid;
    event.event.start = std::chrono::local_days{std::chrono::year{2027} / 3 / day};
    event.fingerprint = QString::fromLatin1(fingerprint);
    return event;
}

TEST(WaitingChangesTest, TheListingIsTheMasterOfItsEvents) {
    const std::map<QString, DesiredEvent> desired = {
        {"late", Desired("late", 30, "f-late")},      {"same", Desired("same", 27, "f-same")},
        {"renamed", Desired("renamed", 28, "f-new")}, {"edited", Desired("edited", 29, "f-edited")},
        {"new", Desired("new", 26, "f-new-entry")},
    };
    const std::map<QString, PublishedEvent> published = {
        {"same", {"/c/same.ics", "\"1\"", "f-same"}},
        {"renamed", {"/c/renamed.ics", "\"2\"", "f-old"}},
        // Changed on a phone: what it says is no longer known.
        {"edited", {"/c/edited.ics", "\"3\"", ""}},
        {"deleted", {"/c/deleted.ics", "\"4\"", "f-deleted"}},
    };
    const std::vector<WaitingChange> expected = {
        {"deleted", ChangeKind::Delete},  {"new", ChangeKind::Create},
        {"renamed", ChangeKind::Replace}, {"edited", ChangeKind::Replace},
        {"late", ChangeKind::Create},
    };
    EXPECT_EQ(WaitingChanges(desired, published), expected);
}

TEST(PublishStateTest, TheFileKeepsWhatWasPublishedAndWhatWaits) {
    TempDir temp;
    const QUrl calendar("https://h/ana/rolmena-ana/");
    const PublishState state{
        calendar,
        {{"a@rolmena", {"/ana/rolmena-ana/a@rolmena.ics", "\"e1\"", "f1"}}},
        {{"a@rolmena", ChangeKind::Replace}, {"b@rolmena", ChangeKind::Create}},
        {"b@rolmena"}};
    const auto file = PublishStateFile(temp.Path(), "Ana");
    EXPECT_EQ(file.filename(), "Ana.caldav");
    SavePublishState(file, state);
    const LoadedState loaded = LoadPublishState(file, calendar);
    EXPECT_FALSE(loaded.damaged);
    EXPECT_EQ(loaded.state, state);
    // Kept for another calendar, it says nothing of this one.
    const LoadedState other = LoadPublishState(file, QUrl("https://h/ana/outro/"));
    EXPECT_TRUE(other.state.published.empty());
    EXPECT_TRUE(other.state.waiting.empty());
}

TEST(PublishStateTest, ADamagedFileIsCopiedAsideAndReadAsEmpty) {
    TempDir temp;
    const auto file = PublishStateFile(temp.Path(), "Ana");
    WriteBytes(file, "{\"format\": 1, \"calendar\": ");
    const LoadedState loaded = LoadPublishState(file, QUrl("https://h/c/"));
    EXPECT_TRUE(loaded.damaged);
    EXPECT_TRUE(loaded.state.published.empty());
    EXPECT_EQ(loaded.copy.filename(), "Ana.caldav.bak");
    EXPECT_EQ(ReadBytes(loaded.copy), "{\"format\": 1, \"calendar\": ");
}

}  // namespace
}  // namespace rolmena::testing
