#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sorted_text_list.h"
#include "platform/dialogs.h"

namespace rolmena {

// The input box that asks for a new name.
inline constexpr std::string_view kNamePrompt =
    "Entre com seu nome;\r\n(máximo de 8 caracteres, sem espaços)";
inline constexpr std::string_view kNameTitle = "Entrada do nome";
inline constexpr std::size_t kMaximumNameLength = 8;

// Every message that `answer` (UTF-8, as typed) earns, in the order they are
// shown: too long (once), a space (once per space), the same name already
// listed (once per equal name, case-sensitive), and characters that cannot
// make a file name (once). Empty when the name may be added.
std::vector<Message> NameRefusals(std::string_view answer, const SortedTextList& names);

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

    // Asks for a name and adds it when it passes every rule; gives the added
    // name. An empty answer (or Cancel) ends it silently.
    std::optional<std::string> AddName(Dialogs& dialogs);

    // Removes the name at `index`; false when the index refers to no name.
    bool Remove(std::size_t index) { return names_.RemoveAt(index); }

  private:
    SortedTextList names_;
};

}  // namespace rolmena
