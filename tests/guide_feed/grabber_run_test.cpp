// A grabber run for real: stand-in grabbers (tests/guide_feed/grabbers) that
// fail the ways the real ones do, on a PATH of the test's own.
#include "guide_feed/grabber_run.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "feed_fixture.h"
#include "guide/guide_reader.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

// This four-programme guide is written as the cache's guia.xml before each test. Every failing run
// must leave exactly these bytes in place.
const std::string kLastGood = GuideXml(4, "Antigo");

class GrabberRunTest : public ::testing::Test {
  protected:
    // Each test gets its own temporary folder, with bin for the PATH and cache holding only
    // guia.xml. lastGood_ is that file read back. Runs receive it through their callback as the
    // guide in use, which a new guide is compared against.
    void SetUp() override {
        std::filesystem::create_directories(bin());
        std::filesystem::create_directories(cache());
        std::filesystem::copy_file(Script("common.sh"), bin() / "common.sh");
        WriteBytes(cache() / "guia.xml", kLastGood);
        lastGood_ = guide::ReadGuideFile(cache() / "guia.xml").guide;
    }

    // Scripts are copied from the folder named by the ROLMENA_STAND_IN_GRABBERS macro.
    static std::filesystem::path Script(const char* name) {
        return std::filesystem::path(ROLMENA_STAND_IN_GRABBERS) / name;
    }
    std::filesystem::path bin() const { return folder_.Path() / "bin"; }
    std::filesystem::path cache() const { return folder_.Path() / "cache"; }

    // Puts a stand-in on the test's PATH under a grabber's name.
    void Install(const char* script, const char* name) {
        std::filesystem::copy_file(Script(script), bin() / name);
    }

    GrabberRunSettings Settings(const char* name) const {
        GrabberRunSettings settings;
        settings.name = QString::fromUtf8(name);
        // A relative entry comes first on the PATH, and the grabber must still be found in bin.
        settings.searchPath = QStringLiteral("relativo:") + QString::fromStdString(bin().string());
        settings.cacheFolder = QString::fromStdString(cache().string());
        settings.guideFile = QString::fromStdString((cache() / "guia.xml").string());
        return settings;
    }

    // Runs the grabber to its end.
    const GrabberOutcome& Run(GrabberRun& run) {
        QSignalSpy finished(&run, &GrabberRun::Finished);
        run.Start();
        EXPECT_TRUE(WaitUntil([&] { return finished.count() > 0; }));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(run.Running());
        return run.Outcome();
    }

    // What the cache folder holds: the last good guide alone, as it was.
    void ExpectLastGoodGuideAlone() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(cache())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"guia.xml"});
        EXPECT_EQ(ReadBytes(cache() / "guia.xml"), kLastGood);
    }

    // The scripts write each argument they received on a line of <name>.args. So an argument
    // containing a space, such as the "minha config.conf" path, shows as a single line only if it
    // was passed whole.
    std::vector<std::string> ArgumentsSeen(const char* name) const {
        std::vector<std::string> lines;
        std::istringstream text(ReadBytes(bin() / (std::string(name) + ".args")));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    TempDir folder_;
    guide::Guide lastGood_;
};

// The script copies the .guide file to its --output path. The .maxdays file of 7 makes it refuse
// more days than that. The 8 days asked for still go out as "--days 7" for this grabber, while
// tv_grab_zz at 8 days fails.
TEST_F(GrabberRunTest, TakesAGoodGuideAndShowsTheLastLineOfProgress) {
    Install("writes_guide.sh", "tv_grab_pt_meo");
    WriteBytes(bin() / "tv_grab_pt_meo.guide", GuideXml(6, "Novo"));
    WriteBytes(bin() / "tv_grab_pt_meo.maxdays", "7");
    GrabberRunSettings settings = Settings("tv_grab_pt_meo");
    settings.days = 8;  // more than the Portuguese grabbers give
    settings.configFile = QString::fromStdString((folder_.Path() / "minha config.conf").string());
    GrabberRun run(settings, [this] { return &lastGood_; });
    QStringList progress;
    QObject::connect(&run, &GrabberRun::ProgressChanged,
                     [&](const QString& line) { progress.append(line); });

    const GrabberOutcome& outcome = Run(run);

    // On failure, the message is printed to tell which case went wrong.
    ASSERT_EQ(outcome.kind, GrabberOutcome::Kind::Taken) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, QString());
    ASSERT_NE(outcome.guide, nullptr);
    EXPECT_EQ(outcome.guide->ProgrammeCount(), 6u);
    // The taken guide replaces guia.xml byte for byte. The cache holding one file shows the
    // temporary output is gone.
    EXPECT_EQ(ReadBytes(cache() / "guia.xml"), GuideXml(6, "Novo"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache()), {}), 1);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.back(), QStringLiteral("Pronto: 2 canais"));
    EXPECT_EQ(outcome.lastErrorLines,
              (QStringList{"Baixando a programação", "canal 2 de 2", "Pronto: 2 canais"}));
    // Each argument whole, never through a shell; the output is a file of
    // the cache folder, not the guide in use.
    const std::vector<std::string> arguments = ArgumentsSeen("tv_grab_pt_meo");
    // The output goes to another file of the cache folder, so a run that fails never touches the
    // guide in use. --config-file appears only because configFile is set here. The test at the
    // end, with no config file and quiet off, sees neither that flag nor --quiet.
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(arguments[0], "--days");
    EXPECT_EQ(arguments[1], "7");
    EXPECT_EQ(arguments[2], "--output");
    EXPECT_EQ(std::filesystem::path(arguments[3]).parent_path(), cache());
    EXPECT_NE(std::filesystem::path(arguments[3]).filename(), "guia.xml");
    EXPECT_EQ(arguments[4], "--config-file");
    EXPECT_EQ(arguments[5], settings.configFile.toStdString());
    EXPECT_EQ(arguments[6], "--quiet");
}

TEST_F(GrabberRunTest, KeepsTheLastGoodGuideWhenTheGrabberFailsOrMakesNothingOfUse) {
    // The first half of a six-programme guide, so the XML stops partway through.
    const std::string cut = GuideXml(6, "Novo");
    const struct {
        const char* name;
        const char* script;
        std::string guide;  // what writes_guide.sh writes
        int days;
        GrabberOutcome::Kind kind;
        QString message;
        QString lastErrorLine;
    } cases[] = {
        {"tv_grab_pt_vodafone", "truncates.sh", "", 7, GrabberOutcome::Kind::Failed,
         "O programa de guia tv_grab_pt_vodafone terminou com erro (código 1).",
         "Config file does not exist, run with --configure first"},
        {"tv_grab_pt_vodafone", "empty_guide.sh", "", 7, GrabberOutcome::Kind::Refused,
         "A nova versão do guia feita pelo programa tv_grab_pt_vodafone foi recusada: não tem "
         "nenhum programa (o programa de guia terminou sem erro: talvez não tenha conseguido "
         "conexão).",
         "Nenhum canal respondeu"},
        // A grabber of unknown limits, asked for more days than it gives.
        {"tv_grab_zz", "writes_guide.sh", GuideXml(6, "Novo"), 8, GrabberOutcome::Kind::Failed,
         "O programa de guia tv_grab_zz terminou com erro (código 255).", "canal 2 de 2"},
        {"tv_grab_zz", "writes_guide.sh", cut.substr(0, cut.size() / 2), 7,
         GrabberOutcome::Kind::Refused, "", "Pronto: 2 canais"},
        {"tv_grab_zz", "writes_guide.sh", "<html><body>Erro 500</body></html>", 7,
         GrabberOutcome::Kind::Refused, "", "Pronto: 2 canais"},
        // One channel of the two with programmes in the guide in use is kept.
        {"tv_grab_zz", "writes_guide.sh",
         "<?xml version=\"1.0\"?><tv><programme channel=\"x.pt\" start=\"20261213200000 "
         "+0000\"><title>Outro</title></programme></tv>",
         7, GrabberOutcome::Kind::Refused,
         "A nova versão do guia feita pelo programa tv_grab_zz foi recusada: nenhum dos 2 canais "
         "com programas no guia em uso tem programas nela.",
         "Pronto: 2 canais"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.guide.substr(0, 40));
        // copy_file fails when the target exists, and rows reuse a name, so the previous row's
        // script is removed first.
        std::filesystem::remove_all(bin() / c.name);
        Install(c.script, c.name);
        WriteBytes(bin() / (std::string(c.name) + ".guide"), c.guide);
        WriteBytes(bin() / (std::string(c.name) + ".maxdays"), "7");
        GrabberRunSettings settings = Settings(c.name);
        settings.days = c.days;
        GrabberRun run(settings, [this] { return &lastGood_; });

        const GrabberOutcome& outcome = Run(run);

        EXPECT_EQ(outcome.kind, c.kind);
        // Rows with an empty message only pin the refusal's opening words. Every full message must
        // end with the sentence that the earlier guide stays in use.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(outcome.message.startsWith(
                "A nova versão do guia feita pelo programa tv_grab_zz foi recusada: "))
                << outcome.message.toStdString();
        } else {
            EXPECT_EQ(outcome.message, c.message + " O guia lido antes continua em uso.");
        }
        ASSERT_FALSE(outcome.lastErrorLines.isEmpty());
        EXPECT_EQ(outcome.lastErrorLines.back(), c.lastErrorLine);
        // No failing row hands back a guide, and each leaves the cache as it was.
        EXPECT_EQ(outcome.guide, nullptr);
        ExpectLastGoodGuideAlone();
    }
}

TEST_F(GrabberRunTest, KillsAGrabberPastItsTimeLimitWithItsChildren) {
    Install("sleeps.sh", "tv_grab_fr");
    GrabberRunSettings settings = Settings("tv_grab_fr");
    // Long enough for a busy machine to start the script.
    settings.timeLimit = std::chrono::seconds(3);
    settings.grace = std::chrono::milliseconds(100);
    GrabberRun run(settings, [this] { return &lastGood_; });
    QSignalSpy finished(&run, &GrabberRun::Finished);
    run.Start();
    // The run's process group, read right after Start, must be a real group above 1. The checks
    // below probe the whole group through its negated id.
    const qint64 group = run.ProcessGroup();
    ASSERT_GT(group, 1);
    // The grabber is on its way: its child started, its output begun.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(bin() / "tv_grab_fr.child"); }));
    EXPECT_TRUE(QFile::exists(run.TemporaryFile()));

    ASSERT_TRUE(WaitUntil([&] { return finished.count() > 0; }));

    const GrabberOutcome& outcome = run.Outcome();
    EXPECT_EQ(outcome.kind, GrabberOutcome::Kind::TimedOut);
    EXPECT_EQ(outcome.message,
              "O programa de guia tv_grab_fr passou do limite de 3 segundos e foi encerrado. O "
              "guia lido antes continua em uso.");
    // Only the one line the script wrote before the limit is kept.
    EXPECT_EQ(outcome.lastErrorLines, QStringList{"Baixando canal 1 de 80"});
    const pid_t child = std::stoi(ReadBytes(bin() / "tv_grab_fr.child"));
    // Nothing of the group is left, not even a zombie waiting to be reaped.
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(::kill(-static_cast<pid_t>(group), 0), -1);
    EXPECT_EQ(errno, ESRCH);
    ExpectLastGoodGuideAlone();
}

TEST_F(GrabberRunTest, CancellingStopsTheGrabberAndItsChildren) {
    Install("sleeps.sh", "tv_grab_fr");
    GrabberRunSettings settings = Settings("tv_grab_fr");
    settings.grace = std::chrono::milliseconds(100);
    GrabberRun run(settings, [this] { return &lastGood_; });
    QSignalSpy finished(&run, &GrabberRun::Finished);
    run.Start();
    // Cancel is called only after the first progress line appears, so it stops a grabber mid-run
    // rather than one still starting.
    ASSERT_TRUE(WaitUntil([&] { return run.ProgressLine() == "Baixando canal 1 de 80"; }));
    run.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return finished.count() > 0; }));

    EXPECT_EQ(run.Outcome().kind, GrabberOutcome::Kind::Cancelled);
    EXPECT_EQ(run.Outcome().message,
              "A busca do guia pelo programa tv_grab_fr foi cancelada. O guia lido antes "
              "continua em uso.");
    const pid_t child = std::stoi(ReadBytes(bin() / "tv_grab_fr.child"));
    EXPECT_EQ(::kill(child, 0), -1);
    ExpectLastGoodGuideAlone();
}

TEST_F(GrabberRunTest, StopsAGrabberThatWritesPastTheSizeCap) {
    Install("writes_gigabytes.sh", "tv_grab_fr");
    GrabberRunSettings settings = Settings("tv_grab_fr");
    // 1 << 20 is 1048576 bytes, which the message reports as "1 MiB".
    settings.sizeCap = 1 << 20;
    GrabberRun run(settings, [this] { return &lastGood_; });

    const GrabberOutcome& outcome = Run(run);

    EXPECT_EQ(outcome.kind, GrabberOutcome::Kind::TooBig);
    EXPECT_EQ(outcome.message,
              "O guia do programa tv_grab_fr passou do limite de 1 MiB e o programa foi "
              "encerrado. O guia lido antes continua em uso.");
    ExpectLastGoodGuideAlone();
}

// The first run succeeds, so the grabber existed when chosen. guia.xml is rewritten with kLastGood
// because that run replaced it. Starting the same run object again after deleting the program must
// then give NotFound.
TEST_F(GrabberRunTest, SaysSoWhenTheGrabberLeftThePathAfterItWasChosen) {
    Install("writes_guide.sh", "tv_grab_pt_meo");
    WriteBytes(bin() / "tv_grab_pt_meo.guide", GuideXml(6, "Novo"));
    GrabberRun run(Settings("tv_grab_pt_meo"), [this] { return &lastGood_; });
    ASSERT_EQ(Run(run).kind, GrabberOutcome::Kind::Taken);
    WriteBytes(cache() / "guia.xml", kLastGood);

    std::filesystem::remove(bin() / "tv_grab_pt_meo");
    const GrabberOutcome& outcome = Run(run);

    EXPECT_EQ(outcome.kind, GrabberOutcome::Kind::NotFound);
    EXPECT_EQ(outcome.message,
              "O programa de guia tv_grab_pt_meo não foi encontrado no PATH: foi desinstalado ou "
              "movido depois de escolhido. O guia lido antes continua em uso.");
    ExpectLastGoodGuideAlone();
}

TEST_F(GrabberRunTest, TakesTheFirstGuideOfAGrabberWithNothingToCompareItWith) {
    Install("writes_guide.sh", "tv_grab_zz");
    WriteBytes(bin() / "tv_grab_zz.guide",
               "<?xml version=\"1.0\"?><tv><programme channel=\"x.pt\" start=\"20261213200000 "
               "+0000\"><title>Outro</title></programme></tv>");
    GrabberRunSettings settings = Settings("tv_grab_zz");
    settings.quiet = false;
    settings.days = 8;
    // The callback gives no guide in use, so a guide sharing no channel with anything is still
    // taken. With quiet off, no config file and no .maxdays file, the 8 days go out unchanged and
    // only --days and --output are passed.
    GrabberRun run(settings, [] { return nullptr; });

    ASSERT_EQ(Run(run).kind, GrabberOutcome::Kind::Taken) << run.Outcome().message.toStdString();
    EXPECT_EQ(
        ArgumentsSeen("tv_grab_zz"),
        (std::vector<std::string>{"--days", "8", "--output", run.TemporaryFile().toStdString()}));
}

}  // namespace
}  // namespace rolmena::testing
