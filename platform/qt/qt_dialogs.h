#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialogs.h"

namespace rolmena {

// Message boxes, the input box and the file box on Qt. Every box is modal and
// stands over the window that is active when it opens.
class QtDialogs : public Dialogs {
  public:
    Answer MessageBox(const Message& message) override;
    std::string InputBox(std::string_view prompt, std::string_view title) override;
    std::optional<std::filesystem::path> SaveFileName(std::string_view title,
                                                      const std::filesystem::path& suggested,
                                                      std::string_view filter) override;
};

}  // namespace rolmena
