#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rolmena {

// The button sets a message box can offer.
enum class Buttons {
    Ok,
    OkCancel,  // Cancel is the default button
    YesNo,
};

enum class Icon {
    None,
    Exclamation,
    Question,
};

enum class Answer {
    Ok,
    Cancel,
    Yes,
    No,
};

// A box's title when none is given.
inline constexpr std::string_view kProgramTitle = "Rolmena";

// One message box as the program wants it shown. Texts are UTF-8; a CR in the
// text starts a new line.
struct Message {
    std::string text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    std::string title = std::string(kProgramTitle);

    friend bool operator==(const Message&, const Message&) = default;
};

// Modal dialogues with the user. Every call waits for the answer.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Closing an OK/Cancel box by its close box answers Cancel.
    virtual Answer MessageBox(const Message& message) = 0;

    // A one-line entry field, empty at first, with OK and Cancel. OK gives the
    // text exactly as typed (UTF-8); Cancel gives the empty text.
    virtual std::string InputBox(std::string_view prompt, std::string_view title) = 0;

    // Asks where to save a file, offering `suggested`; `filter` names the kind
    // of file ("Arquivos PDF (*.pdf)"). Nothing when the user cancels.
    virtual std::optional<std::filesystem::path> SaveFileName(
        std::string_view title, const std::filesystem::path& suggested,
        std::string_view filter) = 0;

    // Asks for a file to open, starting in `folder`; `filter` names the kinds
    // of file offered. Nothing when the user cancels.
    virtual std::optional<std::filesystem::path> OpenFileName(std::string_view title,
                                                              const std::filesystem::path& folder,
                                                              std::string_view filter) = 0;

    // A list of `items` (UTF-8) under `prompt`, with OK and Cancel, the row
    // `current` chosen at first. OK gives the row chosen; Cancel nothing.
    virtual std::optional<std::size_t> ChooseFromList(std::string_view prompt,
                                                      std::string_view title,
                                                      const std::vector<std::string>& items,
                                                      std::size_t current) = 0;
};

}  // namespace rolmena
