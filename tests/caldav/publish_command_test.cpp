// `rolmena --publish NAME`, the real program in a process of its own, as
// cron or a systemd timer would start it.

#include <set>

#include "app/publish_command.h"
#include "caldav/publish_account.h"
#include "core/listing_file.h"
#include "hostile_server.h"
#include "platform/qt/system_clock.h"
#include "private_keyring.h"
#include "publish_fixture.h"
#include "support/running_program.h"

namespace rolmena::testing {
namespace {

using namespace caldav;

class PublishCommandTest : public PublishFixture {
  protected:
    std::filesystem::path Home() const { return temp_.Path() / "home"; }
    std::filesystem::path ProgramData() const { return RunningProgram::DataDirectory(Home()); }

    // An entry `ahead` days from now, by the real clock the program reads.
    void AddAhead(int ahead, int hour, const char* programme) {
        clock_.Set(SystemClock().Now());
        const std::chrono::year_month_day day{std::chrono::local_days{clock_.Now().date} +
                                              std::chrono::days{ahead}};
        Add({int(unsigned(day.month())), int(unsigned(day.day())), hour, 0, ahead == 2 ? 32 : 0,
             programme, ahead == 3});
    }

    // Ana's listing in the program's data directory, her calendar chosen in
    // its settings and her password in the keyring of the tests.
    void SetUpAna() { SetUpAna(Account()); }
    void SetUpAna(const PublishAccount& account) {
        std::filesystem::create_directories(ProgramData());
        // Two entries in the coming days.
        AddAhead(2, 20, "Jornal");
        AddAhead(3, 20, "Almoço de família");
        SaveListing(ProgramData() / "Ana.pgl", listing_);
        // The program's settings, where it will read them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((Home() / "config").string()));
        SavePublishAccount(QStringLiteral("Ana"), account);
        TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME"));

        KeyringPasswords keyring;
        std::optional<bool> stored;
        keyring.Write({account.server, QStringLiteral("ana")}, QString::fromUtf8(kAna.password),
                      [&stored](bool kept) { stored = kept; });
        ASSERT_TRUE(QTest::qWaitFor([&stored] { return stored.has_value(); }, 60000));
        ASSERT_TRUE(*stored);
    }

    // The program on the keyring's bus.
    std::unique_ptr<RunningProgram> Program() {
        auto program = std::make_unique<RunningProgram>(Home());
        program->SetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                TestKeyring().BusAddress());
        program->SetEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        program->UnsetEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
        program->UnsetEnvironment(QStringLiteral("DISPLAY"));
        program->UnsetEnvironment(QStringLiteral("WAYLAND_DISPLAY"));
        return program;
    }

    void SetUp() override {
        PublishFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!TestKeyring().Running()) {
            GTEST_SKIP() << "SKIPPED: gnome-keyring-daemon could not be started";
        }
    }
};

TEST_F(PublishCommandTest, PublishesOnceWithoutADisplayAndSaysWhenItCannot) {
    SetUpAna();
    auto program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 0) << program->Stderr().toStdString();
    EXPECT_TRUE(program->Stderr().isEmpty()) << program->Stderr().toStdString();
    EXPECT_EQ(OnServer().size(), 2u);

    // The server away: the reason, and what waits, in Portuguese.
    ASSERT_TRUE(listing_.Delete(0));
    SaveListing(ProgramData() / "Ana.pgl", listing_);
    server_.Stop();
    program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 1);
    EXPECT_EQ(program->Stderr(), "Sem conexão com o servidor; 1 alteração por enviar.\n");

    // Back again: the change that waited goes out.
    ASSERT_TRUE(server_.Start());
    program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 0) << program->Stderr().toStdString();
    EXPECT_EQ(OnServer().size(), 1u);

    // No calendar chosen for Bruno; no listing at all for Carla.
    SaveListing(ProgramData() / "Bruno.pgl", listing_);
    program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Bruno")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 1);
    EXPECT_TRUE(
        program->Stderr().startsWith("A listagem de \"Bruno\" não é publicada em nenhum servidor"))
        << program->Stderr().toStdString();
    program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Carla")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 1);
    EXPECT_TRUE(program->Stderr().startsWith("Não há listagem de \"Carla\""));
}

TEST_F(PublishCommandTest, LeavesPublishingToTheOpenProgram) {
    SetUpAna();
    RunningProgram open(Home());
    ASSERT_TRUE(open.Start());
    ASSERT_TRUE(WaitUntilLockHeldBy(ProgramData() / "Rolmena.lock", open.Pid()));

    auto program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 0);
    EXPECT_EQ(program->Stderr(),
              "O Rolmena está aberto nesta conta e publica ele mesmo a listagem aberta; nada foi "
              "feito.\n");
    EXPECT_TRUE(OnServer().empty());
    EXPECT_FALSE(std::filesystem::exists(ProgramData() / "Ana.caldav"));
}

TEST_F(PublishCommandTest, AServerThatKeepsNothingEndsTheCommandWithItsOwnWords) {
    if (!HostileServer::Installed()) {
        GTEST_SKIP() << "SKIPPED: python3 is not installed";
    }
    HostileServer forgetful;
    ASSERT_TRUE(forgetful.Start("forgetful"));
    SetUpAna({forgetful.Url(), QStringLiteral("ana"), forgetful.Url(QStringLiteral("/ana/cal/"))});
    auto program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 1);
    // The program's own lines, and nothing of the toolkit's.
    EXPECT_EQ(program->Stderr(),
              "O servidor não guarda os eventos; 2 alterações por enviar.\n"
              "O servidor não guarda os eventos: aceita cada um e depois não o tem.\n");
    ASSERT_TRUE(forgetful.WaitForRequests(4));
    EXPECT_EQ(forgetful.Requests(), 4) << forgetful.Log().toStdString();
}

TEST_F(PublishCommandTest, APublicationThatDoesNotEndIsGivenUpAtItsLimit) {
    if (!HostileServer::Installed()) {
        GTEST_SKIP() << "SKIPPED: python3 is not installed";
    }
    HostileServer drip;
    ASSERT_TRUE(drip.Start("drip"));
    AddAhead(2, 20, "Jornal");
    SaveListing(data_ / "Ana.pgl", listing_);
    SavePublishAccount(QStringLiteral("Ana"),
                       {drip.Url(), QStringLiteral("ana"), drip.Url(QStringLiteral("/ana/cal/"))});
    // Each request may take far longer than the whole publication.
    PublishLimits limits;
    limits.wholeRunMs = 2000;
    const PublishRun run = PublishListing(QStringLiteral("Ana"), data_, passwords_, limits);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.message,
              "A publicação foi interrompida depois de 2 segundos: o servidor não terminou de "
              "responder; 1 alteração por enviar.");
}

// Killed at any moment, publishing leaves the calendar holding, of ours,
// the listing and nothing else once a run ends cleanly.
TEST_F(PublishCommandTest, KilledAtAnyMomentTheCalendarStillEndsUpHoldingTheListing) {
    SetUpAna();
    // Someone else's event, which no run may touch.
    const QByteArray other =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Outro//PT\r\nBEGIN:VEVENT\r\n"
        "UID:aniversario@outro\r\nDTSTAMP:20270320T100000Z\r\nDTSTART:20270401T150000Z\r\n"
        "SUMMARY:Aniversário\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QString otherPath = QString::fromLatin1(kCalendarPath) + QStringLiteral("aniv.ics");
    ASSERT_EQ(Curl(server_, kAna, "PUT", otherPath, other, {"Content-Type: text/calendar"}).status,
              201);

    int kills = 0;
    for (int round = 0; round < 16; ++round) {
        // Between runs the listing changes: the entry added the round before
        // goes, a new one comes.
        if (round > 0) {
            ASSERT_TRUE(listing_.Delete(listing_.Size() - 1));
        }
        AddAhead(4 + round, 21, ("Programa " + std::to_string(round)).c_str());
        SaveListing(ProgramData() / "Ana.pgl", listing_);

        auto program = Program();
        const int answered = server_.Responses();
        ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
        // Killed once the server has answered the run's first, second, ...
        // request: most often before the program has read the answer.
        const int killAfter = 1 + round % 4;
        bool ended = false;
        if (server_.WaitForResponses(answered + killAfter, [&] {
                ended = ended || program->WaitForEnd(0);
                return !ended;
            })) {
            kills += program->Signal(SIGKILL) ? 1 : 0;
        }
        ASSERT_TRUE(ended || program->WaitForEnd(90000));
    }
    EXPECT_GE(kills, 8);

    auto program = Program();
    ASSERT_TRUE(program->Start({QStringLiteral("--publish"), QStringLiteral("Ana")}));
    ASSERT_TRUE(program->WaitForEnd(90000));
    EXPECT_EQ(program->ExitCode(), 0) << program->Stderr().toStdString();
    std::set<std::string> expected{otherPath.toStdString()};
    for (const ReadEvent& event : ExportedEvents(listing_)) {
        expected.insert(PathOf(event.uid).toStdString());
    }
    std::set<std::string> held;
    for (const auto& [path, etag] : OnServer()) {
        held.insert(path.toStdString());
    }
    EXPECT_EQ(held, expected);
}

}  // namespace
}  // namespace rolmena::testing
