/*
 * Turns a failed file access into a FileError. FromSystem maps an errno value to a FileProblem,
 * and the constructor records path, access, problem and errno and builds the exception's message
 * from them.
 */
#include "core/file_error.h"

#include <cerrno>
#include <string>

namespace rolmena {

namespace {

FileProblem ProblemOf(FileAccess access, int systemError) {
    switch (systemError) {
        case ENOSPC:
#ifdef EDQUOT
        // Only where the platform defines it; a full quota counts as a full disk.
        case EDQUOT:
#endif
            return FileProblem::DiskFull;
        case EROFS:
            return FileProblem::ReadOnly;
        case EACCES:
        case EPERM:
            return FileProblem::NoPermission;
        case ENOTDIR:
            return FileProblem::NotAFolder;
        case EISDIR:
            return FileProblem::IsAFolder;
        case ENOENT:
            return FileProblem::NotFound;
        case ENAMETOOLONG:
            return FileProblem::NameTooLong;
        case EFBIG:
            return FileProblem::TooLarge;
        // Any other errno falls back by direction: EIO while reading gives CannotRead.
        default:
            return access == FileAccess::Read ? FileProblem::CannotRead : FileProblem::CannotWrite;
    }
}

std::string Description(const std::filesystem::path& path, FileAccess access, FileProblem problem,
                        int systemError) {
    std::string text = path.string() + (access == FileAccess::Read ? ": reading" : ": writing") +
                       " failed (problem " + std::to_string(static_cast<int>(problem));
    // A zero systemError leaves the errno part out of the message.
    if (systemError != 0) {
        text += ", errno " + std::to_string(systemError);
    }
    return text + ")";
}

}  // namespace

// std::runtime_error is initialized first, so Description reads path before path_ takes it by
// move.
FileError::FileError(std::filesystem::path path, FileAccess access, FileProblem problem,
                     int systemError)
    : std::runtime_error(Description(path, access, problem, systemError)),
      path_(std::move(path)),
      access_(access),
      problem_(problem),
      systemError_(systemError) {}

FileError FileError::FromSystem(std::filesystem::path path, FileAccess access, int systemError) {
    const FileProblem problem = ProblemOf(access, systemError);
    return FileError(std::move(path), access, problem, systemError);
}

}  // namespace rolmena
