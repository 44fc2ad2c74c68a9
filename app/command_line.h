#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rolmena {

// An option the program answers on the terminal, ending without opening a
// window. These and the window system's own options are all the command line
// takes; adding one is adding a line to the table in command_line.cpp.
struct TerminalOption {
    std::string_view name;         // "--export-ics"
    std::string_view shortName;    // "-h", or empty
    std::string_view arguments;    // the words that follow it, as --help names them: "NOME ARQUIVO"
    std::string_view description;  // what --help says of it, in Portuguese
    // Runs it with its arguments, as the system gave their bytes (a path in
    // any encoding stays the same file), and gives the exit code.
    int (*run)(const std::vector<std::string>& arguments);
};

std::span<const TerminalOption> TerminalOptions();

// Judges the command line before the window system is reached, so that it is
// answered the same with or without a display. Gives the exit code when the
// program ends here: an option of the table was run (the first one given),
// or the command line is wrong (an unknown option or a stray word: a message
// and 1; an option short of its arguments: its use and 2). Nothing when the
// program is to open its windows.
std::optional<int> AnswerOnTheTerminal(int argc, char* argv[]);

}  // namespace rolmena
