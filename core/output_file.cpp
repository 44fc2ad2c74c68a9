#include "core/output_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "core/durable_file.h"

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rolmena {

namespace fs = std::filesystem;

namespace {

std::string ErrnoReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

fs::path FollowLinks(const fs::path& path) {
    // As many links as the system itself follows before it gives up.
    constexpr int kMostLinks = 40;
    fs::path name = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        std::error_code error;
        if (fs::symlink_status(name, error).type() != fs::file_type::symlink) {
            return name;
        }
        const fs::path target = fs::read_symlink(name, error);
        if (error) {
            throw FileError(path, error.message());
        }
        // A relative link is read from the folder that holds it; the path is
        // never tidied by hand, so ".." after a linked folder means what it
        // means to the system.
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    throw FileError(path, ErrnoReason(ELOOP));
}

bool LiesWithin(const fs::path& file, const fs::path& directory) {
    std::error_code error;
    const fs::path folder = fs::canonical(file.has_parent_path() ? file.parent_path() : ".", error);
    if (error) {
        return false;
    }
    // Compared by identity, so that another spelling of the same folder (a
    // link to it, a mount of it elsewhere) is the same folder.
    for (fs::path at = folder;; at = at.parent_path()) {
        if (fs::equivalent(at, directory, error)) {
            return true;
        }
        if (at == at.parent_path()) {
            return false;
        }
    }
}

#if defined(__unix__)

namespace {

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

// Writes into a pipe or a device as it is: it cannot be replaced, and a
// reader may be waiting at its other end.
void WriteInto(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw FileError(path, ErrnoReason(errno));
    }
    const bool written = WriteAll(fd, bytes);
    const int writeError = errno;
    if (::close(fd) != 0 && written) {
        throw FileError(path, ErrnoReason(errno));
    }
    if (!written) {
        throw FileError(path, ErrnoReason(writeError));
    }
}

}  // namespace

void WriteOutputFile(const fs::path& path, std::string_view bytes) {
    if (path == "-") {
        if (!WriteAll(STDOUT_FILENO, bytes)) {
            throw FileError(path, ErrnoReason(errno));
        }
        return;
    }
    const fs::path target = FollowLinks(path);
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            throw FileError(target, ErrnoReason(errno));
        }
        ReplaceFile(target, bytes);
    } else if (S_ISREG(status.st_mode)) {
        ReplaceFile(target, bytes);
    } else if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
        WriteInto(target, bytes);
    } else {
        throw FileError(target, ErrnoReason(S_ISDIR(status.st_mode) ? EISDIR : ENOTSUP));
    }
}

#else

void WriteOutputFile(const fs::path& path, std::string_view bytes) {
    ReplaceFile(FollowLinks(path), bytes);
}

#endif

}  // namespace rolmena
