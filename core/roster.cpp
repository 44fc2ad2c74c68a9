#include "core/roster.h"

#include <algorithm>
#include <iterator>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/win1252.h"

namespace rolmena {

namespace {

Message TooLong() {
    return {"Excesso de caracteres!\rRepetir.", Buttons::Ok, Icon::Exclamation, "Erro de entrada"};
}

Message HasSpace() {
    return {"Não pode conter espaços no nome!\rRepetir.", Buttons::Ok, Icon::None,
            std::string(kProgramTitle)};
}

Message AlreadyListed() {
    return {"Já existe um nome igual na lista!\rEscolha outro.", Buttons::Ok, Icon::Exclamation,
            "Repetição de nome"};
}

Message BadCharacters() {
    return {"Caracteres não permitidos no nome!\rRepetir.", Buttons::Ok, Icon::Exclamation,
            "Erro de entrada"};
}

}  // namespace

std::vector<Message> NameRefusals(std::string_view answer, const SortedTextList& names) {
    std::vector<Message> refusals;
    if (win1252::CharacterCount(answer) > kMaximumNameLength) {
        refusals.push_back(TooLong());
    }
    const auto spaces = std::count(answer.begin(), answer.end(), ' ');
    refusals.insert(refusals.end(), static_cast<std::size_t>(spaces), HasSpace());

    // The name becomes a file name, so it must be one the data directory can hold.
    const std::optional<std::string> name = win1252::FromUtf8(answer);
    if (name) {
        for (const std::string& listed : names) {
            if (listed == *name) {
                refusals.push_back(AlreadyListed());
            }
        }
    }
    if (!name || !IsPlainFileName(*name)) {
        refusals.push_back(BadCharacters());
    }
    return refusals;
}

bool Roster::Load(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path file = PeopleFile(dataDirectory);
    if (!FileExists(file)) {
        return true;
    }
    CountedListContents contents = ReadCountedListContents(file);
    std::vector<std::string> names = names_.Items();
    names.insert(names.end(), std::make_move_iterator(contents.items.begin()),
                 std::make_move_iterator(contents.items.end()));
    names_ = SortedTextList(std::move(names));
    return contents.clean;
}

void Roster::Save(const std::filesystem::path& dataDirectory) const {
    WriteCountedList(PeopleFile(dataDirectory), names_.Items());
}

std::optional<std::string> Roster::AddName(Dialogs& dialogs) {
    const std::string answer = dialogs.InputBox(kNamePrompt, kNameTitle);
    if (answer.empty()) {
        return std::nullopt;
    }
    const std::vector<Message> refusals = NameRefusals(answer, names_);
    for (const Message& refusal : refusals) {
        dialogs.MessageBox(refusal);
    }
    if (!refusals.empty()) {
        return std::nullopt;
    }
    // Every character fits the code page: the file-name test refused any other.
    std::string name = *win1252::FromUtf8(answer);
    names_.Insert(name);
    return name;
}

}  // namespace rolmena
