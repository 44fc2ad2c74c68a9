// The HTTP layer on its own, as a guide download will use it: a body
// streamed into a sink with its progress, and a conditional request answered
// "not modified" that writes nothing.

#include <gtest/gtest.h>

#include <QTest>

#include "net/http_client.h"
#include "support/local_http_server.h"

namespace rolmena::testing {
namespace {

// Keeps what it is given, and the progress it was told of.
class RecordingSink : public net::BodySink {
  public:
    bool Write(QByteArrayView bytes) override {
        body.append(bytes);
        return true;
    }
    void Progress(qint64 received, qint64 total) override {
        lastReceived = received;
        lastTotal = total;
    }
    QByteArray body;
    qint64 lastReceived = -1;
    qint64 lastTotal = -1;
};

net::Outcome Fetch(net::HttpClient& client, net::Request request,
                   std::shared_ptr<net::BodySink> sink) {
    std::optional<net::Outcome> outcome;
    client.Send(std::move(request), std::move(sink),
                [&outcome](const net::Outcome& done) { outcome = done; });
    EXPECT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 30000));
    return outcome ? *outcome : net::Outcome();
}

TEST(HttpClientTest, ADownloadStreamsIntoItsSinkAndANotModifiedAnswerWritesNothing) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray guide = QByteArray("<tv>") + QByteArray(300000, 'x') + "</tv>";
    server.Put("/guia.xml", {guide, "\"v1\"", "Sat, 20 Mar 2027 10:00:00 GMT"});
    net::HttpClient client;

    auto first = std::make_shared<RecordingSink>();
    net::Request request;
    request.url = server.Url(QStringLiteral("/guia.xml"));
    const net::Outcome fetched = Fetch(client, request, first);
    EXPECT_EQ(fetched.failure, net::Failure::None);
    EXPECT_EQ(fetched.head.status, 200);
    EXPECT_EQ(first->body, guide);
    EXPECT_EQ(first->lastReceived, guide.size());
    EXPECT_EQ(first->lastTotal, guide.size());
    EXPECT_EQ(fetched.head.Header("etag"), "\"v1\"");

    // Asked only whether it changed: it did not.
    auto second = std::make_shared<RecordingSink>();
    request.headers = {{"If-None-Match", fetched.head.Header("ETag")},
                       {"If-Modified-Since", fetched.head.Header("Last-Modified")}};
    const net::Outcome unchanged = Fetch(client, request, second);
    EXPECT_EQ(unchanged.failure, net::Failure::None);
    EXPECT_EQ(unchanged.head.status, 304);
    EXPECT_TRUE(second->body.isEmpty());
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("If-None-Match"), "\"v1\"");

    // A page that is not there reaches no sink, and says so in Portuguese.
    auto third = std::make_shared<RecordingSink>();
    request.url = server.Url(QStringLiteral("/outro.xml"));
    request.headers.clear();
    const net::Outcome missing = Fetch(client, request, third);
    EXPECT_EQ(missing.failure, net::Failure::NotFound);
    EXPECT_TRUE(third->body.isEmpty());
    EXPECT_EQ(net::Describe(missing), "O endereço não existe no servidor (HTTP 404)");
}

}  // namespace
}  // namespace rolmena::testing
