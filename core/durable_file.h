#pragma once

#include <filesystem>
#include <string_view>

#include "core/file_error.h"

// Replacing a data file so that no failure, crash or power cut can leave it
// cut short: either the old contents or the new ones are on disk, never a mix.
namespace rolmena {

// Writes `bytes` to a new temporary file of a unique name in the file's
// directory, flushes it to the disk, gives it the old file's permissions and
// renames it over `path`. On any failure the temporary file is removed and
// the old file is left as it was. Throws FileError.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

// Copies the file, as it is now, to the first free name of "<file>.bak",
// "<file>.2.bak", "<file>.3.bak", ... beside it, never over an older copy, and
// gives the copy's path. Throws FileError.
std::filesystem::path KeepCopyAside(const std::filesystem::path& path);

}  // namespace rolmena
