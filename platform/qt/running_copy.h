#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

// A second start of the program, kept out by the lock, asks the copy that
// holds it to bring its windows to the front, as a desktop user expects of a
// program started again. They speak over a local socket in the user's runtime
// folder ($XDG_RUNTIME_DIR, which only the user can enter), named after the
// data directory, so that each data directory has its own; a peer of another
// account is not answered.
namespace rolmena {

// The socket's path for a data directory; empty where the user has no
// private runtime folder.
QString RunningCopySocket(const std::filesystem::path& dataDirectory);

// Answers later starts for as long as it lives; made by the copy that holds
// the lock, once it holds it.
class ShowRequests : public QObject {
    Q_OBJECT

  public:
    // `bringToFront` brings the windows to the front and says whether there
    // was a window to bring.
    ShowRequests(const std::filesystem::path& dataDirectory, std::function<bool()> bringToFront,
                 QObject* parent = nullptr);
    ~ShowRequests() override;
    ShowRequests(const ShowRequests&) = delete;
    ShowRequests& operator=(const ShowRequests&) = delete;

    // False where there is no runtime folder, or the socket cannot be made.
    bool Listening() const { return listener_ >= 0; }

  private:
    // A later start that has connected, until it has its answer.
    class Asker;
    void Accept();

    // The socket listened on, by the system's own calls: a program that
    // spoke to later starts through Qt's local sockets would load and touch
    // Qt Network's code at every start, for a request that seldom comes.
    int listener_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> incoming_;
    std::function<bool()> bringToFront_;
};

// Asks the copy that holds the lock of `dataDirectory` to bring its windows
// to the front, handing on the desktop's permission to take the focus when
// the launcher gave one. True when it did; false when there is no such copy
// to ask or it did not answer in time.
bool AskRunningCopyToShowItself(const std::filesystem::path& dataDirectory);

// Brings every visible window of the program to the front, `screen` above the
// others and an open box above it, restores the minimised ones and gives the
// focus to the box or the screen. False when no window is visible.
bool BringToFront(QWidget* screen);

}  // namespace rolmena
