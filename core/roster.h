#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sorted_text_list.h"

namespace rolmena {

inline constexpr std::size_t kMaximumNameLength = 8;

// What can be wrong with a new name.
enum class NameProblem {
    TooLong,        // more than kMaximumNameLength characters
    Space,          // a space, wherever it stands
    AlreadyListed,  // equal to a listed name, letter case counting
    NotAFileName,   // a character a file name cannot hold, or none Windows-1252 has
};

// Every problem of `answer` (UTF-8, as typed), in the order the user is told
// of them: too long (once), a space (once per space), the same name already
// listed (once per equal name), and characters that cannot make a file name
// (once). Empty when the name may be added.
std::vector<NameProblem> NameProblems(std::string_view answer, const SortedTextList& names);

// The members of the household, in sorted order. Names are Windows-1252.
class Roster {
  public:
    const SortedTextList& Names() const { return names_; }

    // Adds the names of the people file, as they were written and without
    // testing them, sorting them once whatever their order. No file leaves
    // the roster as it is. Gives whether the file read back cleanly. Throws
    // FileError, leaving the roster as it was.
    [[nodiscard]] bool Load(const std::filesystem::path& dataDirectory);
    // Writes every name to the people file. Throws FileError.
    void Save(const std::filesystem::path& dataDirectory) const;

    // Adds a name (Windows-1252) at its sorted place, as it is: the caller
    // has checked it with NameProblems. Gives its index.
    std::size_t Add(std::string name) { return names_.Insert(std::move(name)); }

    // Removes the name at `index`; false when the index refers to no name.
    bool Remove(std::size_t index) { return names_.RemoveAt(index); }

  private:
    SortedTextList names_;
};

}  // namespace rolmena
