// The agenda publishing its listing as the user adds and deletes entries,
// through the real screens, to a real server.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "caldav/password_store.h"
#include "caldav/program_settings.h"
#include "caldav/publish_account.h"
#include "caldav/trusted_certificates.h"
#include "radicale_server.h"
#include "screens/control_names.h"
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
    // Ana publishes to her calendar; her password was typed in this run.
    caldav::PublishAccount PublishAnasListing() {
        const caldav::PublishAccount account{server_.Url(), QStringLiteral("ana"),
                                             server_.Url(kCalendar)};
        caldav::SavePublishAccount(QStringLiteral("Ana"), account);
        caldav::TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
        caldav::RunPasswords::Keep({account.server, account.user},
                                   QString::fromUtf8(kAna.password));
        return account;
    }

    const QString kCalendar = QStringLiteral("/ana/rolmena-ana/");

    TempDir serverFolder_;
    RadicaleServer server_{serverFolder_.Path()};
};

TEST_F(AgendaPublishingTest, EntriesAddedAndDeletedReachTheCalendarAndTheFootSaysSo) {
    const caldav::PublishAccount account = PublishAnasListing();

    OpenAgendaFor("Ana");
    AddEntry({12, 20, 20, 0, QStringLiteral("Jornal")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Publicado às 14:07"; }, 60000))
        << Status().toStdString();
    EXPECT_EQ(Resources(server_, kAna, QStringLiteral("/ana/rolmena-ana/")).size(), 1u);
    // A screen reader hears the line by its name, then what it says now.
    QAccessibleInterface* line =
        QAccessible::queryAccessibleInterface(agenda()->findChild<QLabel*>("publicacao"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(QAccessible::Name), "Publicação no servidor de calendário");
    EXPECT_EQ(line->text(QAccessible::Description), "Publicado às 14:07");

    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    Click(Button(agenda(), "Apagar"));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Resources(server_, kAna, QStringLiteral("/ana/rolmena-ana/")).empty(); },
        60000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Status() == "Publicado às 14:07"; }, 60000));
    caldav::RunPasswords::Forget({account.server, account.user});
}

TEST_F(AgendaPublishingTest, ChannelsEditedArePublishedOnceTheAgendaShowsAgain) {
    const caldav::PublishAccount account = PublishAnasListing();
    const QString& calendar = kCalendar;

    OpenAgendaFor("Ana");
    Bar("canais")->setValue(32);
    AddEntry({12, 20, 20, 0, QStringLiteral("Jornal")});
    Bar("canais")->setValue(13);
    AddEntry({12, 21, 21, 0, QStringLiteral("Novela")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Resources(server_, kAna, calendar).size() == 2 &&
                   Status() == "Publicado às 14:07";
        },
        60000))
        << Status().toStdString();
    const std::map<QString, QByteArray> before = Resources(server_, kAna, calendar);
    const auto puts = [this] { return server_.Log().count(QStringLiteral("PUT response")); };
    const qsizetype putsBefore = puts();

    // Between two clicks of a user the program's events and due timers run.
    const auto betweenClicks = [] {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::processEvents();
        }
    };
    // In the channel editor: every channel deleted, then two typed in again,
    // 32 under a new name.
    Click(Button(agenda(), AgendaScreen::kEditarCanais));
    Editcanais* editor = flow().EditorScreen();
    ASSERT_NE(editor, nullptr);
    ClickItem(Control<QAbstractItemView>(editor, ChannelEditor::kChannels), 0);
    dialogs_.QueueAnswer(Answer::Ok);
    Click(Button(editor, ChannelEditor::kTodos));
    betweenClicks();
    for (const auto& [number, name] : {std::pair{"32", "Canal da Casa"}, {"13", "Rede Globo"}}) {
        Click(Button(editor, ChannelEditor::kNovo));
        Type(Control<QLineEdit>(editor, ChannelEditor::kNewNumber), QString::fromUtf8(number));
        Type(Control<QLineEdit>(editor, ChannelEditor::kNewName), QString::fromUtf8(name));
        Click(Button(editor, ChannelEditor::kNewOk));
        betweenClicks();
    }
    ASSERT_EQ(Items(editor, ChannelEditor::kChannels),
              QStringList({"013 - Rede Globo", "032 - Canal da Casa"}));
    Click(Button(editor, ChannelEditor::kVoltar));

    // The event on channel 32 reads its new name; the other, which reads as
    // it did, is left as it was, and all of it took one publication.
    const auto description = [&] {
        for (const StoredEvent& event :
             EventsBetween(server_, kAna, calendar, "20261220T000000Z", "20261221T000000Z")) {
            const qsizetype at = QString::fromStdString(event.ics).indexOf("DESCRIPTION:");
            if (at >= 0) {
                return QString::fromStdString(event.ics).mid(at).section(QLatin1Char('\n'), 0, 0);
            }
        }
        return QString();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return description().startsWith("DESCRIPTION:Canal 32 - Canal da Casa"); }, 60000))
        << description().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Publicado às 14:07"; }, 60000));
    const std::map<QString, QByteArray> after = Resources(server_, kAna, calendar);
    ASSERT_EQ(after.size(), 2u);
    int changed = 0;
    for (const auto& [href, etag] : after) {
        changed += before.at(href) != etag ? 1 : 0;
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(puts() - putsBefore, 1) << server_.Log().toStdString();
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
