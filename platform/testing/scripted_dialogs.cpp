#include "platform/testing/scripted_dialogs.h"

#include <stdexcept>

namespace rolmena {

namespace {

bool Offers(Buttons buttons, Answer answer) {
    switch (buttons) {
        case Buttons::Ok:
            return answer == Answer::Ok;
        case Buttons::OkCancel:
            return answer == Answer::Ok || answer == Answer::Cancel;
        case Buttons::YesNo:
            return answer == Answer::Yes || answer == Answer::No;
    }
    return false;
}

}  // namespace

Answer ScriptedDialogs::MessageBox(const Message& message) {
    shown_.push_back(message);
    if (message.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    if (answers_.empty()) {
        throw std::logic_error("unscripted question: " + message.text);
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (!Offers(message.buttons, answer)) {
        throw std::logic_error("scripted answer is not a button of: " + message.text);
    }
    return answer;
}

std::string ScriptedDialogs::InputBox(std::string_view prompt, std::string_view title) {
    inputRequests_.push_back({std::string(prompt), std::string(title)});
    if (inputs_.empty()) {
        throw std::logic_error("unscripted input box: " + std::string(prompt));
    }
    std::string text = std::move(inputs_.front());
    inputs_.pop_front();
    return text;
}

std::optional<std::filesystem::path> ScriptedDialogs::SaveFileName(
    std::string_view title, const std::filesystem::path& suggested, std::string_view filter) {
    fileRequests_.push_back(std::string(title) + " | " + suggested.string() + " | " +
                            std::string(filter));
    if (fileNames_.empty()) {
        throw std::logic_error("unscripted file box: " + std::string(title));
    }
    std::optional<std::filesystem::path> file = std::move(fileNames_.front());
    fileNames_.pop_front();
    return file;
}

std::optional<std::filesystem::path> ScriptedDialogs::OpenFileName(
    std::string_view title, const std::filesystem::path& folder, std::string_view filter) {
    return SaveFileName(title, folder, filter);
}

std::optional<std::size_t> ScriptedDialogs::ChooseFromList(std::string_view prompt,
                                                           std::string_view title,
                                                           const std::vector<std::string>& items,
                                                           std::size_t current) {
    listRequests_.push_back({std::string(prompt), std::string(title), items, current});
    if (choices_.empty()) {
        throw std::logic_error("unscripted list box: " + std::string(prompt));
    }
    const std::optional<std::size_t> row = choices_.front();
    choices_.pop_front();
    if (row && *row >= items.size()) {
        throw std::logic_error("scripted row is not in the list of: " + std::string(prompt));
    }
    return row;
}

}  // namespace rolmena
