#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace rolmena {

// A data file could not be read or written. The path and the system's reason
// are kept apart so that a screen can word its own message around them.
class FileError : public std::runtime_error {
  public:
    FileError(std::filesystem::path path, std::string reason);

    const std::filesystem::path& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::filesystem::path path_;
    std::string reason_;
};

}  // namespace rolmena
