#pragma once

#include <QWidget>
#include <filesystem>

namespace rolmena {

class ScreenFlow;

// The description screen: what the program does and which files it keeps. Its
// OK leads to the start screen; it has no close box.
class Registro : public QWidget {
    Q_OBJECT

  public:
    Registro(ScreenFlow& flow, const std::filesystem::path& dataDirectory);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Command1_Click();

    ScreenFlow& flow_;
};

}  // namespace rolmena
