#pragma once

#include <QProcess>
#include <QString>
#include <filesystem>
#include <memory>

#include "support/private_session_bus.h"

// A Secret Service of the tests' own: gnome-keyring-daemon on a private
// session bus, its keyrings in a temporary folder, its login keyring made and
// unlocked with a test password. The user's keyring is never reached.
namespace rolmena::testing {

class PrivateKeyring {
  public:
    explicit PrivateKeyring(const std::filesystem::path& directory);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // The bus runs and the keyring answers on it.
    bool Running() const { return running_; }
    const QString& BusAddress() const { return bus_.Address(); }

    // What the keyring holds for an entry of this program's, read with
    // secret-tool (libsecret's own client); nothing when it holds none.
    QString Lookup(const QString& key) const;

  private:
    PrivateSessionBus bus_;
    QProcess daemon_;
    bool running_ = false;
};

// The keyring of this test run, started before the first test.
const PrivateKeyring& TestKeyring();

}  // namespace rolmena::testing
