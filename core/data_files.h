#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Where each data file lives. Every file sits directly in the one data
// directory, which the caller chooses.
namespace rolmena {

inline constexpr std::string_view kPeopleFileName = "Rolmena.lst";
inline constexpr std::string_view kChannelFileName = "Canais.lst";
inline constexpr std::string_view kListingExtension = ".pgl";

// Creates the data directory, with any missing parents, before a file is
// written into it; an existing directory is left as it is. Throws FileError.
void PrepareDataDirectory(const std::filesystem::path& dataDirectory);

std::filesystem::path PeopleFile(const std::filesystem::path& dataDirectory);
std::filesystem::path ChannelFile(const std::filesystem::path& dataDirectory);

// Whether a person's name (Windows-1252) can be the base name of a file inside
// the data directory: no path separator, drive colon, wildcard, quote, angle
// bracket, bar or control character, neither "." nor "..", and short enough
// that its listing file's name fits the file system (255 bytes of UTF-8). The
// empty name passes: its listing file is ".pgl".
bool IsPlainFileName(std::string_view name);

// A name read from a hand-edited people file that would lead outside the data
// directory, or to a file no system can name.
class UnsafeNameError : public std::runtime_error {
  public:
    explicit UnsafeNameError(std::string name);
    // The name as it was read, Windows-1252.
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
};

// The person's listing file: the name followed by ".pgl". Throws
// UnsafeNameError when IsPlainFileName(name) is false, so no path outside the
// data directory is ever built.
std::filesystem::path ListingFile(const std::filesystem::path& dataDirectory,
                                  std::string_view name);

}  // namespace rolmena
