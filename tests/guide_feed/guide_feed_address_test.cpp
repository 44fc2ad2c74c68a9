#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeZone>

#include "feed_fixture.h"
#include "guide_feed/guide_feed.h"
#include "platform/testing/fixed_clock.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;
using testing::GuideXml;
using testing::LocalHttpServer;
using testing::ProgrammesShown;
using testing::WaitUntil;
using Phase = GuideFeed::Phase;

const QByteArray kPath = "/epg/guia.xml";

LocalHttpServer::Document Guide(int programmes, const QByteArray& etag) {
    return {QByteArray::fromStdString(GuideXml(programmes)), etag, "Sun, 13 Dec 2026 19:00:00 GMT"};
}

GuideOrigin AddressOrigin(const QUrl& url) {
    return *GuideOrigin::FromText(url.toString());
}

bool Settled(const GuideFeed& feed) {
    return feed.CurrentPhase() == Phase::Ready || feed.CurrentPhase() == Phase::Failed;
}

// The files the cache folder holds.
QStringList CacheFiles(const std::filesystem::path& folder) {
    return QDir(QString::fromStdString(folder.string())).entryList(QDir::Files, QDir::Name);
}

class GuideFeedAddressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        server.Put(kPath, Guide(120, "\"v1\""));
    }

    testing::TempDir folder;
    std::filesystem::path cache = folder.Path() / "cache";
    FixedClock clock{At(2026y / 12 / 13, 20, 0)};
    LocalHttpServer server;
};

TEST_F(GuideFeedAddressTest, CopyIsKeptAndTheServerAskedOnlyForWhatChanged) {
    const GuideOrigin origin = AddressOrigin(server.Url(QString::fromLatin1(kPath)));
    {
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        EXPECT_EQ(feed.CurrentPhase(), Phase::Downloading);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        EXPECT_EQ(feed.CurrentPhase(), Phase::Ready) << feed.Status().toStdString();
        EXPECT_EQ(ProgrammesShown(feed), 120u);
        EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 120 programas."));
        EXPECT_EQ(feed.CopyTime(), QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc()));
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, kPath);
    EXPECT_FALSE(server.Requests()[0].headers.contains("if-none-match"));
    EXPECT_FALSE(server.Requests()[0].headers.contains("if-modified-since"));

    // The next run within 12 hours reads the copy and asks nothing.
    clock.Set(At(2026y / 12 / 14, 7, 59));
    GuideFeed feed(clock, cache);
    feed.Follow(origin);
    EXPECT_EQ(feed.CurrentPhase(), Phase::Reading);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    EXPECT_EQ(ProgrammesShown(feed), 120u);
    feed.Refresh();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(server.Requests().size(), 1u);

    // Past 12 hours: asked again, naming the copy; "not modified" keeps it.
    QSignalSpy replaced(&feed, &GuideFeed::GuideReplaced);
    clock.Set(At(2026y / 12 / 14, 8, 0));
    feed.Refresh();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Downloading);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(server.Requests()[1].Header("If-Modified-Since"), "Sun, 13 Dec 2026 19:00:00 GMT");
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(ProgrammesShown(feed), 120u);
    EXPECT_EQ(feed.CopyTime(), QDateTime(QDate(2026, 12, 14), QTime(8, 0), QTimeZone::utc()));
    feed.Refresh();
    EXPECT_EQ(server.Requests().size(), 2u);

    // A new guide on the server takes the place of the copy.
    server.Put(kPath, Guide(80, "\"v2\""));
    clock.Set(At(2026y / 12 / 14, 21, 0));
    feed.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed) && replaced.count() == 1; }));
    EXPECT_EQ(ProgrammesShown(feed), 80u);
    EXPECT_EQ(server.Requests()[2].Header("If-None-Match"), "\"v1\"");

    // What is no guide (a login page of a hotel's network) leaves the copy.
    server.Put(kPath, {"<html><body>Entre com o seu quarto</body></html>", "\"p\"", {}});
    clock.Set(At(2026y / 12 / 15, 10, 0));
    feed.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed) && server.Requests().size() == 4; }));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(ProgrammesShown(feed), 80u);
    const QString address = origin.Describe();
    EXPECT_EQ(feed.Status(),
              QStringLiteral("O guia não pôde ser baixado de ") + address +
                  QStringLiteral(": o que o servidor mandou não é um guia que se possa ler (\"") +
                  address +
                  QStringLiteral("\", linha 1: não é um guia XMLTV: o elemento principal é "
                                 "<html>, e não <tv>.). A mostrar a cópia de 14/12/2026 às 21:00 "
                                 "(há 13 horas)."));
    EXPECT_EQ(CacheFiles(cache).size(), 2) << CacheFiles(cache).join(' ').toStdString();

    // And the next run still finds the guide of "v2".
    GuideFeed next(clock, cache);
    next.Follow(origin);
    ASSERT_TRUE(WaitUntil([&] { return Settled(next) && server.Requests().size() == 5; }));
    EXPECT_EQ(ProgrammesShown(next), 80u);
}

// A run left open: the copy is looked at by itself, and the server asked
// once it has aged past 12 hours (a look at a fresh copy asks nothing, as
// Refresh above shows).
TEST_F(GuideFeedAddressTest, ARunLeftOpenAsksAgainByItself) {
    GuideFeed feed(clock, cache);
    feed.SetRefreshInterval(std::chrono::milliseconds(50));
    feed.Follow(AddressOrigin(server.Url(QString::fromLatin1(kPath))));
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    ASSERT_EQ(server.Requests().size(), 1u);
    // Nobody calls Refresh: the feed's own look finds the copy aged.
    clock.Set(At(2026y / 12 / 14, 8, 30));
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 2u; }));
    EXPECT_EQ(server.Requests()[1].Header("If-None-Match"), "\"v1\"");
}

TEST_F(GuideFeedAddressTest, WithoutTheServerTheCopyServesAndSaysHowOld) {
    const GuideOrigin origin = AddressOrigin(server.Url(QString::fromLatin1(kPath)));
    {
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        ASSERT_EQ(ProgrammesShown(feed), 120u);
    }
    server.Stop();

    clock.Set(At(2026y / 12 / 14, 10, 0));
    GuideFeed feed(clock, cache);
    feed.Follow(origin);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(ProgrammesShown(feed), 120u);
    EXPECT_EQ(feed.Status(), QStringLiteral("Sem ligação ao servidor do guia: a mostrar a cópia de "
                                            "13/12/2026 às 20:00 (há 14 horas)."));
}

TEST_F(GuideFeedAddressTest, DownloadThatFailsWithoutACopySaysWhy) {
    server.Put("/grande.xml", Guide(400, "\"g\""));
    LocalHttpServer gone;
    ASSERT_TRUE(gone.Start());
    QUrl refused = gone.Url(QStringLiteral("/guia.xml"));
    gone.Stop();
    // The user and password of the address never reach the foot.
    refused.setUserName(QStringLiteral("ana"));
    refused.setPassword(QStringLiteral("segredo"));

    struct Case {
        QUrl url;
        QString reason;
    };
    const Case cases[] = {
        {refused, QStringLiteral("o servidor recusou a ligação")},
        {server.Url(QStringLiteral("/outro.xml")),
         QStringLiteral("não há guia nesse endereço (HTTP 404)")},
        {server.Url(QStringLiteral("/grande.xml")),
         QStringLiteral("o guia passa de 20 KiB, o máximo que o programa baixa")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.url.toString().toStdString());
        GuideFeed feed(clock, cache);
        feed.SetDownloadLimit(20 * 1024);
        const GuideOrigin origin = AddressOrigin(test.url);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        EXPECT_EQ(feed.CurrentPhase(), Phase::Failed);
        QUrl shown = test.url;
        shown.setUserInfo({});
        EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser baixado de ") +
                                     shown.toString() + QStringLiteral(": ") + test.reason +
                                     QLatin1Char('.'));
        EXPECT_EQ(ProgrammesShown(feed), 0u);
        EXPECT_TRUE(CacheFiles(cache).isEmpty()) << CacheFiles(cache).join(' ').toStdString();
    }
}

// Runs openssl to its end; false when it could not.
bool Openssl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

TEST_F(GuideFeedAddressTest, SelfSignedCertificateIsRefusedAndSaid) {
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        GTEST_SKIP() << "SKIPPED: openssl is not installed";
    }
    const QString key = QString::fromStdString((folder.Path() / "key.pem").string());
    const QString certificate = QString::fromStdString((folder.Path() / "cert.pem").string());
    ASSERT_TRUE(
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", key, "-out", certificate, "-days", "30", "-subj",
                 "/CN=Guia de teste", "-addext", "subjectAltName=IP:127.0.0.1"}));
    LocalHttpServer secure;
    ASSERT_TRUE(
        secure.StartTls(QByteArray::fromStdString(testing::ReadBytes(certificate.toStdString())),
                        QByteArray::fromStdString(testing::ReadBytes(key.toStdString()))));
    secure.Put(kPath, Guide(10, "\"s\""));

    GuideFeed feed(clock, cache);
    const QUrl url = secure.Url(QString::fromLatin1(kPath));
    feed.Follow(AddressOrigin(url));
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    EXPECT_EQ(feed.CurrentPhase(), Phase::Failed);
    EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser baixado de ") + url.toString() +
                                 QStringLiteral(": o certificado do servidor é autoassinado, e "
                                                "nenhuma autoridade deste computador o garante."));
    // Nothing was asked over a connection the program did not trust.
    EXPECT_TRUE(secure.Requests().empty());
    EXPECT_TRUE(CacheFiles(cache).isEmpty());
}

}  // namespace
}  // namespace rolmena
