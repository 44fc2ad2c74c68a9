#include "platform/qt/instance_lock.h"

#include <QString>

namespace rolmena {

namespace {

QString LockFilePath(const std::filesystem::path& dataDirectory) {
    return QString::fromStdString((dataDirectory / InstanceLock::kFileName).string());
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& dataDirectory)
    : file_(LockFilePath(dataDirectory)) {
    // The lock lasts the whole run, hours perhaps: only a lock whose process
    // is gone is stale, never one that is merely old.
    file_.setStaleLockTime(0);
    if (file_.tryLock(0)) {
        state_ = State::Held;
    } else if (file_.error() == QLockFile::LockFailedError) {
        state_ = State::HeldByAnotherCopy;
    } else {
        state_ = State::Unavailable;
    }
}

}  // namespace rolmena
