/*
 * Builds the paths of the data files inside one data directory and creates that directory. File
 * names are held as Windows-1252 and turned into UTF-8 paths. A person's name becomes a listing
 * file's path only after IsPlainFileName accepts it.
 */
#include "core/data_files.h"

#include <system_error>

#include "core/counted_list_file.h"
#include "core/win1252.h"

namespace rolmena {

namespace fs = std::filesystem;

namespace {

// The file name as the file system wants it: UTF-8 on every platform.
fs::path FileNamePath(std::string_view windows1252Name) {
    const std::string utf8 = win1252::ToUtf8(windows1252Name);
    // The bytes go in as char8_t so the path takes them as UTF-8 rather than in the platform's
    // narrow encoding.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

bool IsControl(unsigned char byte) {
    // C0 controls, DEL, and the five bytes that stand for C1 controls.
    return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
           byte == 0x90 || byte == 0x9D;
}

}  // namespace

void PrepareDataDirectory(const fs::path& dataDirectory) {
    std::error_code error;
    fs::create_directories(dataDirectory, error);
    if (error) {
        throw FileError::FromSystem(dataDirectory, FileAccess::Write,
                                    error.default_error_condition().value());
    }
    // Also catches a failing status query, which is_directory reports as false and so as
    // NotAFolder.
    if (!fs::is_directory(dataDirectory, error)) {
        throw FileError(dataDirectory, FileAccess::Write, FileProblem::NotAFolder);
    }
}

fs::path PeopleFile(const fs::path& dataDirectory) {
    return dataDirectory / FileNamePath(kPeopleFileName);
}

fs::path ChannelFile(const fs::path& dataDirectory) {
    return dataDirectory / FileNamePath(kChannelFileName);
}

bool IsPlainFileName(std::string_view name) {
    if (name == "." || name == "..") {
        return false;
    }
    constexpr std::size_t kLongestFileName = 255;
    // Counted in UTF-8 bytes, since a Windows-1252 byte above 0x7F takes two or three: 251 plain
    // letters plus ".pgl" make 255 and pass, while 252 do not.
    if (win1252::ToUtf8(name).size() + kListingExtension.size() > kLongestFileName) {
        return false;
    }
    constexpr std::string_view kForbidden = "/\\:*?\"<>|";
    for (char c : name) {
        if (kForbidden.find(c) != std::string_view::npos ||
            IsControl(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The message carries the name as UTF-8, while Name() keeps the bytes as read.
UnsafeNameError::UnsafeNameError(std::string name)
    : std::runtime_error("not a plain file name: " + win1252::ToUtf8(name)),
      name_(std::move(name)) {}

fs::path ListingFile(const fs::path& dataDirectory, std::string_view name) {
    if (!IsPlainFileName(name)) {
        throw UnsafeNameError(std::string(name));
    }
    return dataDirectory / FileNamePath(std::string(name) + std::string(kListingExtension));
}

}  // namespace rolmena
