// A server that asks for Digest authentication: the password answers its
// challenge, goes to that server alone, and a wrong one is said once, as
// with Basic.

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include "caldav/dav_xml.h"
#include "caldav/discovery.h"
#include "digest_server.h"
#include "publish_fixture.h"

namespace rolmena::testing {
namespace {

using caldav::PublishPhase;

class DigestTest : public PublishFixture {
  protected:
    void SetUp() override {
        PublishFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
            GTEST_SKIP() << "SKIPPED: python3 is not installed";
        }
        ASSERT_TRUE(digest_.Start()) << digest_.Log().toStdString();
    }

    caldav::PublishAccount DigestAccount() {
        return {digest_.Url(), QString::fromUtf8(kAna.name),
                digest_.Url(QString::fromLatin1(kCalendarPath))};
    }

    // The requests the server answered with `status` whose credentials were
    // of `scheme`, by method ("PUT 201", ...).
    int Count(const char* scheme, const char* method, int status) {
        const QRegularExpression line(QStringLiteral("^%1 \\S+ %2 \\S+ \\S+ %3$")
                                          .arg(QLatin1String(scheme), QLatin1String(method))
                                          .arg(status),
                                      QRegularExpression::MultilineOption);
        return int(digest_.Log().count(line));
    }

    DigestServer digest_{server_, temp_.Path() / "digest"};
};

TEST_F(DigestTest, TheRightPasswordFindsTheCalendarAndPublishesThroughDigest) {
    caldav::DavClient client(digest_.Url(), QString::fromUtf8(kAna.name),
                             QString::fromUtf8(kAna.password));
    std::optional<caldav::Discovery> found;
    caldav::FindCalendars(client, [&found](const caldav::Discovery& result) { found = result; });
    ASSERT_TRUE(QTest::qWaitFor([&found] { return found.has_value(); }, 60000));
    ASSERT_EQ(found->failure.failure, caldav::Failure::None)
        << caldav::DescribeFailure(found->failure).toStdString() << "\n"
        << digest_.Log().toStdString();
    ASSERT_EQ(found->calendars.size(), 1u);
    EXPECT_EQ(found->calendars[0].name, "Rolmena - Ana");
    EXPECT_EQ(found->calendars[0].url, digest_.Url(QString::fromLatin1(kCalendarPath)));

    Add({3, 27, 20, 0, 32, "Jornal"});
    Add({4, 2, 9, 15, 13, "Filme da tarde"});
    caldav::ListingPublisher& publisher = StartPublisher(listing_, DigestAccount());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Published) << publisher.StatusText().toStdString();
    EXPECT_EQ(OnServer().size(), 2u);
    // A deletion names the ETag it read through the same server.
    ASSERT_TRUE(listing_.Delete(RowOn(3, 27)));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Published);
    EXPECT_EQ(OnServer().size(), 1u);

    // Every change went with Digest credentials, answering again when the
    // server let a nonce expire; nothing ever offered the password in the
    // clear.
    EXPECT_GE(Count("digest-stale", "\\S+", 401), 1) << digest_.Log().toStdString();
    EXPECT_EQ(Count("digest", "PUT", 201), 2) << digest_.Log().toStdString();
    EXPECT_EQ(Count("digest", "DELETE", 200), 1) << digest_.Log().toStdString();
    EXPECT_FALSE(digest_.Log().contains(QStringLiteral("basic "))) << digest_.Log().toStdString();
}

TEST_F(DigestTest, AWrongPasswordIsSaidOnceAndNothingIsSent) {
    passwords_.Set(caldav::KeyringState::Found, QStringLiteral("errada"));
    Add({3, 27, 20, 0, 32, "Jornal"});
    caldav::ListingPublisher& publisher = StartPublisher(listing_, DigestAccount());
    QSignalSpy told(&publisher, &caldav::ListingPublisher::ProblemToTell);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Stopped);
    EXPECT_EQ(publisher.StatusText(),
              "O servidor recusou o usuário ou a senha; 1 alteração por enviar");
    publisher.RetryNow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::Stopped);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0][0].toString(),
              "O servidor recusou o usuário ou a senha. Corrija em \"Publicar num servidor de "
              "calendário...\", no menu Calendário.");
    EXPECT_TRUE(OnServer().empty());
    // Each try answered the challenge once, and gave up on the refusal.
    EXPECT_EQ(Count("digest", "PROPFIND", 401), 2) << digest_.Log().toStdString();
}

TEST_F(DigestTest, ARedirectToAnotherServerNameIsNotFollowedWithThePassword) {
    caldav::DavClient client(digest_.Url(), QString::fromUtf8(kAna.name),
                             QString::fromUtf8(kAna.password));
    std::optional<caldav::DavReply> answer;
    client.Send({"PROPFIND",
                 digest_.Url(QStringLiteral("/elsewhere/ana/")),
                 caldav::EtagQuery(),
                 "application/xml",
                 0,
                 {},
                 false},
                [&answer](const caldav::DavReply& reply) { answer = reply; });
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 60000));
    EXPECT_EQ(answer->failure, caldav::Failure::Redirected);
    QUrl elsewhere = digest_.Url(QStringLiteral("/ana/"));
    elsewhere.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(answer->detail, elsewhere.toString());
    // The same computer by another name never heard from the client.
    EXPECT_EQ(Count("digest", "PROPFIND", 301), 1) << digest_.Log().toStdString();
    EXPECT_FALSE(digest_.Log().contains(QStringLiteral(" localhost:")))
        << digest_.Log().toStdString();
}

}  // namespace
}  // namespace rolmena::testing
