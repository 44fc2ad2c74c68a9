/*
 * Exercises GuideFeed following a guide published at an HTTP address, with a fixed clock so the
 * age of the kept copy is exact. Follow downloads when there is no fresh copy, or reads the copy
 * first, and the tests wait until the phase settles at Ready or Failed. The copy lives in a cache
 * folder as two files, one of them a JSON file of facts about it. The tests check that a failed
 * download neither replaces the guide in use nor adds or removes cache files. Requests made once
 * the copy is older than 12 hours carry the copy's validators, and failures are explained in
 * Status.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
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

// The path under which the local server publishes the guide for every test that uses the shared
// server.
const QByteArray kPath = "/epg/guia.xml";

// Bundles a generated guide with its entity tag and a fixed Last-Modified text. Later conditional
// requests are expected to send both back unchanged.
LocalHttpServer::Document Guide(int programmes, const QByteArray& etag) {
    return {QByteArray::fromStdString(GuideXml(programmes)), etag, "Sun, 13 Dec 2026 19:00:00 GMT"};
}

// Builds the origin from the URL's text, as a user would type it. The tests rely on FromText
// accepting every URL they pass.
GuideOrigin AddressOrigin(const QUrl& url) {
    return *GuideOrigin::FromText(url.toString());
}

// Downloading and Reading are the phases in between. WaitUntil uses this to know when a run has
// ended, either way.
bool Settled(const GuideFeed& feed) {
    return feed.CurrentPhase() == Phase::Ready || feed.CurrentPhase() == Phase::Failed;
}

// The files the cache folder holds.
QStringList CacheFiles(const std::filesystem::path& folder) {
    // Regular files only, sorted by name, so both the count and the joined list printed on failure
    // are stable.
    return QDir(QString::fromStdString(folder.string())).entryList(QDir::Files, QDir::Name);
}

// Each test starts with the local server up and a 120-programme guide tagged v1 at kPath, an empty
// cache path, and the clock at 20:00 UTC.
class GuideFeedAddressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        server.Put(kPath, Guide(120, "\"v1\""));
    }

    testing::TempDir folder;
    // Declared after folder, whose path it is built from. Members are initialised in declaration
    // order.
    std::filesystem::path cache = folder.Path() / "cache";
    FixedClock clock{At(2026y / 12 / 13, 20, 0)};
    LocalHttpServer server;
};

// Follows one address across several runs and clock moves, counting exactly which requests the
// server received.
TEST_F(GuideFeedAddressTest, CopyIsKeptAndTheServerAskedOnlyForWhatChanged) {
    const GuideOrigin origin = AddressOrigin(server.Url(QString::fromLatin1(kPath)));
    {
        // This feed lives in its own scope, so it is destroyed, leaving its copy on disk, before
        // the requests are counted.
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        EXPECT_EQ(feed.CurrentPhase(), Phase::Downloading);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        EXPECT_EQ(feed.CurrentPhase(), Phase::Ready) << feed.Status().toStdString();
        EXPECT_EQ(ProgrammesShown(feed), 120u);
        EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 120 programas."));
        // The copy time is the clock's time when the guide arrived (20:00), not the server's
        // Last-Modified (19:00).
        EXPECT_EQ(feed.CopyTime(), QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc()));
    }
    // The first request has no copy to name, so it carries neither conditional header.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, kPath);
    EXPECT_FALSE(server.Requests()[0].headers.contains("if-none-match"));
    EXPECT_FALSE(server.Requests()[0].headers.contains("if-modified-since"));

    // The next run within 12 hours reads the copy and asks nothing.
    clock.Set(At(2026y / 12 / 14, 7, 59));
    GuideFeed feed(clock, cache);
    feed.Follow(origin);
    // A fresh copy is read at once, and no download is started.
    EXPECT_EQ(feed.CurrentPhase(), Phase::Reading);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    EXPECT_EQ(ProgrammesShown(feed), 120u);
    // Refresh on a fresh copy stays Ready straight away and sends nothing.
    feed.Refresh();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(server.Requests().size(), 1u);

    // Past 12 hours: asked again, naming the copy; "not modified" keeps it.
    QSignalSpy replaced(&feed, &GuideFeed::GuideReplaced);
    // Exactly 12 hours after the copy, so the same Refresh now downloads.
    clock.Set(At(2026y / 12 / 14, 8, 0));
    feed.Refresh();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Downloading);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("If-None-Match"), "\"v1\"");
    EXPECT_EQ(server.Requests()[1].Header("If-Modified-Since"), "Sun, 13 Dec 2026 19:00:00 GMT");
    // The not-modified answer emits no GuideReplaced. It does move the copy time to now, which
    // restarts the 12 hours, so the Refresh just after sends nothing.
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(ProgrammesShown(feed), 120u);
    EXPECT_EQ(feed.CopyTime(), QDateTime(QDate(2026, 12, 14), QTime(8, 0), QTimeZone::utc()));
    feed.Refresh();
    EXPECT_EQ(server.Requests().size(), 2u);

    // A new guide on the server takes the place of the copy.
    server.Put(kPath, Guide(80, "\"v2\""));
    // 13 hours after the copy time set by the not-modified answer. The tag sent is still v1
    // because that answer brought no new one.
    clock.Set(At(2026y / 12 / 14, 21, 0));
    feed.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed) && replaced.count() == 1; }));
    EXPECT_EQ(ProgrammesShown(feed), 80u);
    EXPECT_EQ(server.Requests()[2].Header("If-None-Match"), "\"v1\"");

    // What is no guide (a login page of a hotel's network) leaves the copy.
    server.Put(kPath, {"<html><body>Entre com o seu quarto</body></html>", "\"p\"", {}});
    // 13 hours after v2 arrived, so a fourth request is made and the page it returns is refused.
    clock.Set(At(2026y / 12 / 15, 10, 0));
    feed.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed) && server.Requests().size() == 4; }));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(ProgrammesShown(feed), 80u);
    // The address appears twice in the status: once as the origin that failed, and once as the
    // name the parser gives the document in its error. The copy time quoted is still v2's 21:00,
    // so a refused answer does not move it.
    const QString address = origin.Describe();
    EXPECT_EQ(feed.Status(),
              QStringLiteral("O guia não pôde ser baixado de ") + address +
                  QStringLiteral(": o que o servidor mandou não é um guia que se possa ler (\"") +
                  address +
                  QStringLiteral("\", linha 1: não é um guia XMLTV: o elemento principal é "
                                 "<html>, e não <tv>). Mostrando a cópia de 14/12/2026 às 21:00 "
                                 "(há 13 horas)."));
    // Still just the guide and its facts file: the refused page was not kept.
    EXPECT_EQ(CacheFiles(cache).size(), 2) << CacheFiles(cache).join(' ').toStdString();

    // And the next run still finds the guide of "v2".
    GuideFeed next(clock, cache);
    // The clock has not moved, so the copy is 13 hours old and a fifth request is made. The page
    // is refused again, and the v2 copy is what shows.
    next.Follow(origin);
    ASSERT_TRUE(WaitUntil([&] { return Settled(next) && server.Requests().size() == 5; }));
    EXPECT_EQ(ProgrammesShown(next), 80u);
}

// An ordinary morning: the copy is a day old and the server has a new guide,
// which comes while the copy is still being read. The new guide takes the
// copy's place every time.
TEST_F(GuideFeedAddressTest, ANewGuideThatComesWhileTheCopyIsReadTakesItsPlace) {
    const GuideOrigin origin = AddressOrigin(server.Url(QString::fromLatin1(kPath)));
    server.Put(kPath, Guide(6000, "\"v1\""));
    {
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        ASSERT_EQ(ProgrammesShown(feed), 6000u);
    }
    // A snapshot of the cache as the first run left it. It is copied back before each run so every
    // run starts the same.
    const std::filesystem::path kept = folder.Path() / "kept";
    std::filesystem::copy(cache, kept);
    server.Put(kPath, Guide(80, "\"v2\""));
    // 13 hours after the copy, so each run downloads.
    clock.Set(At(2026y / 12 / 14, 9, 0));

    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        std::filesystem::copy(kept, cache,
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        GuideFeed feed(clock, cache);
        // Small parts: the copy takes longer to read than the new guide to come.
        feed.SetPartSize(16 * 1024);
        QSignalSpy replaced(&feed, &GuideFeed::GuideReplaced);
        feed.Follow(origin);
        // The condition includes the 80 programmes, so the wait does not end at a moment when only
        // the copy is shown.
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed) && ProgrammesShown(feed) == 80u; }))
            << feed.Status().toStdString() << " " << ProgrammesShown(feed);
        EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 80 programas."));
        EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Telejornal 0");
        EXPECT_EQ(feed.CopyTime(), QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc()));
        // At least one replacement; the test does not fix how many happen in a run.
        EXPECT_GE(replaced.count(), 1);
        EXPECT_EQ(CacheFiles(cache).size(), 2) << CacheFiles(cache).join(' ').toStdString();
    }
    // One request for the first feed and one for each of the eight runs.
    EXPECT_EQ(server.Requests().size(), 9u);
}

// A run left open: the copy is looked at by itself, and the server asked
// once it has aged past 12 hours (a look at a fresh copy asks nothing, as
// Refresh above shows).
TEST_F(GuideFeedAddressTest, ARunLeftOpenAsksAgainByItself) {
    GuideFeed feed(clock, cache);
    // With a 50 ms interval the feed checks the copy's age by itself. A check of a fresh copy
    // sends nothing, so only the first request is counted once this run settles.
    feed.SetRefreshInterval(std::chrono::milliseconds(50));
    feed.Follow(AddressOrigin(server.Url(QString::fromLatin1(kPath))));
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    ASSERT_EQ(server.Requests().size(), 1u);
    // Nobody calls Refresh: the feed's own look finds the copy aged.
    clock.Set(At(2026y / 12 / 14, 8, 30));
    // 12 h 30 min after the copy, so the next check sends the conditional request.
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 2u; }));
    EXPECT_EQ(server.Requests()[1].Header("If-None-Match"), "\"v1\"");
}

// A copy made at 20:00 is read 14 hours later with the server down. The phase is Ready, not
// Failed, because the copy serves, and the status gives the copy's age.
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
    EXPECT_EQ(feed.Status(), QStringLiteral("Sem conexão com o servidor do guia: mostrando a cópia "
                                            "de 13/12/2026 às 20:00 (há 14 horas)."));
}

// Three failures with no copy to fall back on. In each, the phase is Failed, nothing is shown and
// nothing is cached.
TEST_F(GuideFeedAddressTest, DownloadThatFailsWithoutACopySaysWhy) {
    server.Put("/grande.xml", Guide(400, "\"g\""));
    // Starting and then stopping a second server yields a local address with nothing listening, so
    // the connection is refused.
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
        {refused, QStringLiteral("o servidor recusou a conexão")},
        {server.Url(QStringLiteral("/outro.xml")),
         QStringLiteral("não há guia nesse endereço (HTTP 404)")},
        {server.Url(QStringLiteral("/grande.xml")),
         QStringLiteral("o guia passa de 20 KiB, o máximo que o programa baixa")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.url.toString().toStdString());
        GuideFeed feed(clock, cache);
        // 20 KiB, which the 400-programme guide passes.
        feed.SetDownloadLimit(20 * 1024);
        const GuideOrigin origin = AddressOrigin(test.url);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        EXPECT_EQ(feed.CurrentPhase(), Phase::Failed);
        // The expected address is the URL with its user info removed, as the feed must show it.
        QUrl shown = test.url;
        shown.setUserInfo({});
        EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser baixado de ") +
                                     shown.toString() + QStringLiteral(": ") + test.reason +
                                     QLatin1Char('.'));
        EXPECT_EQ(ProgrammesShown(feed), 0u);
        EXPECT_TRUE(CacheFiles(cache).isEmpty()) << CacheFiles(cache).join(' ').toStdString();
    }
}

// A guide written for the odd server to send, and its path as the server
// takes it.
QString GuideForServer(const std::filesystem::path& path, int programmes,
                       const std::string& title = "Telejornal") {
    testing::WriteBytes(path, GuideXml(programmes, title));
    return QString::fromStdString(path.string());
}

// The copy's facts, as kept beside it.
QByteArray CopyFacts(const std::filesystem::path& folder) {
    // Reads the single JSON file in the folder. With none or several it yields an empty array, so
    // a comparison with saved facts fails.
    const QStringList files = QDir(QString::fromStdString(folder.string()))
                                  .entryList({QStringLiteral("*.json")}, QDir::Files);
    return files.size() == 1 ? QByteArray::fromStdString(
                                   testing::ReadBytes(folder / files.constFirst().toStdString()))
                             : QByteArray();
}

// The copy is a day old, and the server asked again sends its answer a byte at a time. The feed
// gives up when the time limit runs out and keeps showing the copy, in phase Ready.
TEST_F(GuideFeedAddressTest, AnAnswerThatDripsIsGivenUpAtItsTimeLimitAndTheCopyServes) {
    testing::OddServer odd;
    ASSERT_TRUE(
        odd.Start(QStringLiteral("guide:") + GuideForServer(folder.Path() / "v1.xml", 120)));
    const GuideOrigin origin = AddressOrigin(odd.Url());
    {
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        ASSERT_EQ(ProgrammesShown(feed), 120u) << feed.Status().toStdString();
    }
    // The first connection must have ended with the whole answer sent.
    EXPECT_TRUE(odd.NextEnd().endsWith("finished"));
    // From now on the server drips 3145728 bytes, which is 3 MiB.
    ASSERT_TRUE(odd.Answer(QStringLiteral("drip:3145728")));

    // 24 hours after the copy.
    clock.Set(At(2026y / 12 / 14, 20, 0));
    GuideFeed feed(clock, cache);
    // Half a second, and half a second for each MiB announced: 2 seconds for
    // the 3 MiB the server says it sends, a byte at a time, never silent.
    feed.SetDownloadTimeLimit(500ms, 500ms);
    feed.Follow(origin);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); })) << feed.Status().toStdString();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(ProgrammesShown(feed), 120u);
    EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser baixado de ") + origin.Describe() +
                                 QStringLiteral(": o servidor não mandou o guia inteiro em 2 "
                                                "segundos. Mostrando a cópia de 13/12/2026 às "
                                                "20:00 (há 24 horas)."));
    // The feed closed the connection at its limit rather than waiting for the end.
    EXPECT_TRUE(odd.NextEnd().endsWith("closed"));
    EXPECT_EQ(CacheFiles(cache).size(), 2) << CacheFiles(cache).join(' ').toStdString();
}

// A fast server that never stops: the download stops at its cap by itself,
// while this thread (the window's, in the program) runs no event loop at all.
TEST_F(GuideFeedAddressTest, AnEndlessAnswerStopsAtTheCapWithoutTheFeedsThread) {
    testing::OddServer odd;
    // 268435456 bytes is 256 MiB, far past the 1 MiB limit set below.
    ASSERT_TRUE(odd.Start(QStringLiteral("endless:268435456")));
    GuideFeed feed(clock, cache);
    feed.SetDownloadLimit(qint64{1} << 20);
    const GuideOrigin origin = AddressOrigin(odd.Url());
    feed.Follow(origin);

    // NextEnd is read before any event loop turns on this thread, so the download must stop
    // without it. The third field says the connection was closed, and the second is a byte count.
    const QList<QByteArray> end = odd.NextEnd().split(' ');
    ASSERT_EQ(end.size(), 3);
    EXPECT_EQ(end[2], "closed");
    // The cap, and what Qt and the system buffer on the way.
    EXPECT_LT(end[1].toLongLong(), qint64{32} << 20) << end[1].toStdString();

    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    EXPECT_EQ(feed.CurrentPhase(), Phase::Failed);
    EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser baixado de ") + origin.Describe() +
                                 QStringLiteral(": o guia passa de 1 MiB, o máximo que o "
                                                "programa baixa."));
    EXPECT_TRUE(CacheFiles(cache).isEmpty()) << CacheFiles(cache).join(' ').toStdString();
}

// What comes cut, or broken off with an error, leaves the guide in use and
// its copy as they were, and the foot says why, once.
TEST_F(GuideFeedAddressTest, ACutDownloadNeverTakesThePlaceOfTheCopy) {
    const QString next = GuideForServer(folder.Path() / "v2.xml", 160, "Novela");
    // The next version has 160 programmes. Its size in bytes is quoted in the cut reason.
    const std::size_t nextSize = testing::ReadBytes(next.toStdString()).size();
    testing::OddServer odd;
    ASSERT_TRUE(
        odd.Start(QStringLiteral("guide:") + GuideForServer(folder.Path() / "v1.xml", 120)));
    const GuideOrigin origin = AddressOrigin(odd.Url());
    const QString address = origin.Describe();
    {
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        ASSERT_EQ(ProgrammesShown(feed), 120u);
    }
    // The facts of the 120-programme copy, kept to show that no failed download below rewrites
    // them.
    const QByteArray facts = CopyFacts(cache);
    ASSERT_TRUE(facts.contains("v1")) << facts.toStdString();

    // Each way is the server's answer to every request, also to the one Qt
    // sends again on its own when a connection breaks off.
    struct Case {
        QString way;
        QString start;  // of the reason
        QString end;
    };
    // Each case gives the start of the reason and, where the reason holds a varying part such as a
    // line or error number, its end. The cut is quoted as 15.000, the Brazilian Portuguese
    // grouping of 15000.
    const Case cases[] = {
        {QStringLiteral("cut:") + next + QStringLiteral(":15000"),
         QStringLiteral("o servidor parou de mandar o guia antes do fim (15.000 de ") +
             QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qulonglong(nextSize)) +
             QStringLiteral(" bytes)"),
         {}},
        {QStringLiteral("cutbare:") + next + QStringLiteral(":15000"),
         QStringLiteral("a nova versão foi recusada: está incompleta (\"") + address +
             QStringLiteral("\", linha "),
         QStringLiteral(": o arquivo termina antes do fim do guia)")},
        {QStringLiteral("error:2000"), QStringLiteral("o servidor teve um erro (HTTP 500)"), {}},
        {QStringLiteral("badgzip:3000"), QStringLiteral("o guia chegou danificado (erro "),
         QStringLiteral(" da rede)")},
    };
    // 24 hours after the copy, so every feed below downloads.
    clock.Set(At(2026y / 12 / 14, 20, 0));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.way.toStdString());
        ASSERT_TRUE(odd.Answer(test.way));
        GuideFeed feed(clock, cache);
        feed.Follow(origin);
        ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
        EXPECT_EQ(ProgrammesShown(feed), 120u);
        const QString status = feed.Status();
        const QString before = QStringLiteral("O guia não pôde ser baixado de ") + address +
                               QStringLiteral(": ") + test.start;
        const QString after = test.end + QStringLiteral(
                                             ". Mostrando a cópia de 13/12/2026 às 20:00 (há "
                                             "24 horas).");
        // The size check keeps the start and the end from overlapping, so both are really present,
        // one after the other.
        EXPECT_TRUE(status.startsWith(before) && status.endsWith(after) &&
                    status.size() >= before.size() + after.size())
            << status.toStdString();
        // The reason is given once, in the status, and not again among the problems.
        EXPECT_TRUE(feed.Problems().isEmpty()) << feed.Problems().join('\n').toStdString();
        EXPECT_EQ(CacheFiles(cache).size(), 2) << CacheFiles(cache).join(' ').toStdString();
        EXPECT_EQ(CopyFacts(cache), facts);
    }

    // With no copy, what came is all there is: it is shown, with its
    // problems, and asked for whole again at the next look.
    testing::OddServer first;
    // A server of its own, cut at 15000 bytes, and below a new cache folder, so no copy exists.
    ASSERT_TRUE(first.Start(QStringLiteral("cut:") + next + QStringLiteral(":15000")));
    const GuideOrigin firstOrigin = AddressOrigin(first.Url());
    GuideFeed feed(clock, folder.Path() / "primeira");
    feed.Follow(firstOrigin);
    ASSERT_TRUE(WaitUntil([&] { return Settled(feed); }));
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    // Ready with part of the guide: some, but not all, of the 160 programmes.
    EXPECT_GT(ProgrammesShown(feed), 0u);
    EXPECT_LT(ProgrammesShown(feed), 160u);
    EXPECT_EQ(feed.Status(),
              QStringLiteral("O guia não pôde ser baixado de ") + firstOrigin.Describe() +
                  QStringLiteral(": o servidor parou de mandar o guia antes do fim (15.000 de ") +
                  QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qulonglong(nextSize)) +
                  QStringLiteral(" bytes). Mostrando o que chegou dele."));
    ASSERT_EQ(feed.Problems().size(), 1);
    EXPECT_TRUE(
        feed.Problems()[0].endsWith(QStringLiteral("o arquivo termina antes do fim do guia.")))
        << feed.Problems()[0].toStdString();
    // Nothing was kept as a copy, so there is no copy time.
    EXPECT_FALSE(feed.CopyTime());
}

// Runs openssl to its end; false when it could not.
bool Openssl(const QStringList& arguments) {
    // Waits up to 60 s. A timeout, a crash and a non-zero exit code all give false.
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A self-signed certificate must be refused before any request is sent.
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
    // The status uses the URL as given, which carries no user info here.
    EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser baixado de ") + url.toString() +
                                 QStringLiteral(": o certificado do servidor é autoassinado, e "
                                                "nenhuma autoridade deste computador o garante."));
    // Nothing was asked over a connection the program did not trust.
    EXPECT_TRUE(secure.Requests().empty());
    EXPECT_TRUE(CacheFiles(cache).isEmpty());
}

}  // namespace
}  // namespace rolmena
