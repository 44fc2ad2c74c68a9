#include "core/durable_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace rolmena {

namespace fs = std::filesystem;

namespace {

// The temporary files' names: the prefix and as many random letters and
// digits as mkostemp puts in place of its X's.
constexpr std::string_view kTemporaryPrefix = ".rolmena-";
constexpr std::size_t kTemporaryRandomLength = 6;

}  // namespace

bool IsTemporaryFileName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength ||
        !name.starts_with(kTemporaryPrefix)) {
        return false;
    }
    return std::all_of(name.begin() + kTemporaryPrefix.size(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

#if defined(__unix__)

namespace {

// The temporary file, removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const fs::path& directory) {
        // A short name of its own, whatever the length of the file's name,
        // created exclusively: nothing planted beforehand is written through.
        std::string pattern =
            (directory / (std::string(kTemporaryPrefix) + std::string(kTemporaryRandomLength, 'X')))
                .string();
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
        throw FileError::FromSystem(path, FileAccess::Write, errno);
    }
    const auto fail = [&path](int error) {
        throw FileError::FromSystem(path, FileAccess::Write, error);
    };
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
            throw FileError(path, FileAccess::Write, FileProblem::CannotWrite);
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw FileError::FromSystem(path, FileAccess::Write,
                                    error.default_error_condition().value());
    }
}

#endif

namespace {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        return std::nullopt;
    }
    return bytes;
}

// "<file>.bak" for the first copy, "<file>.<number>.bak" for the others.
// Appended piece by piece: "." + std::to_string(n) draws a false
// -Wrestrict from GCC 12 at -O2, which stops a Release build with -Werror.
fs::path CopyAsideName(const fs::path& path, int number) {
    fs::path copy = path;
    if (number > 1) {
        copy += ".";
        copy += std::to_string(number);
    }
    copy += ".bak";
    return copy;
}

// The number of a copy aside of the file named `fileName`, or nothing when
// `name` is not the name of one.
std::optional<int> CopyAsideNumber(std::string_view name, std::string_view fileName) {
    constexpr std::string_view kExtension = ".bak";
    if (!name.starts_with(fileName) || !name.ends_with(kExtension)) {
        return std::nullopt;
    }
    std::string_view between = name.substr(fileName.size());
    between.remove_suffix(kExtension.size());
    if (between.empty()) {
        return 1;
    }
    constexpr std::size_t kMostDigits = 9;
    if (between.size() < 2 || between.size() > kMostDigits + 1 || between.front() != '.' ||
        between[1] == '0') {
        return std::nullopt;
    }
    int number = 0;
    for (const char c : between.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    return number > 1 ? std::optional<int>(number) : std::nullopt;
}

// The lowest-numbered copy aside of the file that holds exactly `bytes`.
std::optional<fs::path> CopyHolding(const fs::path& path, const std::string& bytes) {
    const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string fileName = path.filename().string();
    std::optional<int> lowest;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<int> number =
            CopyAsideNumber(entry->path().filename().string(), fileName);
        if (!number || (lowest && *lowest < *number)) {
            continue;
        }
        std::error_code statusError;
        if (!entry->is_regular_file(statusError) || entry->is_symlink(statusError) ||
            entry->file_size(statusError) != bytes.size()) {
            continue;
        }
        if (ReadWhole(entry->path()) == bytes) {
            lowest = number;
        }
    }
    return lowest ? std::optional<fs::path>(CopyAsideName(path, *lowest)) : std::nullopt;
}

}  // namespace

CopyAside KeepCopyAside(const fs::path& path) {
    const std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes) {
        std::error_code error;
        const bool exists = fs::exists(path, error);
        throw FileError::FromSystem(
            path, FileAccess::Read,
            error ? error.default_error_condition().value() : (exists ? EACCES : ENOENT));
    }
    // The same damage seen again keeps the copy already made, however many
    // times the program starts before the file is written over.
    if (std::optional<fs::path> kept = CopyHolding(path, *bytes)) {
        return {*kept, false};
    }
    for (int number = 1;; ++number) {
        fs::path copy = CopyAsideName(path, number);
        std::error_code error;
        if (fs::copy_file(path, copy, fs::copy_options::none, error)) {
            return {copy, true};
        }
        if (error != std::errc::file_exists) {
            throw FileError::FromSystem(path, FileAccess::Write,
                                        error.default_error_condition().value());
        }
    }
}

void RemoveLeftoverTemporaryFiles(const fs::path& directory) {
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code removeError;
        if (IsTemporaryFileName(entry->path().filename().string()) &&
            entry->symlink_status(removeError).type() == fs::file_type::regular) {
            fs::remove(entry->path(), removeError);
        }
    }
}

}  // namespace rolmena
