/*
 * Keeps calendar-server passwords in one of two places: the desktop keyring, through QtKeychain
 * jobs, or a process-wide hash that lasts for the rest of the run, both keyed by the same entry
 * name. Each keyring operation builds a job that deletes itself, connects the job's finished
 * signal to the caller's callback and starts it, so every result arrives later from the event
 * loop. LookUpPassword checks the in-memory hash first and reads the keyring only on a miss.
 */
#include "caldav/password_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QHash>

#include "caldav/server_address.h"

namespace rolmena::caldav {

namespace {

// The keyring's service name for this program's entries.
const QString kService = QStringLiteral("org.rolmena.Rolmena");

// A function-local static, so there is one hash for the whole process, built on first use; Find,
// Keep and Forget all go through it.
QHash<QString, QString>& Remembered() {
    static QHash<QString, QString> passwords;
    return passwords;
}

// Jobs delete themselves after finished is emitted, so nothing may keep the pointer past the
// callback.
template <typename Job>
Job* NewJob() {
    auto* job = new Job(kService);
    job->setAutoDelete(true);
    // Never the settings file in place of the keyring.
    job->setInsecureFallback(false);
    return job;
}

}  // namespace

// Keyring jobs and the in-memory hash both use this string, so a password kept in memory and one
// in the keyring are found under the same key.
QString PasswordKey::Name() const {
    return user + QLatin1Char('@') + Origin(server);
}

void KeyringPasswords::Read(const PasswordKey& key,
                            std::function<void(const PasswordLookup&)> done) {
    auto* job = NewJob<QKeychain::ReadPasswordJob>();
    job->setKey(key.Name());
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        // Only EntryNotFound reads as "the keyring answered with nothing"; every other error, a
        // refused or unreachable keyring included, becomes NoKeyring with an empty password.
        switch (read->error()) {
            case QKeychain::NoError:
                done({KeyringState::Found, read->textData()});
                return;
            case QKeychain::EntryNotFound:
                done({KeyringState::Missing, QString()});
                return;
            default:
                done({KeyringState::NoKeyring, QString()});
                return;
        }
    });
    job->start();
}

void KeyringPasswords::Write(const PasswordKey& key, const QString& password,
                             std::function<void(bool stored)> done) {
    auto* job = NewJob<QKeychain::WritePasswordJob>();
    job->setKey(key.Name());
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        // Any error counts as not stored; the callback gets no reason.
        done(j->error() == QKeychain::NoError);
    });
    job->start();
}

void KeyringPasswords::Remove(const PasswordKey& key, std::function<void()> done) {
    auto* job = NewJob<QKeychain::DeletePasswordJob>();
    job->setKey(key.Name());
    // The outcome is ignored: done runs whether or not an entry was deleted.
    QObject::connect(job, &QKeychain::Job::finished,
                     [done = std::move(done)](QKeychain::Job*) { done(); });
    job->start();
}

std::optional<QString> RunPasswords::Find(const PasswordKey& key) {
    const auto found = Remembered().constFind(key.Name());
    if (found == Remembered().constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void RunPasswords::Keep(const PasswordKey& key, const QString& password) {
    Remembered().insert(key.Name(), password);
}

void RunPasswords::Forget(const PasswordKey& key) {
    Remembered().remove(key.Name());
}

void LookUpPassword(PasswordStore& store, const PasswordKey& key,
                    std::function<void(const PasswordLookup&)> done) {
    if (const std::optional<QString> remembered = RunPasswords::Find(key)) {
        const PasswordLookup found{KeyringState::Found, *remembered};
        // Queued on the application object, so done runs later from the event loop, never inside
        // this call, just as it does when the keyring is read.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), found] { done(found); },
            Qt::QueuedConnection);
        return;
    }
    store.Read(key, std::move(done));
}

}  // namespace rolmena::caldav
