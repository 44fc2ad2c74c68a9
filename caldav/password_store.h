#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Where the password of a calendar server is kept: the desktop's keyring
// (the Secret Service, through QtKeychain), never the settings file. Without
// a keyring it is asked for once in each run and kept in memory only.
namespace rolmena::caldav {

// Which password: the user's on that server.
struct PasswordKey {
    QUrl server;
    QString user;

    // The keyring entry's name: "ana@https://cal.example.org:443".
    QString Name() const;
};

enum class KeyringState {
    Found,     // the keyring answered with the password
    Missing,   // the keyring answered, and holds none for this key
    NoKeyring  // no keyring could be reached (or it refused to open)
};

struct PasswordLookup {
    KeyringState state = KeyringState::NoKeyring;
    QString password;  // when Found
};

class PasswordStore {
  public:
    virtual ~PasswordStore() = default;
    // Each calls `done` once, from the event loop.
    virtual void Read(const PasswordKey& key, std::function<void(const PasswordLookup&)> done) = 0;
    // `done(true)` when the keyring keeps it.
    virtual void Write(const PasswordKey& key, const QString& password,
                       std::function<void(bool stored)> done) = 0;
    virtual void Remove(const PasswordKey& key, std::function<void()> done) = 0;
};

// The desktop's keyring.
class KeyringPasswords : public PasswordStore {
  public:
    void Read(const PasswordKey& key, std::function<void(const PasswordLookup&)> done) override;
    void Write(const PasswordKey& key, const QString& password,
               std::function<void(bool stored)> done) override;
    void Remove(const PasswordKey& key, std::function<void()> done) override;
};

// Passwords given in this run, kept in this process's memory for the rest
// of it, and nowhere else: what stands in for a keyring that is missing.
class RunPasswords {
  public:
    static std::optional<QString> Find(const PasswordKey& key);
    static void Keep(const PasswordKey& key, const QString& password);
    static void Forget(const PasswordKey& key);
};

// The password, from memory first, then from the store. Found when either
// has it.
void LookUpPassword(PasswordStore& store, const PasswordKey& key,
                    std::function<void(const PasswordLookup&)> done);

}  // namespace rolmena::caldav
