// Calendar servers that misbehave: every answer ends at its size or time
// limit, and a server that keeps nothing is not asked again and again.

#include <QSignalSpy>

#include "caldav/dav_client.h"
#include "caldav/dav_xml.h"
#include "hostile_server.h"
#include "publish_fixture.h"

namespace rolmena::testing {
namespace {

using caldav::PublishPhase;

class HostileServerTest : public PublishFixture {
  protected:
    void SetUp() override {
        if (!HostileServer::Installed()) {
            GTEST_SKIP() << "SKIPPED: python3 is not installed";
        }
    }
    caldav::PublishAccount AccountOn(HostileServer& server) {
        return {server.Url(), QStringLiteral("ana"), server.Url(QStringLiteral("/ana/cal/"))};
    }
};

// The bytes the server had sent of its answer when the client went.
qint64 SentBytes(HostileServer& server) {
    return server.Log().trimmed().split(QLatin1Char('\n')).back().section(QLatin1Char(' '), 3)
        .toLongLong();
}

struct LimitCase {
    const char* mode;
    int wholeMs;
    const char* said;
    qint64 mostSent;  // 0: not measured
};

TEST_F(HostileServerTest, EveryAnswerEndsAtItsSizeOrTimeLimit) {
    constexpr qint64 kMiB = 1024 * 1024;
    const LimitCase cases[] = {
        {"endless", 60000, "A resposta do servidor passa de 8 MiB", 32 * kMiB},
        {"huge", 60000, "A resposta do servidor passa de 8 MiB", 32 * kMiB},
        {"header", 60000, "O cabeçalho da resposta do servidor passa de 64 KiB", 8 * kMiB},
        {"drip", 1000, "O servidor não terminou a resposta em 1 segundo", 0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.mode);
        HostileServer server;
        ASSERT_TRUE(server.Start(c.mode));
        net::Limits limits = caldav::DavClient::DefaultLimits();
        limits.wholeMs = c.wholeMs;
        caldav::DavClient client(server.Url(), QStringLiteral("ana"), QStringLiteral("senha"),
                                 limits);
        std::optional<caldav::DavReply> answer;
        client.Send({"PROPFIND", server.Url(QStringLiteral("/ana/cal/")), caldav::EtagQuery(),
                     "application/xml; charset=utf-8", 1, {}, false},
                    [&answer](const caldav::DavReply& reply) { answer = reply; });
        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 60000));
        EXPECT_EQ(caldav::DescribeFailure(*answer), QString::fromUtf8(c.said));
        EXPECT_EQ(client.Pending(), 0);
        // The server met a closed connection long before it had said all.
        ASSERT_TRUE(server.WaitForRequests(1));
        if (c.mostSent > 0) {
            EXPECT_LT(SentBytes(server), c.mostSent) << server.Log().toStdString();
        }
    }
}

TEST_F(HostileServerTest, AServerThatKeepsNothingIsToldOnceAndNotAskedOverAndOver) {
    HostileServer server;
    ASSERT_TRUE(server.Start("forgetful"));
    Add({3, 27, 20, 0, 32, "Jornal"});
    Add({3, 28, 20, 0, 0, "Consulta médica", true});
    caldav::ListingPublisher& publisher = StartPublisher(listing_, AccountOn(server));
    QSignalSpy told(&publisher, &caldav::ListingPublisher::ProblemToTell);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::NotKept);
    EXPECT_EQ(publisher.StatusText(), "O servidor não guarda os eventos; 2 alterações por enviar");
    // The calendar read, both events sent, the calendar read again: then
    // nothing until the next try, which waits.
    ASSERT_TRUE(server.WaitForRequests(4));
    EXPECT_EQ(server.Requests(), 4) << server.Log().toStdString();

    // Tried again: as many requests again, and not said again.
    publisher.RetryNow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher.Phase(), PublishPhase::NotKept);
    ASSERT_TRUE(server.WaitForRequests(8));
    EXPECT_EQ(server.Requests(), 8) << server.Log().toStdString();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0][0].toString(),
              "O servidor não guarda os eventos: aceita cada um e depois não o tem.");
}

}  // namespace
}  // namespace rolmena::testing
