#pragma once

#include <QString>
#include <filesystem>

namespace rolmena {

// Where a save box first offers to put a file: the user's Documents folder,
// or the home folder on a system that has none. A file box given a folder
// that does not exist would open in the program's working folder instead.
std::filesystem::path SuggestedSaveFile(const QString& fileName);

}  // namespace rolmena
