#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rolmena {

// Keeps a second copy of the program away from the data directory: two copies
// would each save what they hold in memory over the other's files. The lock
// is a file in the data directory, held from construction until destruction.
//
// What keeps a second copy out is the system's own lock on that file, which
// lasts exactly as long as the process holding it: whatever a crash or a power
// cut left in the file (nothing, garbage, the number of a process long gone or
// of this very copy, as a PID namespace gives every start the same number), a
// file that no running copy holds is taken over, and taking it is one atomic
// step, so two copies starting at once cannot both get in. The file names
// its holder as Qt's QLockFile does, so older copies see it held too. Only
// where the file system cannot lock is its contents judged instead (see
// NamesAnotherLiveCopy).
class InstanceLock {
  public:
    enum class State {
        Held,               // this copy holds the lock
        HeldByAnotherCopy,  // a running copy holds it
        Unavailable,        // no lock file can be made there (no directory, no permission)
    };

    explicit InstanceLock(const std::filesystem::path& dataDirectory);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State GetState() const { return state_; }

    // The lock file's name within the data directory.
    static constexpr const char* kFileName = "Rolmena.lock";

  private:
    struct Holding;
    std::unique_ptr<Holding> holding_;
    State state_ = State::Unavailable;
};

// Who a lock file names: its lines are the process number, the program's file
// name, the computer's name, the machine's id and the id of its current boot
// (the last two may be missing).
struct LockOwner {
    long long pid = 0;
    std::string program;
    std::string host;
    std::string machineId;
    std::string bootId;

    // This process.
    static LockOwner ThisProcess();
    // The lines above; nothing when `contents` does not name a process.
    static std::optional<LockOwner> Read(std::string_view contents);
    std::string Contents() const;
};

// Whether a lock file's contents name another copy of this program that is
// running on this computer now: a process other than `self` that is alive
// since this boot and runs a program of self's file name. A file naming
// nothing, a process that has ended, this very process (a PID namespace), or a
// number the system has given to another program since does not. A process
// on another computer cannot be looked at and is taken to be running.
bool NamesAnotherLiveCopy(std::string_view contents, const LockOwner& self);

}  // namespace rolmena
