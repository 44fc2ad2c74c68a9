// The server's password: in the desktop's keyring (a Secret Service of the
// tests' own) and nowhere else; asked once in a run where there is no keyring.

#include <QSignalSpy>

#include "caldav/password_store.h"
#include "private_keyring.h"
#include "publish_fixture.h"

namespace rolmena::testing {
namespace {

using namespace caldav;

class KeyringTest : public PublishFixture {
  protected:
    // Every file the program may have written: settings, state, listing.
    void ExpectPasswordInNoFile() {
        const QByteArray password(kAna.password);
        std::vector<std::filesystem::path> roots = {
            data_, std::filesystem::path(qgetenv("XDG_CONFIG_HOME").toStdString())};
        int files = 0;
        for (const auto& root : roots) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                if (entry.is_regular_file()) {
                    ++files;
                    EXPECT_FALSE(
                        QByteArray::fromStdString(ReadBytes(entry.path())).contains(password))
                        << entry.path();
                }
            }
        }
        EXPECT_GE(files, 2);  // the settings and the state file at least
    }
};

TEST_F(KeyringTest, ThePasswordIsKeptInTheKeyringAndInNoFile) {
    if (!TestKeyring().Running()) {
        GTEST_SKIP() << "SKIPPED: gnome-keyring-daemon could not be started";
    }
    KeyringPasswords keyring;
    const PasswordKey key{server_.Url(), QString::fromUtf8(kAna.name)};
    std::optional<bool> stored;
    keyring.Write(key, QString::fromUtf8(kAna.password), [&stored](bool kept) { stored = kept; });
    ASSERT_TRUE(QTest::qWaitFor([&stored] { return stored.has_value(); }, 60000));
    ASSERT_TRUE(*stored);
    // libsecret's own client finds it under this program's name.
    EXPECT_EQ(TestKeyring().Lookup(key.Name()), QString::fromUtf8(kAna.password));

    SavePublishAccount(QStringLiteral("Ana"), Account());
    Add({3, 27, 20, 0, 32, "Jornal"});
    publisher_ = std::make_unique<ListingPublisher>(ListingPublisher::Setup{
        listing_, channels_, clock_, "Ana", data_, Account(), keyring, "Europe/Lisbon"});
    QSignalSpy asked(publisher_.get(), &ListingPublisher::PasswordNeeded);
    publisher_->Start();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(publisher_->Phase(), PublishPhase::Published)
        << publisher_->StatusText().toStdString();
    EXPECT_EQ(asked.size(), 0);
    EXPECT_EQ(OnServer().size(), 1u);
    caldav::ProgramSettings().sync();
    ExpectPasswordInNoFile();

    std::optional<bool> removed;
    keyring.Remove(key, [&removed] { removed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&removed] { return removed.has_value(); }, 60000));
    EXPECT_TRUE(TestKeyring().Lookup(key.Name()).isEmpty());
}

TEST_F(KeyringTest, WithoutAKeyringThePasswordIsAskedOnceInTheRun) {
    passwords_.Set(KeyringState::NoKeyring, QString());
    Add({3, 27, 20, 0, 32, "Jornal"});
    caldav::ListingPublisher& first = StartPublisher();
    QSignalSpy asked(&first, &ListingPublisher::PasswordNeeded);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(first.StatusText(),
              "Falta a senha do servidor de calendário; 1 alteração por enviar");
    first.SetPassword(QString::fromUtf8(kAna.password));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(first.Phase(), PublishPhase::Published);

    // The listing opened again in the same run: the password is remembered.
    Add({3, 28, 20, 0, 0, "Consulta"});
    caldav::ListingPublisher& second = StartPublisher();
    QSignalSpy askedAgain(&second, &ListingPublisher::PasswordNeeded);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(askedAgain.size(), 0);
    EXPECT_EQ(second.Phase(), PublishPhase::Published);
    EXPECT_EQ(OnServer().size(), 2u);
    caldav::SavePublishAccount(QStringLiteral("Ana"), Account());
    ExpectPasswordInNoFile();
}

}  // namespace
}  // namespace rolmena::testing
