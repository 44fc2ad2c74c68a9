/*
 * Decides from argv alone whether the program answers on the terminal or goes on to open its
 * windows. AnswerOnTheTerminal walks the words once: a word naming a row of kOptions collects that
 * row's argument words, a window-system option is stepped over along with its value, and any other
 * word ends the run with an error. Only the first option found is run, under a QCoreApplication
 * made after the scan. The same table drives the aligned, wrapped --help text.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "app/check_guide_command.h"
#include "app/export_command.h"
#include "app/publish_command.h"
#include "build_info.h"

namespace rolmena {

namespace {

// 1 for an unknown option or stray word, 2 for an option missing its arguments.
constexpr int kWrongCommandLine = 1;
constexpr int kMissingArguments = 2;

// Declared ahead because kOptions points at them before their definitions.
int PrintHelp(const std::vector<std::string>& arguments);
int PrintVersion(const std::vector<std::string>& arguments);

// The program's own options, in the order --help lists them.
constexpr TerminalOption kOptions[] = {
    {"--help", "-h", "", "mostra esta ajuda", &PrintHelp},
    {"--version", "-v", "", "mostra a versão do programa", &PrintVersion},
    {"--export-ics", "", "NOME ARQUIVO",
     "grava a listagem de NOME, sem o que já passou, em ARQUIVO, no formato iCalendar (.ics) dos "
     "programas de calendário; \"-\" como ARQUIVO é a saída padrão. Termina com 0 quando gravou, "
     "com 1 quando não há essa listagem ou o arquivo não pode ser gravado.",
     &ExportFromCommandLine},
    {"--publish", "", "NOME",
     "publica a listagem de NOME, sem o que já passou, no calendário do servidor escolhido para "
     "ela no programa (\"Publicar num servidor de calendário...\"). Termina com 0 quando o "
     "calendário tem a listagem, ou quando o programa está aberto nesta conta e publica ele "
     "mesmo; com 1 e o motivo quando não.",
     &PublishFromCommandLine},
    {"--check-guide", "", "ARQUIVO",
     "lê o guia de TV ARQUIVO (XMLTV, .xml ou .xml.gz) e mostra o que entendeu dele: os canais, "
     "cada um com o canal da sua lista a que corresponde, o número de programas, o primeiro e o "
     "último início e o que ficou de fora e por quê. Termina com 0 quando o leu sem problemas, "
     "com 3 quando o leu com problemas, com 1 quando não o pôde ler.",
     &CheckGuideFromCommandLine},
};

// The window system's options, which Qt takes out of the command line itself
// once it starts: whether each takes a value, the following word, and whether
// Qt reads it after "=" as well.
struct WindowSystemOption {
    // Without its leading dash, as IsWindowSystemOption compares it after stripping the dashes.
    std::string_view name;
    bool takesValue;
    // When false, a word such as "-platform=xcb" is not recognised and is refused as an unknown
    // option.
    bool valueAfterEquals = false;
};
constexpr WindowSystemOption kWindowSystemOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowtitle", true},
    {"qwindowicon", true},
    {"session", true},
    {"style", true, true},
    {"stylesheet", true, true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"nograb", false},
    {"dograb", false},
    // X11's
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
};

// Help text is wrapped to 79 columns.
constexpr std::size_t kLineWidth = 79;

// Characters, not bytes, of UTF-8 text.
std::size_t Width(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "ção" is 5 bytes and 3
    // characters.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Counts runs of non-space characters: "NOME ARQUIVO" gives 2, an empty text 0. This is how many
// words an option takes.
std::size_t WordCount(std::string_view words) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : words) {
        count += (c != ' ' && !inWord) ? 1 : 0;
        inWord = c != ' ';
    }
    return count;
}

// "-h, --help" or "    --export-ics NOME ARQUIVO".
std::string Synopsis(const TerminalOption& option) {
    // Four spaces stand in for a missing "-h, " so that long names line up under short ones.
    std::string text = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
    text += option.name;
    if (!option.arguments.empty()) {
        text += ' ';
        text += option.arguments;
    }
    return text;
}

// `text` broken into lines at spaces, each line after the first starting at
// column `indent`.
std::string Wrapped(std::string_view text, std::size_t indent) {
    std::string out;
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        // find gives npos on the last word; min turns that into the text's end.
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        // Drops the word and the space after it; min keeps the last word from overrunning the
        // view. Two spaces in a row yield an empty word.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The first word never breaks, so a word wider than the line stays on the first line. At
        // column 75, a 5-character word needs 75+1+5=81 > 79, so it starts a new line at the
        // indent.
        if (!first && column + 1 + Width(word) > kLineWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += Width(word);
        first = false;
    }
    return out;
}

int PrintHelp(const std::vector<std::string>&) {
    std::string help = "Uso: rolmena [OPÇÃO]\n\n";
    help += Wrapped(
        "Programação de TV e compromissos de cada pessoa da casa. Sem opções, abre a janela do "
        "programa; cada opção abaixo responde no terminal e termina sem abrir janela.",
        0);
    help += "\n\nOpções:\n";
    std::size_t column = 0;
    for (const TerminalOption& option : kOptions) {
        // The widest synopsis is "    --export-ics NOME ARQUIVO", 29 characters, which makes the
        // description column 33.
        column = std::max(column, Width(Synopsis(option)));
    }
    column += 2 + 2;  // the indent, and the space before the descriptions
    for (const TerminalOption& option : kOptions) {
        const std::string synopsis = Synopsis(option);
        help.append(2, ' ');
        help += synopsis;
        // Pads so that indent, synopsis and spaces reach the column: "-h, --help" gets 33-2-10=21
        // spaces.
        help.append(column - 2 - Width(synopsis), ' ');
        help += Wrapped(option.description, column);
        help += '\n';
    }
    help += '\n';
    help += Wrapped(
        "A janela aceita também as opções do Qt, como -platform NOME, -style NOME e -display "
        "TELA.",
        0);
    help += '\n';
    std::fputs(help.c_str(), stdout);
    return 0;
}

int PrintVersion(const std::vector<std::string>&) {
    std::printf("Rolmena %s\n", build_info::kVersion);
    return 0;
}

const TerminalOption* FindOption(std::string_view word) {
    for (const TerminalOption& option : kOptions) {
        // The short name is compared only when present, so an empty argument never matches an
        // option without one.
        if (word == option.name || (!option.shortName.empty() && word == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

// Whether a word is one of the window system's options, and whether the
// word after it is its value; Qt takes "--style" for "-style" as well.
bool IsWindowSystemOption(std::string_view word, bool& valueFollows) {
    // "--style" is reduced to "-style" here, and the single dash is removed next.
    if (word.starts_with("--")) {
        word.remove_prefix(1);
    }
    if (!word.starts_with('-')) {
        return false;
    }
    word.remove_prefix(1);
    const std::size_t equals = word.find('=');
    for (const WindowSystemOption& option : kWindowSystemOptions) {
        // With no "=", substr(0, npos) is the whole word.
        if (option.name == word.substr(0, equals)) {
            // "-platform" takes the next word as its value; "-style=Fusion" is accepted with
            // nothing following; "-platform=xcb" returns false.
            valueFollows = option.takesValue && equals == std::string_view::npos;
            return equals == std::string_view::npos || option.valueAfterEquals;
        }
    }
    return false;
}

int Refuse(const char* what, std::string_view word) {
    // %.*s because a string_view need not end in a null byte.
    std::fprintf(stderr, "rolmena: %s: \"%.*s\"\nAs opções são mostradas por: rolmena --help\n",
                 what, static_cast<int>(word.size()), word.data());
    return kWrongCommandLine;
}

}  // namespace

std::span<const TerminalOption> TerminalOptions() {
    return kOptions;
}

std::optional<int> AnswerOnTheTerminal(int argc, char* argv[]) {
    const TerminalOption* chosen = nullptr;
    std::vector<std::string> chosenArguments;
    for (int at = 1; at < argc; ++at) {
        std::string_view word = argv[at];
        std::optional<std::string_view> attached;
        const TerminalOption* option = FindOption(word);
        // Only double-dash words try the "=" form: "--export-ics=Ana out.ics" takes "Ana" from
        // after "=" and "out.ics" from the next word.
        if (option == nullptr && word.starts_with("--")) {
            // "--export-ics=NOME ARQUIVO"
            const std::size_t equals = word.find('=');
            option = FindOption(word.substr(0, equals));
            // An "=" on an option that takes no words, like "--help=x", leaves the word unknown.
            if (option != nullptr &&
                (equals == std::string_view::npos || option->arguments.empty())) {
                option = nullptr;
            } else if (option != nullptr) {
                attached = word.substr(equals + 1);
            }
        }
        if (option != nullptr) {
            std::vector<std::string> arguments;
            if (attached) {
                arguments.emplace_back(*attached);
            }
            const std::size_t needed = WordCount(option->arguments);
            // Following words are taken whatever they are, even ones starting with "-": "--publish
            // --help" publishes a listing named "--help".
            while (arguments.size() < needed && at + 1 < argc) {
                arguments.emplace_back(argv[++at]);
            }
            if (arguments.size() < needed) {
                std::fprintf(stderr, "Uso: rolmena %.*s %.*s\n",
                             static_cast<int>(option->name.size()), option->name.data(),
                             static_cast<int>(option->arguments.size()), option->arguments.data());
                return kMissingArguments;
            }
            // Later options still consume and check their arguments but do not run: "--version
            // --check-guide" with no file gives 2 before anything runs.
            if (chosen == nullptr) {
                chosen = option;
                chosenArguments = std::move(arguments);
            }
            continue;
        }
        bool valueFollows = false;
        if (IsWindowSystemOption(word, valueFollows)) {
            // A value-taking option that ends the command line consumes nothing more.
            at += (valueFollows && at + 1 < argc) ? 1 : 0;
            continue;
        }
        // A lone "-" and words without a dash are stray arguments; "-x" is an unknown option.
        return Refuse(word.starts_with('-') && word.size() > 1 ? "opção desconhecida"
                                                               : "argumento inesperado",
                      word);
    }
    // No option given: the caller goes on to open the windows.
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // Qt's core, for what the options use of it (time zones, the system's
    // locale); no window system is reached.
    const QCoreApplication terminalOnly(argc, argv);
    return chosen->run(chosenArguments);
}

}  // namespace rolmena
