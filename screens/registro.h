#pragma once

#include <QWidget>
#include <filesystem>

namespace rolmena {

// The description screen: what the program does and which files it keeps. Its
// OK leads to the start screen; it has no close box.
class Registro : public QWidget {
    Q_OBJECT

  public:
    explicit Registro(const std::filesystem::path& dataDirectory);

  signals:
    // OK: on to the start screen.
    void Proceed();
    // Closed all the same by the window system: no other screen exists yet.
    void Leave();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Command1_Click();
};

}  // namespace rolmena
