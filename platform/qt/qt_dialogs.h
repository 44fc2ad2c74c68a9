#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialogs.h"

namespace rolmena {

// Message boxes, the input box, the list box and the file boxes on Qt. Every box is modal and
// stands centred over the window that raised it: the active window, or, while
// the window system has not yet given the activation back after a box, the
// window that raised the box before. The file box is Qt's own on every
// desktop.
class QtDialogs : public Dialogs {
  public:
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

  private:
    QWidget* Owner();

    QPointer<QWidget> lastOwner_;
};

}  // namespace rolmena
