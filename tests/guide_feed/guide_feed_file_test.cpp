#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <atomic>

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

    constexpr std::size_t kPart = 16 * 1024;
    QSemaphore gate;
    std::atomic<int> partsRead = 0;
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.SetPartSize(kPart);
    // The reading waits after its first part until the test has looked.
    feed.SetAfterPart([&] {
        ++partsRead;
        gate.acquire();
    });
    QSignalSpy partRead(&feed, &GuideFeed::PartRead);
    feed.Follow(FileOrigin(big));
    ASSERT_TRUE(partRead.wait(30000));

    EXPECT_EQ(feed.CurrentPhase(), Phase::Reading);
    EXPECT_GT(feed.Progress(), 0.0);
    EXPECT_LT(feed.Progress(), 1.0);
    EXPECT_EQ(feed.Status(), QStringLiteral("Lendo o guia..."));
    {
        const GuideFeed::View view = feed.Look();
        EXPECT_GT(view.Guide().ProgrammeCount(), 0u);
        EXPECT_LT(view.Guide().ProgrammeCount(), 20000u);
        EXPECT_EQ(view.Guide().ProgrammeAt(0).title, "Telejornal 0");
    }

    // Let it run, and at once turn to another file: the first stops between
    // two parts, long before its end.
    gate.release(1 << 30);
    feed.Follow(FileOrigin(small));
    EXPECT_LT(partsRead.load(), static_cast<int>(xml.size() / kPart / 2));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    const GuideFeed::View view = feed.Look();
    ASSERT_EQ(view.Guide().ProgrammeCount(), 7u);
    EXPECT_EQ(view.Guide().ProgrammeAt(0).title, "Novela 0");
    EXPECT_EQ(view.Index().Indexed(), 7u);
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 7 programas."));
    EXPECT_TRUE(feed.Problems().isEmpty());
}

TEST_F(GuideFeedFileTest, FileRewrittenOnDiskIsReadAgain) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    testing::WriteBytes(path, GuideXml(1500));
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.SetSettleTime(10ms);
    feed.Follow(FileOrigin(path));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    EXPECT_EQ(ProgrammesShown(feed), 1500u);
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: 1.500 programas."));

    QSignalSpy replaced(&feed, &GuideFeed::GuideReplaced);
    QSignalSpy partRead(&feed, &GuideFeed::PartRead);
    const auto readAgain = [&](std::size_t programmes) {
        return WaitUntil([&] {
            return replaced.count() == 1 && feed.CurrentPhase() == Phase::Ready &&
                   ProgrammesShown(feed) == programmes;
        });
    };

    // A grabber's way: a new file renamed over the old one.
    const std::filesystem::path next = folder.Path() / "guia.xml.tmp";
    testing::WriteBytes(next, GuideXml(40, "Futebol"));
    std::filesystem::rename(next, path);
    ASSERT_TRUE(readAgain(40)) << feed.Status().toStdString();
    EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Futebol 0");
    // A guide read again is put in place whole, never seen growing.
    EXPECT_EQ(partRead.count(), 0);

    // Rewritten in place.
    replaced.clear();
    testing::WriteBytes(path, GuideXml(25, "Cinema"));
    ASSERT_TRUE(readAgain(25)) << feed.Status().toStdString();
    EXPECT_EQ(feed.Look().Guide().ProgrammeAt(0).title, "Cinema 0");

    // Damaged: the guide read before stays, and the foot says why.
    replaced.clear();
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

    // Cut short: what it holds replaces the guide, and the problem is listed.
    std::string cut = GuideXml(30, "Desenhos");
    cut.resize(cut.size() * 2 / 3);
    testing::WriteBytes(path, cut);
    ASSERT_TRUE(WaitUntil([&] { return replaced.count() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    const std::size_t kept = ProgrammesShown(feed);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 30u);
    EXPECT_EQ(feed.Status(), QStringLiteral("Guia lido: ") + QString::number(kept) +
                                 QStringLiteral(" programas; 1 problema no arquivo."));
    ASSERT_EQ(feed.Problems().size(), 1);
    EXPECT_TRUE(feed.Problems()[0].contains(QStringLiteral("termina antes do fim")))
        << feed.Problems()[0].toStdString();
}

TEST_F(GuideFeedFileTest, FileThatIsNotThereIsReadWhenItAppears) {
    const std::filesystem::path path = folder.Path() / "guia.xml";
    GuideFeed feed(clock, folder.Path() / "cache");
    feed.SetSettleTime(10ms);
    feed.Follow(FileOrigin(path));
    EXPECT_EQ(feed.CurrentPhase(), Phase::Failed);
    EXPECT_EQ(feed.Status(),
              QStringLiteral("O arquivo do guia \"") + QString::fromStdString(path.string()) +
                  QStringLiteral("\" não existe; ele será lido assim que aparecer."));

    testing::WriteBytes(folder.Path() / "novo.xml", GuideXml(3));
    std::filesystem::rename(folder.Path() / "novo.xml", path);
    ASSERT_TRUE(WaitUntil([&] { return feed.CurrentPhase() == Phase::Ready; }));
    EXPECT_EQ(ProgrammesShown(feed), 3u);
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
    EXPECT_EQ(ProgrammesShown(feed), 0u);
}

}  // namespace
}  // namespace rolmena
