#pragma once

#include <QLockFile>
#include <filesystem>

namespace rolmena {

// Keeps a second copy of the program away from the data directory: two copies
// would each save what they hold in memory over the other's files. The lock
// is a file in the data directory, held from construction until destruction;
// one left behind by a copy that crashed is taken over.
class InstanceLock {
  public:
    enum class State {
        Held,               // this copy holds the lock
        HeldByAnotherCopy,  // a running copy holds it
        Unavailable,        // no lock file can be made there (no directory, no permission)
    };

    explicit InstanceLock(const std::filesystem::path& dataDirectory);

    State GetState() const { return state_; }

    // The lock file's name within the data directory.
    static constexpr const char* kFileName = "Rolmena.lock";

  private:
    QLockFile file_;
    State state_ = State::Unavailable;
};

}  // namespace rolmena
