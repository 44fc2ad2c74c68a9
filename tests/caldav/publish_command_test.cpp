// `rolmena --publish NAME`, the real program in a process of its own, as
// cron or a systemd timer would start it.

#include "caldav/publish_account.h"
#include "core/listing_file.h"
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

    // Ana's listing in the program's data directory, her calendar chosen in
    // its settings and her password in the keyring of the tests.
    void SetUpAna() {
        std::filesystem::create_directories(ProgramData());
        // Two entries in the coming days, by the real clock the program reads.
        clock_.Set(SystemClock().Now());
        for (const int ahead : {2, 3}) {
            const std::chrono::year_month_day day{std::chrono::local_days{clock_.Now().date} +
                                                  std::chrono::days{ahead}};
            Add({int(unsigned(day.month())), int(unsigned(day.day())), 20, 0, ahead == 2 ? 32 : 0,
                 ahead == 2 ? "Jornal" : "Almoço de família", ahead == 3});
        }
        SaveListing(ProgramData() / "Ana.pgl", listing_);
        // The program's settings, where it will read them.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((Home() / "config").string()));
        SavePublishAccount(QStringLiteral("Ana"), Account());
        TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME"));

        KeyringPasswords keyring;
        std::optional<bool> stored;
        keyring.Write({server_.Url(), QStringLiteral("ana")}, QString::fromUtf8(kAna.password),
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

}  // namespace
}  // namespace rolmena::testing
