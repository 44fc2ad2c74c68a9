#pragma once

#include <filesystem>
#include <string_view>

#include "core/file_error.h"

// Writing what the user asked for into a file the user named (an exported
// calendar): through symbolic links, into pipes and terminals, and over a
// regular file only by replacing it whole.
namespace rolmena {

// The name a path stands for once every symbolic link it ends in is followed:
// the path itself when it is no link, the file a link names even when that
// file does not exist yet. Throws FileError on a loop of links.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Whether the file `file` names (its links followed) lies in `directory` or
// in a folder below it, however either is spelt.
bool LiesWithin(const std::filesystem::path& file, const std::filesystem::path& directory);

// Writes `bytes` to what `path` names. "-" is standard output. A symbolic
// link is written through to the file it names and stays a link; a FIFO or a
// character device is written into as it is; a regular file, or a name not
// taken yet, gets the bytes by ReplaceFile, whole or not at all. A directory,
// a socket or a block device is refused. Throws FileError.
void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace rolmena
