#include "platform/qt/instance_lock.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/durable_file.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#else
#include <QLockFile>
#include <QString>
#endif

namespace rolmena {

namespace fs = std::filesystem;

namespace {

// At most this much of a lock file is read: it holds five short lines.
constexpr std::size_t kMostLockBytes = 4096;

std::string ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    bytes.resize(kMostLockBytes);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::string FirstLine(std::string bytes) {
    bytes.erase(std::min(bytes.find('\n'), bytes.size()));
    return bytes;
}

}  // namespace

std::optional<LockOwner> LockOwner::Read(std::string_view contents) {
    std::vector<std::string> lines;
    while (!contents.empty()) {
        const std::size_t end = std::min(contents.find('\n'), contents.size());
        lines.emplace_back(contents.substr(0, end));
        contents.remove_prefix(std::min(end + 1, contents.size()));
    }
    LockOwner owner;
    if (lines.empty()) {
        return std::nullopt;
    }
    const std::string& number = lines[0];
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), owner.pid);
    if (error != std::errc() || end != number.data() + number.size() || owner.pid <= 0) {
        return std::nullopt;
    }
    lines.resize(5);
    owner.program = lines[1];
    owner.host = lines[2];
    owner.machineId = lines[3];
    owner.bootId = lines[4];
    return owner;
}

std::string LockOwner::Contents() const {
    return std::to_string(pid) + '\n' + program + '\n' + host + '\n' + machineId + '\n' + bootId +
           '\n';
}

#ifdef Q_OS_UNIX

namespace {

// The file name of the program a process runs, as the system names it: its
// executable, or the first word of its command line where the executable
// cannot be looked at. Empty when neither can.
std::string ProgramOf(long long pid) {
    const fs::path process = fs::path("/proc") / std::to_string(pid);
    std::error_code error;
    std::string executable = fs::read_symlink(process / "exe", error).filename().string();
    if (!error) {
        // An upgrade replaces the file a running copy was started from.
        constexpr std::string_view kDeleted = " (deleted)";
        if (std::string_view(executable).ends_with(kDeleted)) {
            executable.resize(executable.size() - kDeleted.size());
        }
        return executable;
    }
    const std::string commandLine = ReadSmallFile(process / "cmdline");
    return fs::path(commandLine.substr(0, commandLine.find('\0'))).filename().string();
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

}  // namespace

LockOwner LockOwner::ThisProcess() {
    LockOwner self;
    self.pid = ::getpid();
    self.program = ProgramOf(self.pid);
    self.host = HostName();
    self.machineId = FirstLine(ReadSmallFile("/etc/machine-id"));
    if (self.machineId.empty()) {
        self.machineId = FirstLine(ReadSmallFile("/var/lib/dbus/machine-id"));
    }
    self.bootId = FirstLine(ReadSmallFile("/proc/sys/kernel/random/boot_id"));
    return self;
}

bool NamesAnotherLiveCopy(std::string_view contents, const LockOwner& self) {
    const std::optional<LockOwner> owner = LockOwner::Read(contents);
    if (!owner || owner->pid == self.pid) {
        return false;
    }
    const bool sameMachine =
        (owner->host.empty() || owner->host == self.host) &&
        (owner->machineId.empty() || self.machineId.empty() || owner->machineId == self.machineId);
    if (!sameMachine) {
        return true;
    }
    if (!owner->bootId.empty() && !self.bootId.empty() && owner->bootId != self.bootId) {
        return false;
    }
    if (owner->pid > std::numeric_limits<pid_t>::max() ||
        (::kill(static_cast<pid_t>(owner->pid), 0) != 0 && errno == ESRCH)) {
        return false;
    }
    const std::string program = ProgramOf(owner->pid);
    return program.empty() || program == self.program;
}

struct InstanceLock::Holding {
    fs::path file;
    int fd = -1;
    // Held by the file's contents alone, where the file system cannot lock.
    bool heldByContents = false;
    LockOwner self = LockOwner::ThisProcess();

    // Whether `file` still names the file open as `fd`, or names nothing else.
    bool NamesOpenFile() const {
        struct stat open {};
        struct stat named {};
        return ::fstat(fd, &open) == 0 && ::lstat(file.c_str(), &named) == 0 &&
               open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    }
    ~Holding() {
        if (fd >= 0) {
            if (NamesOpenFile()) {
                ::unlink(file.c_str());
            }
            ::close(fd);
        } else if (heldByContents && ReadSmallFile(file) == self.Contents()) {
            ::unlink(file.c_str());
        }
    }
};

namespace {

// Clears the way where something that cannot be a lock file has the lock's
// name: a link or a node is removed, as it holds nothing; an empty directory
// too; a directory holding files is renamed aside as "<name>.bak",
// "<name>.2.bak", ... False when nothing could be done.
bool ClearTheName(const fs::path& file, const struct stat& status) {
    if (!S_ISDIR(status.st_mode)) {
        return ::unlink(file.c_str()) == 0 || errno == ENOENT;
    }
    if (::rmdir(file.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    for (int number = 1; number < 1000; ++number) {
        fs::path aside = file;
        if (number > 1) {
            aside += ".";
            aside += std::to_string(number);
        }
        aside += ".bak";
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return errno == ENOENT;
        }
    }
    return false;
}

// Opens the lock file as a regular file of its own, creating it when missing.
// -1 with errno set when it cannot.
int OpenLockFile(const fs::path& file) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            if (!ClearTheName(file, status)) {
                return -1;
            }
            continue;
        }
        const int fd =
            ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd >= 0) {
            return fd;
        }
        if (errno == ELOOP || errno == EISDIR) {
            continue;  // made a link or a directory meanwhile: cleared above
        }
        if (errno != EACCES) {
            return -1;
        }
        // A file this user cannot read or write: given back the permissions
        // of a lock file when it is the user's, removed otherwise (the user's
        // folder allows that), as it holds nothing worth keeping.
        if (::chmod(file.c_str(), 0644) != 0 && ::unlink(file.c_str()) != 0) {
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

InstanceLock::InstanceLock(const fs::path& dataDirectory) : holding_(std::make_unique<Holding>()) {
    holding_->file = dataDirectory / kFileName;
    const fs::path& file = holding_->file;
    const std::string contents = holding_->self.Contents();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = OpenLockFile(file);
        if (fd < 0) {
            holding_.reset();
            state_ = State::Unavailable;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                holding_.reset();
                state_ = State::HeldByAnotherCopy;
                return;
            }
            if (error == EINTR) {
                continue;
            }
            // The file system cannot lock (NFS without its lock service):
            // the file's contents decide, and the file is replaced whole by
            // one naming this copy. Of two copies doing so at once, the one
            // whose name stays in the file is in.
            if (NamesAnotherLiveCopy(ReadSmallFile(file), holding_->self)) {
                holding_.reset();
                state_ = State::HeldByAnotherCopy;
                return;
            }
            try {
                ReplaceFile(file, contents);
            } catch (const FileError&) {
                holding_.reset();
                state_ = State::Unavailable;
                return;
            }
            if (ReadSmallFile(file) != contents) {
                holding_.reset();
                state_ = State::HeldByAnotherCopy;
                return;
            }
            holding_->heldByContents = true;
            state_ = State::Held;
            return;
        }
        holding_->fd = fd;
        // Locked; but a copy ending meanwhile removes the name it held, and
        // a lock on a file no longer named is no lock at all.
        if (!holding_->NamesOpenFile()) {
            ::close(fd);
            holding_->fd = -1;
            continue;
        }
        // What was in the file is of no more use: it names this copy now.
        // The lock holds even when the name could not be written.
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written =
                ::pwrite(fd, contents.data(), contents.size(), 0);
        }
        state_ = State::Held;
        return;
    }
    holding_.reset();
    state_ = State::Unavailable;
}

InstanceLock::~InstanceLock() = default;

#else

LockOwner LockOwner::ThisProcess() {
    return {};
}

bool NamesAnotherLiveCopy(std::string_view, const LockOwner&) {
    return true;
}

struct InstanceLock::Holding {
    explicit Holding(const fs::path& file) : lock(QString::fromStdWString(file.wstring())) {}
    QLockFile lock;
};

InstanceLock::InstanceLock(const fs::path& dataDirectory)
    : holding_(std::make_unique<Holding>(dataDirectory / kFileName)) {
    holding_->lock.setStaleLockTime(0);
    if (holding_->lock.tryLock(0)) {
        state_ = State::Held;
    } else {
        state_ = holding_->lock.error() == QLockFile::LockFailedError ? State::HeldByAnotherCopy
                                                                      : State::Unavailable;
        holding_.reset();
    }
}

InstanceLock::~InstanceLock() = default;

#endif

}  // namespace rolmena
