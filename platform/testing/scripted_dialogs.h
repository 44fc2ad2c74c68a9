#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace rolmena {

// Dialogs for tests: answers come from a script and every box shown is
// recorded in order. A box with only an OK button answers OK by itself; a box
// that offers a choice, or an input box, takes the next scripted answer and
// fails loudly when the script has none, so a test never passes on a question
// it did not expect.
class ScriptedDialogs : public Dialogs {
  public:
    struct InputRequest {
        std::string prompt;
        std::string title;
        friend bool operator==(const InputRequest&, const InputRequest&) = default;
    };

    struct ListRequest {
        std::string prompt;
        std::string title;
        std::vector<std::string> items;
        std::size_t current = 0;
    };

    void QueueAnswer(Answer answer) { answers_.push_back(answer); }
    void QueueInput(std::string text) { inputs_.push_back(std::move(text)); }
    // The answer of the next list box: a row, or nothing for Cancel.
    void QueueChoice(std::optional<std::size_t> row) { choices_.push_back(row); }
    // The answer of the next file box (to save or to open); nothing stands
    // for Cancel.
    void QueueFileName(std::optional<std::filesystem::path> file) {
        fileNames_.push_back(std::move(file));
    }

    Answer MessageBox(const Message& message) override;
    std::string InputBox(std::string_view prompt, std::string_view title) override;
    std::optional<std::filesystem::path> SaveFileName(std::string_view title,
                                                      const std::filesystem::path& suggested,
                                                      std::string_view filter) override;
    std::optional<std::filesystem::path> OpenFileName(std::string_view title,
                                                      const std::filesystem::path& folder,
                                                      std::string_view filter) override;
    std::optional<std::size_t> ChooseFromList(std::string_view prompt, std::string_view title,
                                              const std::vector<std::string>& items,
                                              std::size_t current) override;

    const std::vector<Message>& Shown() const { return shown_; }
    const std::vector<InputRequest>& InputRequests() const { return inputRequests_; }
    // Each file box asked for, as "title | suggested | filter".
    const std::vector<std::string>& FileRequests() const { return fileRequests_; }
    const std::vector<ListRequest>& ListRequests() const { return listRequests_; }
    bool ScriptUsedUp() const {
        return answers_.empty() && inputs_.empty() && fileNames_.empty() && choices_.empty();
    }
    void ClearRecord() {
        shown_.clear();
        inputRequests_.clear();
        fileRequests_.clear();
        listRequests_.clear();
    }

  private:
    std::deque<Answer> answers_;
    std::deque<std::string> inputs_;
    std::deque<std::optional<std::filesystem::path>> fileNames_;
    std::vector<std::string> fileRequests_;
    std::vector<Message> shown_;
    std::vector<InputRequest> inputRequests_;
    std::deque<std::optional<std::size_t>> choices_;
    std::vector<ListRequest> listRequests_;
};

}  // namespace rolmena
