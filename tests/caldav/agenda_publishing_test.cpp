// The agenda publishing its listing as the user adds and deletes entries,
// through the real screens, to a real server.

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "caldav/password_store.h"
#include "caldav/program_settings.h"
#include "caldav/publish_account.h"
#include "caldav/trusted_certificates.h"
#include "radicale_server.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

class AgendaPublishingTest : public ScreenTest {
  protected:
    void SetUp() override {
        caldav::ProgramSettings().clear();
        if (!server_.Available()) {
            GTEST_SKIP() << "SKIPPED: radicale or openssl is not installed";
        }
        ASSERT_TRUE(server_.Start());
        ASSERT_TRUE(MakeCalendarWithCurl(server_, kAna, QStringLiteral("/ana/rolmena-ana/"),
                                         QStringLiteral("Rolmena - Ana")));
    }
    void TearDown() override {
        StopProgram();
        caldav::ProgramSettings().clear();
    }
    QString Status() {
        auto* line = agenda()->findChild<QLabel*>(QStringLiteral("publicacao"));
        return line == nullptr ? QString() : line->text();
    }

    TempDir serverFolder_;
    RadicaleServer server_{serverFolder_.Path()};
};

TEST_F(AgendaPublishingTest, EntriesAddedAndDeletedReachTheCalendarAndTheFootSaysSo) {
    // Ana publishes; her password was typed in this run.
    const caldav::PublishAccount account{server_.Url(), QStringLiteral("ana"),
                                         server_.Url(QStringLiteral("/ana/rolmena-ana/"))};
    caldav::SavePublishAccount(QStringLiteral("Ana"), account);
    caldav::TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
    caldav::RunPasswords::Keep({account.server, account.user}, QString::fromUtf8(kAna.password));

    OpenAgendaFor("Ana");
    AddEntry({12, 20, 20, 0, QStringLiteral("Jornal")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Publicado às 14:07"; }, 60000))
        << Status().toStdString();
    EXPECT_EQ(Resources(server_, kAna, QStringLiteral("/ana/rolmena-ana/")).size(), 1u);

    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    Click(Button(agenda(), "Apagar"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Resources(server_, kAna, QStringLiteral("/ana/rolmena-ana/")).empty(); },
        60000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Status() == "Publicado às 14:07"; }, 60000));
    caldav::RunPasswords::Forget({account.server, account.user});
}

TEST_F(AgendaPublishingTest, AListingThatIsNotPublishedShowsNoStatusLine) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 20, 0, QStringLiteral("Jornal")});
    EXPECT_EQ(agenda()->findChild<QLabel*>(QStringLiteral("publicacao")), nullptr);
    EXPECT_EQ(agenda()->findChild<QStatusBar*>(), nullptr);
}

}  // namespace
}  // namespace rolmena::testing
