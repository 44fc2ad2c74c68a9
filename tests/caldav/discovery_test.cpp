// Finding the calendars on a real server, and what the server or its
// certificate refuses.

#include <set>

#include "caldav/dav_xml.h"
#include "caldav/discovery.h"
#include "caldav/trusted_certificates.h"
#include "publish_fixture.h"

namespace rolmena::testing {
namespace {

using namespace caldav;

class DiscoveryTest : public PublishFixture {
  protected:
    void SetUp() override {
        if (!server_.Available()) {
            GTEST_SKIP() << "SKIPPED: radicale or openssl is not installed";
        }
        ASSERT_TRUE(server_.Start()) << server_.Log().toStdString();
    }

    // `server` as the user types it.
    std::unique_ptr<DavClient> Client(const QUrl& server, const DavUser& user,
                                      const char* password = nullptr) {
        return std::make_unique<DavClient>(server, QString::fromUtf8(user.name),
                                           QString::fromUtf8(password ? password : user.password));
    }
    Discovery Find(DavClient& client) {
        std::optional<Discovery> found;
        FindCalendars(client, [&found](const Discovery& result) { found = result; });
        EXPECT_TRUE(QTest::qWaitFor([&found] { return found.has_value(); }, 60000));
        return found.value_or(Discovery{});
    }
    DavReply Send(DavClient& client, DavRequest request) {
        std::optional<DavReply> answer;
        client.Send(request, [&answer](const DavReply& reply) { answer = reply; });
        EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 60000));
        return answer.value_or(DavReply{});
    }
};

TEST_F(DiscoveryTest, FindsTheCalendarHomeAndMakesTheOwnersCalendarThere) {
    TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
    ASSERT_TRUE(MakeCalendarWithCurl(server_, kAna, QStringLiteral("/ana/trabalho/"),
                                     QStringLiteral("Trabalho")));
    const auto client = Client(server_.Url(), kAna);
    Discovery found = Find(*client);
    ASSERT_EQ(found.failure.failure, Failure::None) << DescribeFailure(found.failure).toStdString();
    EXPECT_EQ(found.home, server_.Url(QStringLiteral("/ana/")));
    ASSERT_EQ(found.calendars.size(), 1u);
    EXPECT_EQ(found.calendars[0].name, "Trabalho");

    std::optional<QUrl> made;
    MakeCalendar(*client, found.home, QStringLiteral("Rolmena - João"),
                 [&made](const DavReply& reply, const QUrl& url) {
                     EXPECT_EQ(reply.failure, Failure::None);
                     made = url;
                 });
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made.has_value(); }, 60000));
    EXPECT_EQ(*made, server_.Url(QStringLiteral("/ana/rolmena-joao/")));
    // A second one of the same name takes the next free address.
    made.reset();
    MakeCalendar(*client, found.home, QStringLiteral("Rolmena - João"),
                 [&made](const DavReply&, const QUrl& url) { made = url; });
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made.has_value(); }, 60000));
    EXPECT_EQ(*made, server_.Url(QStringLiteral("/ana/rolmena-joao-2/")));

    found = Find(*client);
    ASSERT_EQ(found.calendars.size(), 3u);
    EXPECT_EQ(found.calendars[0].name, "Rolmena - João");
    EXPECT_EQ(found.calendars[1].name, "Rolmena - João");
    EXPECT_EQ(
        (std::set<QString>{found.calendars[0].url.toString(), found.calendars[1].url.toString()}),
        (std::set<QString>{server_.Url(QStringLiteral("/ana/rolmena-joao/")).toString(),
                           server_.Url(QStringLiteral("/ana/rolmena-joao-2/")).toString()}));
    EXPECT_EQ(found.calendars[2].name, "Trabalho");
    // Made as a calendar of events, named as asked, by a client not ours.
    const CurlAnswer check =
        Curl(server_, kAna, "PROPFIND", QStringLiteral("/ana/rolmena-joao/"),
             "<propfind xmlns=\"DAV:\"><prop><displayname/></prop></propfind>", {"Depth: 0"});
    EXPECT_EQ(check.status, 207);
    EXPECT_TRUE(check.body.contains("<displayname>Rolmena - João</displayname>"));
}

struct AccessCase {
    const DavUser* user;
    const char* password;  // nullptr: the user's own
    const char* path;
    Failure expected;
    const char* said;
};

TEST_F(DiscoveryTest, WrongPasswordsAndOtherUsersCalendarsAreRefused) {
    TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
    ASSERT_TRUE(MakeCalendarWithCurl(server_, kBruno, QStringLiteral("/bruno/agenda/"),
                                     QStringLiteral("Agenda")));
    const AccessCase cases[] = {
        {&kBruno, nullptr, "/bruno/agenda/", Failure::None, ""},
        {&kAna, "segredo errado", "/ana/", Failure::WrongPassword,
         "O servidor recusou o usuário ou a senha"},
        {&kAna, nullptr, "/bruno/agenda/", Failure::Refused,
         "O servidor recusou o acesso ao calendário"},
    };
    for (const AccessCase& c : cases) {
        const auto client = Client(server_.Url(), *c.user, c.password);
        const DavReply reply = Send(*client, {"PROPFIND",
                                              server_.Url(QString::fromLatin1(c.path)),
                                              EtagQuery(),
                                              "application/xml",
                                              1,
                                              {},
                                              false});
        EXPECT_EQ(reply.failure, c.expected) << c.path << " " << reply.status;
        EXPECT_EQ(DescribeFailure(reply).toStdString(), c.said);
    }
}

TEST_F(DiscoveryTest, AnUntrustedCertificateIsRefusedUntilItsFingerprintIsAccepted) {
    const auto client = Client(server_.Url(), kAna);
    Discovery found = Find(*client);
    EXPECT_EQ(found.failure.failure, Failure::UntrustedCertificate);
    ASSERT_TRUE(found.failure.certificate.has_value());
    // What the user is shown is what openssl says of the certificate.
    EXPECT_EQ(found.failure.certificate->fingerprint, server_.Fingerprint());
    EXPECT_EQ(found.failure.certificate->subject, "Radicale de teste");
    EXPECT_TRUE(found.failure.certificate->Question().contains(server_.Fingerprint()));

    // Another certificate's fingerprint does not let this one in.
    TrustedCertificates::Accept(server_.Url(),
                                QString(server_.Fingerprint()).replace(0, 2, QStringLiteral("00")));
    EXPECT_EQ(Find(*client).failure.failure, Failure::UntrustedCertificate);

    TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
    found = Find(*client);
    EXPECT_EQ(found.failure.failure, Failure::None);

    // Accepted for that server alone: the same computer by another name asks again.
    QUrl byName = server_.Url();
    byName.setHost(QStringLiteral("localhost"));
    const auto other = Client(byName, kAna);
    EXPECT_EQ(Find(*other).failure.failure, Failure::UntrustedCertificate);
}

TEST_F(DiscoveryTest, PlainHttpReachesNoServerAcrossANetwork) {
    const auto client = Client(QUrl(QStringLiteral("http://192.0.2.1:5232/")), kAna);
    const DavReply reply = Send(*client, {"PROPFIND",
                                          QUrl(QStringLiteral("http://192.0.2.1:5232/")),
                                          PrincipalQuery(),
                                          "application/xml",
                                          0,
                                          {},
                                          false});
    EXPECT_EQ(reply.failure, Failure::NotAllowed);
    EXPECT_EQ(reply.status, 0);
}

}  // namespace
}  // namespace rolmena::testing
