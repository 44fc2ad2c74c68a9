/*
 * Exercises GuideFeed reading a guide from a local file, with a fixed clock and a cache folder
 * under the test's temporary folder. The first reading of an origin runs in parts on another
 * thread. Its programmes reach this thread only while this thread's event loop turns, as it does
 * inside WaitUntil, and following a new origin stops that reading between parts. After that the
 * feed watches the file. A new whole version replaces the guide in one step, while a damaged, cut,
 * deleted or unrelated version leaves the guide in use, and the status says why.
 */
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <string_view>
#include <utility>

#include "feed_fixture.h"
#include "guide_feed/guide_feed.h"
#include "platform/testing/fixed_clock.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;
using testing::GuideXml;
using testing::ProgrammesShown;
using testing::WaitUntil;
using Phase = GuideFeed::Phase;

// Builds the origin from a plain path, as a user would type it. The tests rely on FromText
// accepting it.
GuideOrigin FileOrigin(const std::filesystem::path& path) {
    return *GuideOrigin::FromText(QString::fromStdString(path.string()));
}

class GuideFeedFileTest : public ::testing::Test {
  protected:
    testing::TempDir folder;
    FixedClock clock{At(2026y / 12 / 13, 20, 0)};
};

TEST_F(GuideFeedFileTest, FirstGuideIsUsableFromItsFirstPartAndANewOriginStopsIt) {
    const std::filesystem::path big = folder.Path() / "grande.xml";
    const std::string xml = GuideXml(20000);
    testing::WriteBytes(big, xml);
    const std::filesystem::path small = folder.Path() / "pequeno.xml";
    testing::WriteBytes(small, GuideXml(7, "Novela"));

    // 16 KiB parts make the 20000-programme file many parts long.
    constexpr std::size_t kPart = 16 * 1024;
    QSemaphore gate;
    // gate holds the reading thread after each part, and partDone tells the test a part has been
    // read. The callback blocks on gate while this thread goes on, so it runs on the reading
    // thread.
    QSemaphore partDone;
    std::atomic<int> partsRead = 0;
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.SetPartSize(kPart);
    // The reading waits after each part until the test lets it go on.
    feed.SetAfterPart([&] {
        ++partsRead;
        partDone.release();
        gate.acquire();
    });
    QSignalSpy partRead(&feed, &GuideFeed::PartRead);
    feed.Follow(FileOrigin(big));
    // Turns the event loop until the first part's signal arrives, for up to 30 s.
    ASSERT_TRUE(partRead.wait(30000));

    // A part read while this thread (the window's) does not turn its event
    // loop changes nothing it sees: only the feed's thread adds it, later.
    partDone.acquire();
    // The first part's partDone release has been taken and the reader waits at gate, so this count
    // is stable.
    const std::size_t seen = ProgrammesShown(feed);
    gate.release();
    // Blocks until the second part is read. No event loop turns in between, so the shown count
    // must not move.
    partDone.acquire();
    EXPECT_EQ(ProgrammesShown(feed), seen);
    ASSERT_TRUE(WaitUntil([&] { return ProgrammesShown(feed) > seen; }));

    EXPECT_EQ(feed.CurrentPhase(), Phase::Reading);
    // Progress lies strictly between 0 and 1 while the reader is held mid-file.
    EXPECT_GT(feed.Progress(), 0.0);
    EXPECT_LT(feed.Progress(), 1.0);
    EXPECT_EQ(feed.Status(), QStringLiteral("Lendo o guia..."));
    {
        // Kept in a block so this view ends before the one taken after the switch.
        const GuideFeed::View view = feed.Look();
        EXPECT_GT(view.Guide().ProgrammeCount(), 0u);
        EXPECT_LT(view.Guide().ProgrammeCount(), 20000u);
        EXPECT_EQ(view.Guide().ProgrammeAt(0).title, "Telejornal 0");
    }

    // Let it run, and at once turn to another file: the first stops between
    // two parts, long before its end.
    gate.release(1 << 30);
    feed.Follow(FileOrigin(small));
    // The file is about xml.size() / kPart parts long. Fewer than half having been read shows the
    // switch stopped the first reading early.
    EXPECT_LT(partsRead.load(), static_cast<int>(xml.size() / kPart / 2));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    const GuideFeed::View view = feed.Look();
    ASSERT_EQ(view.Guide().ProgrammeCount(), 7u);
    EXPECT_EQ(view.Guide().ProgrammeAt(0).title, "Novela 0");
    // Once Ready, the search index covers all seven programmes.
    EXPECT_EQ(view.Index().Indexed(), 7u);
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 7 programas."));
    EXPECT_TRUE(feed.Problems().isEmpty());
}

TEST_F(GuideFeedFileTest, FileRewrittenOnDiskIsReadAgain) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    testing::WriteBytes(path, GuideXml(1500));
    GuideFeed feed(clock, folder.Path() / "cache");
    // A short settle time so the rewrites below are taken up quickly.
    feed.SetSettleTime(10ms);
    feed.Follow(FileOrigin(path));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    EXPECT_EQ(ProgrammesShown(feed), 1500u);
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 1.500 programas."));

    QSignalSpy replaced(&feed, &GuideFeed::GuideReplaced);
    QSignalSpy partRead(&feed, &GuideFeed::PartRead);
    // Another guide is only ever shown in the turn that says so: at every
    // turn of the event loop, the generation is the one GuideReplaced told.
    std::uint64_t told = feed.Generation();
    int untold = 0;
    QObject::connect(&feed, &GuideFeed::GuideReplaced, [&] { told = feed.Generation(); });
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&] { untold += feed.Generation() != told; });
    everyTurn.start(0);
    // True once exactly one replacement was signalled since the last clear, the phase is Ready and
    // the new count is shown.
    const auto readAgain = [&](std::size_t programmes) {
        return WaitUntil([&] {
            return replaced.count() == 1 && feed.CurrentPhase() == Phase::Ready &&
                   ProgrammesShown(feed) == programmes;
        });
    };

    // A grabber's way: a new file renamed over the old one.
    const std::filesystem::path next = folder.Path() / "guia.xml.tmp";
    testing::WriteBytes(next, GuideXml(40, "Futebol"));
    // rename puts the new file in place of the old one in a single step.
    std::filesystem::rename(next, path);
    ASSERT_TRUE(readAgain(40)) << feed.Status().toStdString();
    EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Futebol 0");
    // A guide read again is put in place whole, never seen growing.
    EXPECT_EQ(partRead.count(), 0);

    // Rewritten in place.
    replaced.clear();
    // Written in place, through the same path.
    testing::WriteBytes(path, GuideXml(25, "Cinema"));
    ASSERT_TRUE(readAgain(25)) << feed.Status().toStdString();
    EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Cinema 0");

    // Damaged: the guide read before stays, and the foot says why.
    replaced.clear();
    // An HTML page is not a guide, so the status turns to the message about a version that could
    // not be read.
    testing::WriteBytes(path, "<html><body>Erro 500</body></html>\n");
    ASSERT_TRUE(WaitUntil([&] { return feed.Status().startsWith(QStringLiteral("A nova")); }));
    EXPECT_EQ(feed.Status(),
              QStringLiteral("A nova versão do guia não pôde ser lida: \"") +
                  QString::fromStdString(path.string()) +
                  QStringLiteral("\", linha 1: não é um guia XMLTV: o elemento principal é "
                                 "<html>, e não <tv>. O guia lido antes continua em uso."));
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(ProgrammesShown(feed), 25u);
    EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Cinema 0");

    // Cut short, or without most of the channels of the guide in use: the
    // guide in use stays, and the foot says why, once.
    const QString refused = QStringLiteral("A nova versão do guia foi recusada: ");
    const QString stays = QStringLiteral(" O guia lido antes continua em uso.");
    std::string cut = GuideXml(91, "Desenhos");
    // Half of a 91-programme guide, ending in the middle of the document.
    cut.resize(cut.size() / 2);
    testing::WriteBytes(path, cut);
    ASSERT_TRUE(WaitUntil([&] { return feed.Status().startsWith(refused); }));
    const QString cutStart = refused + QStringLiteral("está incompleta (\"") +
                             QString::fromStdString(path.string()) + QStringLiteral("\", linha ");
    const QString cutEnd = QStringLiteral(": o arquivo termina antes do fim do guia).") + stays;
    EXPECT_TRUE(feed.Status().startsWith(cutStart) && feed.Status().endsWith(cutEnd))
        << feed.Status().toStdString();
    EXPECT_TRUE(feed.Problems().isEmpty()) << feed.Problems().join('\n').toStdString();

    std::string elsewhere = GuideXml(91, "Desenhos");
    for (const auto& [from, to] :
         {std::pair{"rtp1.pt", "rtp2.pt"}, std::pair{"sic.pt", "tvi.pt"}}) {
        // Every occurrence of both channel ids is renamed, so the new version has programmes only
        // on channels the guide in use lacks. The loop ends because a replacement never contains
        // the id it replaced.
        for (std::size_t at; (at = elsewhere.find(from)) != std::string::npos;) {
            elsewhere.replace(at, std::string_view(from).size(), to);
        }
    }
    testing::WriteBytes(path, elsewhere);
    const QString lost = refused +
                         QStringLiteral(
                             "nenhum dos 2 canais com programas no guia em uso tem "
                             "programas nela.") +
                         stays;
    ASSERT_TRUE(WaitUntil([&] { return feed.Status() == lost; })) << feed.Status().toStdString();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(ProgrammesShown(feed), 25u);
    EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Cinema 0");

    // A whole version is taken again.
    testing::WriteBytes(path, GuideXml(91, "Desenhos"));
    // The whole 91-programme version is accepted. untold stays 0 through all these steps, so no
    // new generation showed without its signal.
    ASSERT_TRUE(readAgain(91)) << feed.Status().toStdString();
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 91 programas."));
    EXPECT_EQ(untold, 0);
}

// A file deleted while the window is open: the guide read before stays, the
// foot says so, and the file is read again when it comes back.
TEST_F(GuideFeedFileTest, FileDeletedIsSaidAndReadAgainWhenItComesBack) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    testing::WriteBytes(path, GuideXml(40));
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.SetSettleTime(10ms);
    feed.Follow(FileOrigin(path));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));

    // Deleting the file keeps the 40 programmes and the Ready phase; only the status changes.
    std::filesystem::remove(path);
    const QString gone = QStringLiteral("O arquivo do guia \"") +
                         QString::fromStdString(path.string()) +
                         QStringLiteral("\" foi apagado; mostrando o guia lido antes.");
    ASSERT_TRUE(WaitUntil([&] { return feed.Status() == gone; })) << feed.Status().toStdString();
    EXPECT_EQ(feed.CurrentPhase(), Phase::Ready);
    EXPECT_EQ(ProgrammesShown(feed), 40u);

    // A file written again at the same path is read, here with 30 programmes.
    testing::WriteBytes(path, GuideXml(30, "Futebol"));
    ASSERT_TRUE(WaitUntil([&] { return ProgrammesShown(feed) == 30u; }))
        << feed.Status().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 30 programas."));
}

TEST_F(GuideFeedFileTest, FileThatIsNotThereIsReadWhenItAppears) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.SetSettleTime(10ms);
    feed.Follow(FileOrigin(path));
    // Right after Follow, with no wait, a missing file puts the feed in Failed while it keeps
    // watching the path.
    EXPECT_EQ(feed.CurrentPhase(), Phase::Failed);
    EXPECT_EQ(feed.Status(),
              QStringLiteral("O arquivo do guia \"") + QString::fromStdString(path.string()) +
                  QStringLiteral("\" não existe; ele será lido assim que aparecer."));

    testing::WriteBytes(folder.Path() / "novo.xml", GuideXml(3));
    // Written elsewhere and renamed in, so the file appears whole.
    std::filesystem::rename(folder.Path() / "novo.xml", path);
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    EXPECT_EQ(ProgrammesShown(feed), 3u);
}

// The first guide of an origin reaches the window part by part: each part
// must carry all that a programme holds, not only what the list shows.
TEST_F(GuideFeedFileTest, FirstGuideKeepsAllThatItsProgrammesCarry) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    // Every element the checks below read is present, so each field can be checked after the
    // part-by-part first reading.
    testing::WriteBytes(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
<channel id="globo.br"><display-name>Globo</display-name></channel>
<programme start="20261214003000 +0000" stop="20261214020000 +0000" channel="globo.br">
<title>Filme</title><sub-title>Parte 1</sub-title><desc>Um filme.</desc>
<credits><director>Ana Diretora</director><actor>Bruno Ator</actor></credits>
<date>2019</date><category>Filme</category><category>Drama</category>
<length units="minutes">90</length>
<episode-num system="onscreen">T1 E2</episode-num>
<episode-num system="xmltv_ns">0.1.</episode-num>
<new/><premiere/>
<rating system="ClassInd"><value>12</value></rating>
<star-rating><value>3/5</value></star-rating>
</programme>
</tv>
)");
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.Follow(FileOrigin(path));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    const GuideFeed::View view = feed.Look();
    ASSERT_EQ(view.Guide().ProgrammeCount(), 1u);
    const guide::Programme programme = view.Guide().ProgrammeAt(0);
    EXPECT_EQ(programme.subTitle, "Parte 1");
    EXPECT_EQ(programme.categories, (std::vector<std::string_view>{"Filme", "Drama"}));
    EXPECT_EQ(programme.credits, (std::vector<guide::Credit>{{"director", "Ana Diretora"},
                                                             {"actor", "Bruno Ator"}}));
    EXPECT_EQ(programme.date, "2019");
    EXPECT_EQ(programme.ratings, (std::vector<guide::Rating>{{"ClassInd", "12"}}));
    EXPECT_EQ(programme.starRatings, (std::vector<std::string_view>{"3/5"}));
    // units="minutes" turns 90 into a duration of 90 minutes.
    EXPECT_EQ(programme.length, std::chrono::minutes(90));
    EXPECT_TRUE(programme.isNew);
    EXPECT_TRUE(programme.premiere);
    // There is no previously-shown element, so the flag stays false.
    EXPECT_FALSE(programme.previouslyShown);
    // Each episode-num goes to the field of its own system.
    EXPECT_EQ(programme.episodeOnScreen, "T1 E2");
    EXPECT_EQ(programme.episodeXmltvNs, "0.1.");
}

TEST_F(GuideFeedFileTest, FileThatIsNoGuideFailsWithTheReason) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    testing::WriteBytes(path, "");
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.Follow(FileOrigin(path));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Failed; }));
    EXPECT_EQ(feed.Status(), QStringLiteral("O guia não pôde ser lido: \"") +
                                 QString::fromStdString(path.string()) +
                                 QStringLiteral("\", linha 1: o arquivo está vazio."));
    // Told once: the status says it, the problems do not repeat it.
    EXPECT_TRUE(feed.Problems().isEmpty()) << feed.Problems().join('\n').toStdString();
    EXPECT_EQ(ProgrammesShown(feed), 0u);
}

}  // namespace
}  // namespace rolmena
