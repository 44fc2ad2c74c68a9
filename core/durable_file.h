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

// A copy of a file kept aside, and whether it was made just now or an older
// copy already held the same bytes.
struct CopyAside {
    std::filesystem::path path;
    bool madeNow = true;
};

// Keeps the file, as it is now, aside beside it: when a copy of the same bytes
// is already there ("<file>.bak", "<file>.2.bak", ...) that copy is the one
// kept; otherwise the file is copied to the first free of those names, never
// over an older copy. Throws FileError.
CopyAside KeepCopyAside(const std::filesystem::path& path);

// Whether a file name is one that ReplaceFile gives its temporary files.
bool IsTemporaryFileName(std::string_view name);

// Removes the temporary files that copies of the program killed during a
// save left in `directory`: regular files with a temporary file's name only,
// nothing else, and nothing below. Only whoever alone writes there may call
// it, or it could take a file from under a save in progress. Failures are
// passed over: what cannot be removed stays.
void RemoveLeftoverTemporaryFiles(const std::filesystem::path& directory);

}  // namespace rolmena
