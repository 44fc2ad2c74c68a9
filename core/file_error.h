#pragma once

#include <filesystem>
#include <stdexcept>

namespace rolmena {

// What a file was being used for when it failed.
enum class FileAccess {
    Read,
    Write,
};

// Why a data file could not be read or written. The screens word each kind
// for the user; the engine only tells them apart.
enum class FileProblem {
    DiskFull,          // no room left on the disk, or the user's quota is used up
    ReadOnly,          // the disk or the folder takes no writing
    NoPermission,      // the user may not read or write there
    NotAFolder,        // a file stands where a folder of the path should be
    IsAFolder,         // a folder stands where the file should be
    NotFound,          // the file, or the folder it goes in, does not exist
    NameTooLong,       // the file's name or path is longer than the system allows
    TooLarge,          // the file is larger than the system allows
    CannotRead,        // any other failure while reading
    CannotWrite,       // any other failure while writing
    TextWithQuote,     // a text holds a double quote, which the file format cannot keep
    UnreadWhenOpened,  // not written over: it could not be read when it was opened
};

// A data file could not be read or written: which file, what for, why, and
// the system's error number when the system gave one. what() is a short
// English description for logs; what the user reads is the screens' wording.
class FileError : public std::runtime_error {
  public:
    FileError(std::filesystem::path path, FileAccess access, FileProblem problem,
              int systemError = 0);

    // The problem a system error number (errno) stands for, while reading or
    // writing; an error number of no kind of its own is CannotRead or
    // CannotWrite.
    static FileError FromSystem(std::filesystem::path path, FileAccess access, int systemError);

    const std::filesystem::path& Path() const { return path_; }
    FileAccess Access() const { return access_; }
    FileProblem Problem() const { return problem_; }
    // errno, or 0 when the failure was not the system's.
    int SystemError() const { return systemError_; }

  private:
    std::filesystem::path path_;
    FileAccess access_;
    FileProblem problem_;
    int systemError_;
};

}  // namespace rolmena
