// The set-up box, driven by keys and clicks on a real server.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include "caldav/publish_account.h"
#include "platform/testing/scripted_dialogs.h"
#include "publish_fixture.h"
#include "screens/publish_dialog.h"

namespace rolmena::testing {
namespace {

using namespace caldav;

// Replaces PublishFixture::SetUp rather than extending it: the server is started, but no calendar
// is made and no certificate is accepted beforehand. So the dialog meets an empty server and asks
// about the certificate itself.
class PublishDialogTest : public PublishFixture {
  protected:
    void SetUp() override {
        if (!server_.Available()) {
            GTEST_SKIP() << "SKIPPED: radicale or openssl is not installed";
        }
        ASSERT_TRUE(server_.Start()) << server_.Log().toStdString();
    }

    // Looks a child up by object name. The check is non-fatal, so a missing widget records a
    // failure and returns nullptr.
    template <typename Widget>
    Widget* Find(PublishDialog& dialog, const char* name) {
        auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Asserts the button is enabled first, because a click on a disabled button would do nothing
    // and the test would go on unaware.
    void Click(PublishDialog& dialog, const char* button) {
        QPushButton* pushed = Find<QPushButton>(dialog, button);
        ASSERT_TRUE(pushed->isEnabled()) << button;
        QTest::mouseClick(pushed, Qt::LeftButton);
    }
    // Waits until the box is no longer waiting for the server.
    bool Idle(PublishDialog& dialog) {
        // The dialog disables "procurar" while a request is out, so its being enabled again marks
        // the end of the exchange, within 60 s.
        return QTest::qWaitFor([&] { return Find<QPushButton>(dialog, "procurar")->isEnabled(); },
                               60000);
    }
};

TEST_F(PublishDialogTest, FindsTheCalendarsMakesTheOwnersOneAndKeepsTheChoice) {
    PublishDialog dialog(QStringLiteral("Ana"), std::nullopt, dialogs_, passwords_);
    QSignalSpy configured(&dialog, &PublishDialog::Configured);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Each field by its label's key.
    QTest::keyClick(&dialog, Qt::Key_E, Qt::AltModifier);
    // Types into whatever took focus after Alt+E, so the checks below also prove that each label's
    // mnemonic moves focus to its field.
    QTest::keyClicks(dialog.focusWidget(), server_.Url().toString());
    QTest::keyClick(&dialog, Qt::Key_U, Qt::AltModifier);
    QTest::keyClicks(dialog.focusWidget(), QString::fromUtf8(kAna.name));
    QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
    QTest::keyClicks(dialog.focusWidget(), QString::fromUtf8(kAna.password));
    EXPECT_EQ(Find<QLineEdit>(dialog, "servidor")->text(), server_.Url().toString());
    EXPECT_EQ(Find<QLineEdit>(dialog, "usuario")->text(), "ana");
    EXPECT_EQ(Find<QLineEdit>(dialog, "senha")->echoMode(), QLineEdit::Password);
    // Publishing stays disabled until a calendar has been found and chosen.
    EXPECT_FALSE(Find<QPushButton>(dialog, "publicar")->isEnabled());

    // The certificate is shown before anything is sent with the password.
    dialogs_.QueueAnswer(Answer::Yes);
    // The queued Yes is the answer to the certificate question, which must come before the
    // credentials are sent.
    Click(dialog, "procurar");
    ASSERT_TRUE(Idle(dialog));
    // Exactly one dialog appears: the certificate question, showing the server's fingerprint.
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Certificado do servidor");
    EXPECT_EQ(dialogs_.Shown()[0].buttons, Buttons::YesNo);
    EXPECT_NE(dialogs_.Shown()[0].text.find(server_.Fingerprint().toStdString()),
              std::string::npos);
    // Answering Yes records the fingerprint as trusted for this server.
    EXPECT_EQ(TrustedCertificates::Accepted(server_.Url()), server_.Fingerprint());
    EXPECT_EQ(Find<QListWidget>(dialog, "calendarios")->count(), 0);
    EXPECT_EQ(Find<QLabel>(dialog, "situacao")->text(),
              "Nenhum calendário de eventos no servidor: crie um.");

    // The button's text carries the listing name, and its "&" gives it the Alt+C mnemonic.
    EXPECT_EQ(Find<QPushButton>(dialog, "criar")->text(), "&Criar \"Rolmena - Ana\"");
    Click(dialog, "criar");
    ASSERT_TRUE(Idle(dialog));
    QListWidget* calendars = Find<QListWidget>(dialog, "calendarios");
    ASSERT_EQ(calendars->count(), 1);
    EXPECT_EQ(calendars->item(0)->text(), "Rolmena - Ana");
    // The newly created calendar is listed and already selected.
    EXPECT_EQ(calendars->currentRow(), 0);

    Click(dialog, "publicar");
    // Configured is emitted asynchronously after the click, so the spy is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return configured.size() == 1; }, 60000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const PublishAccount expected{server_.Url(), QStringLiteral("ana"),
                                  server_.Url(QStringLiteral("/ana/rolmena-ana/"))};
    EXPECT_EQ(configured[0][0].value<PublishAccount>(), expected);
    // The chosen account is also saved in the program's settings.
    EXPECT_EQ(LoadPublishAccount(QStringLiteral("Ana")), expected);
    // The password went to the keyring, and to no settings.
    std::optional<PasswordLookup> kept;
    // Reads through the fixture's in-memory store; its answer is queued on the event loop, hence
    // the wait.
    passwords_.Read({server_.Url(), QStringLiteral("ana")},
                    [&kept](const PasswordLookup& lookup) { kept = lookup; });
    ASSERT_TRUE(QTest::qWaitFor([&kept] { return kept.has_value(); }, 10000));
    EXPECT_EQ(kept->password, QString::fromUtf8(kAna.password));
    // Sync before reading the settings file's bytes, so any pending writes are on disk.
    ProgramSettings().sync();
    EXPECT_FALSE(QByteArray::fromStdString(ReadBytes(ProgramSettings().fileName().toStdString()))
                     .contains(kAna.password));
}

TEST_F(PublishDialogTest, AWrongPasswordIsSaidInTheBoxAndARefusedCertificateStopsThere) {
    PublishDialog dialog(QStringLiteral("Ana"), std::nullopt, dialogs_, passwords_);
    dialog.show();
    Find<QLineEdit>(dialog, "servidor")->setText(server_.Url().toString());
    Find<QLineEdit>(dialog, "usuario")->setText(QStringLiteral("ana"));
    Find<QLineEdit>(dialog, "senha")->setText(QStringLiteral("errada"));

    // No refuses the certificate, so nothing is recorded as trusted and the wrong password is
    // never sent.
    dialogs_.QueueAnswer(Answer::No);
    Click(dialog, "procurar");
    ASSERT_TRUE(Idle(dialog));
    EXPECT_EQ(Find<QLabel>(dialog, "situacao")->text(),
              "O certificado do servidor não foi aceito.");
    EXPECT_TRUE(TrustedCertificates::Accepted(server_.Url()).isEmpty());

    // The second try accepts the certificate, and the server then rejects "errada".
    dialogs_.QueueAnswer(Answer::Yes);
    Click(dialog, "procurar");
    ASSERT_TRUE(Idle(dialog));
    EXPECT_EQ(Find<QLabel>(dialog, "situacao")->text(), "O servidor recusou o usuário ou a senha.");

    // An address that would send the password across a network in the clear.
    Find<QLineEdit>(dialog, "servidor")->setText(QStringLiteral("http://cal.example.org"));
    // An http address is refused before any request is made. The status updates at once without an
    // Idle wait, and no dialog answer is consumed.
    Click(dialog, "procurar");
    EXPECT_TRUE(Find<QLabel>(dialog, "situacao")->text().startsWith("Sem https"));
    // Both queued answers, No and then Yes, were used, so no extra dialog appeared.
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

TEST_F(PublishDialogTest, StoppingOffersToRemoveWhatWasPublished) {
    const PublishAccount current{server_.Url(), QStringLiteral("ana"),
                                 server_.Url(QStringLiteral("/ana/rolmena-ana/"))};
    SavePublishAccount(QStringLiteral("Ana"), current);
    // The dialog is opened with the account already configured, the case where stopping is
    // offered.
    PublishDialog dialog(QStringLiteral("Ana"), current, dialogs_, passwords_);
    QSignalSpy stop(&dialog, &PublishDialog::StopRequested);
    dialog.show();
    dialogs_.QueueAnswer(Answer::Yes);
    Click(dialog, "parar");
    // StopRequested is emitted during the click itself, since there is no wait; its argument true
    // carries the Yes to removing what was published.
    ASSERT_EQ(stop.size(), 1);
    EXPECT_TRUE(stop[0][0].toBool());
    EXPECT_EQ(dialogs_.Shown()[0].title, "Parar de publicar");
    // Stopping also deletes the saved account.
    EXPECT_FALSE(LoadPublishAccount(QStringLiteral("Ana")).has_value());
}

TEST_F(PublishDialogTest, EveryControlHasANameForScreenReaders) {
    PublishDialog dialog(QStringLiteral("Ana"), std::nullopt, dialogs_, passwords_);
    const std::pair<const char*, const char*> names[] = {
        {"servidor", "Endereço do servidor"},
        {"usuario", "Usuário"},
        {"senha", "Senha"},
        {"calendarios", "Calendários"},
        {"procurar", "Procurar calendários"},
        {"criar", "Criar o calendário Rolmena - Ana"},
        {"publicar", "Publicar"},
        {"parar", "Parar de publicar"},
        {"cancelar", "Cancelar"},
    };
    // Find<QWidget> serves every control type here, because only the accessible name is read.
    for (const auto& [object, spoken] : names) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(Find<QWidget>(dialog, object));
        ASSERT_NE(accessible, nullptr) << object;
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(spoken)) << object;
    }
}

TEST_F(PublishDialogTest, AScreenReaderHearsWhatTheStatusLineSaysNow) {
    PublishDialog dialog(QStringLiteral("Ana"), std::nullopt, dialogs_, passwords_);
    dialog.show();
    QLabel* line = Find<QLabel>(dialog, "situacao");
    // Returns an empty list when the label has no accessible interface, which then fails the
    // comparisons below.
    const auto heard = [line] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(line);
        return accessible == nullptr ? QStringList()
                                     : QStringList{accessible->text(QAccessible::Name),
                                                   accessible->text(QAccessible::Description)};
    };
    Find<QLineEdit>(dialog, "servidor")->setText(QStringLiteral("http://cal.example.org"));
    Find<QLineEdit>(dialog, "usuario")->setText(QStringLiteral("ana"));
    Click(dialog, "procurar");
    // The status line's accessible name stays "Situação", while its description follows whatever
    // text is shown.
    EXPECT_EQ(heard(), QStringList({"Situação", line->text()}));
    EXPECT_TRUE(line->text().startsWith("Sem https"));

    // The server's answer replaces it, for the ear as for the eye.
    Find<QLineEdit>(dialog, "servidor")->setText(server_.Url().toString());
    // Refusing the certificate gives a known message that replaces the https warning in both the
    // label and its description.
    dialogs_.QueueAnswer(Answer::No);
    Click(dialog, "procurar");
    ASSERT_TRUE(Idle(dialog));
    EXPECT_EQ(heard(), QStringList({"Situação", "O certificado do servidor não foi aceito."}));
}

}  // namespace
}  // namespace rolmena::testing
