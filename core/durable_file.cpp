#include "core/durable_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#else
#include <fstream>
#endif

namespace rolmena {

namespace fs = std::filesystem;

namespace {

std::string ErrnoReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

FileError::FileError(fs::path path, std::string reason)
    : std::runtime_error(path.string() + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

#if defined(__unix__)

namespace {

// The temporary file, removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& directory) {
        // A short name of its own, whatever the length of the file's name,
        // created exclusively: nothing planted beforehand is written through.
        std::string pattern = (directory / ".rolmena-XXXXXX").string();
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            path_ = pattern;
        }
    }
    ~TemporaryFile() {
        Close();
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // A close can report a write that failed late (NFS, a full disk).
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Renamed() { path_.clear(); }

  private:
    int fd_ = -1;
    std::string path_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The permissions a new file gets: those of the file it replaces, or what
// the user's umask leaves of rw-rw-rw- for a first save.
mode_t PermissionsFor(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        return status.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable; a directory that cannot be synced (some
// file systems refuse) still holds the new file.
void SyncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void ReplaceFile(const fs::path& path, std::string_view bytes) {
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    TemporaryFile temporary(directory);
    if (temporary.Fd() < 0) {
        throw FileError(path, ErrnoReason(errno));
    }
    const auto fail = [&path](int error) { throw FileError(path, ErrnoReason(error)); };
    if (!WriteAll(temporary.Fd(), bytes)) {
        fail(errno);
    }
    if (::fchmod(temporary.Fd(), PermissionsFor(path)) != 0) {
        fail(errno);
    }
    if (::fsync(temporary.Fd()) != 0) {
        fail(errno);
    }
    if (!temporary.Close()) {
        fail(errno);
    }
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0) {
        fail(errno);
    }
    temporary.Renamed();
    SyncDirectory(directory);
}

#else

void ReplaceFile(const fs::path& path, std::string_view bytes) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw FileError(path, "cannot write the file");
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw FileError(path, error.message());
    }
}

#endif

fs::path KeepCopyAside(const fs::path& path) {
    for (int number = 1;; ++number) {
        // <file>.bak, then <file>.2.bak, ...: appended piece by piece, as
        // "." + std::to_string(n) draws a false -Wrestrict from GCC 12 at -O2.
        fs::path copy = path;
        if (number > 1) {
            copy += '.';
            copy += std::to_string(number);
        }
        copy += ".bak";
        std::error_code error;
        if (fs::copy_file(path, copy, fs::copy_options::none, error)) {
            return copy;
        }
        if (error != std::errc::file_exists) {
            throw FileError(path, error.message());
        }
    }
}

}  // namespace rolmena
