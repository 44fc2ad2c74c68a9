#include "platform/qt/running_copy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace rolmena {

namespace {

// One line each way: "show", with the launcher's activation token when there
// is one, and "shown" or "nothing to show".
constexpr std::string_view kShow = "show";
constexpr std::string_view kShown = "shown\n";
constexpr std::string_view kNothingShown = "nothing to show\n";
constexpr qint64 kLongestRequest = 1024;
// How long a second start waits for the running copy before it tells the user
// in a box instead; the running copy answers at once unless it is stuck.
constexpr int kAnswerMilliseconds = 5000;

// The desktop's permission for a started program to take the focus, set by
// the launcher (Wayland's xdg-activation).
constexpr const char* kActivationToken = "XDG_ACTIVATION_TOKEN";

// Whether a token can be passed on as it is: printable, no spaces, short.
bool IsPlainToken(const QByteArray& token) {
    constexpr qsizetype kLongestToken = 512;
    if (token.size() > kLongestToken) {
        return false;
    }
    for (const char c : token) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

// The runtime folder when it is the user's own and closed to others, as the
// desktop makes it at log-in; empty otherwise, and no socket is made then.
QString PrivateRuntimeFolder() {
#ifdef Q_OS_UNIX
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (folder == nullptr || *folder != '/' || ::stat(folder, &status) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
        return {};
    }
    return QFile::decodeName(folder);
#else
    return {};
#endif
}

}  // namespace

QString RunningCopySocket(const std::filesystem::path& dataDirectory) {
    const QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty()) {
        return {};
    }
    const std::string name = dataDirectory.string();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(name.data(), static_cast<qsizetype>(name.size())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/rolmena-") + QString::fromLatin1(digest);
}

#ifdef Q_OS_LINUX

namespace {

// Whether the peer of a connected local socket runs under this account.
bool PeerIsThisUser(int descriptor) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

}  // namespace

// One later start: its request is read as it comes, answered once its line
// is whole, and the connection closed.
class ShowRequests::Asker : public QObject {
  public:
    Asker(int descriptor, ShowRequests& requests)
        : QObject(&requests),
          descriptor_(descriptor),
          requests_(requests),
          readable_(descriptor, QSocketNotifier::Read) {
        connect(&readable_, &QSocketNotifier::activated, this, &Asker::Read);
    }
    ~Asker() override { ::close(descriptor_); }
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

  private:
    void Read() {
        char buffer[256];
        for (;;) {
            const ssize_t got = ::recv(descriptor_, buffer, sizeof buffer, 0);
            if (got > 0) {
                received_.append(buffer, got);
                if (received_.size() > kLongestRequest) {
                    break;
                }
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                Close();  // gone, or failed
                return;
            }
        }
        const qsizetype end = received_.indexOf('\n');
        if (end < 0 || end > kLongestRequest) {
            if (received_.size() > kLongestRequest) {
                Close();
            }
            return;
        }
        const QList<QByteArray> words = received_.left(end).trimmed().split(' ');
        if (words.front() != QByteArray::fromRawData(kShow.data(), kShow.size())) {
            Close();
            return;
        }
        if (words.size() > 1 && IsPlainToken(words[1])) {
            qputenv(kActivationToken, words[1]);
        }
        const std::string_view answer = requests_.bringToFront_() ? kShown : kNothingShown;
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t wrote =
                ::send(descriptor_, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                break;
            }
            sent += std::size_t(wrote);
        }
        Close();
    }

    void Close() {
        readable_.setEnabled(false);
        deleteLater();
    }

    const int descriptor_;
    ShowRequests& requests_;
    QSocketNotifier readable_;
    QByteArray received_;
};

ShowRequests::ShowRequests(const std::filesystem::path& dataDirectory,
                           std::function<bool()> bringToFront, QObject* parent)
    : QObject(parent), bringToFront_(std::move(bringToFront)) {
    const QString socket = RunningCopySocket(dataDirectory);
    const QByteArray name = QFile::encodeName(socket);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.isEmpty() || std::size_t(name.size()) >= sizeof address.sun_path) {
        return;
    }
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        return;
    }
    // Only the holder of the lock listens here: a socket left behind is that
    // of a copy that crashed.
    ::unlink(name.constData());
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(listener);
        return;
    }
    if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener, SOMAXCONN) != 0) {
        ::close(listener);
        ::unlink(name.constData());
        return;
    }
    listener_ = listener;
    path_ = socket;
    incoming_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    connect(incoming_.get(), &QSocketNotifier::activated, this, &ShowRequests::Accept);
}

ShowRequests::~ShowRequests() {
    if (listener_ >= 0) {
        incoming_.reset();
        ::close(listener_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

void ShowRequests::Accept() {
    for (;;) {
        const int asker = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (asker < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // none waiting
        }
        if (!PeerIsThisUser(asker)) {
            ::close(asker);
            continue;
        }
        new Asker(asker, *this);
    }
}

#else

// Elsewhere later starts are not listened for: they say that the program is
// open.
ShowRequests::ShowRequests(const std::filesystem::path& /*dataDirectory*/,
                           std::function<bool()> bringToFront, QObject* parent)
    : QObject(parent), bringToFront_(std::move(bringToFront)) {}

ShowRequests::~ShowRequests() = default;

void ShowRequests::Accept() {}

#endif

bool AskRunningCopyToShowItself(const std::filesystem::path& dataDirectory) {
    const QString name = RunningCopySocket(dataDirectory);
    if (name.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMilliseconds)) {
        return false;
    }
    QByteArray request = QByteArray::fromRawData(kShow.data(), kShow.size());
    if (const QByteArray token = qgetenv(kActivationToken);
        !token.isEmpty() && IsPlainToken(token)) {
        request += ' ' + token;
    }
    request += '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(kAnswerMilliseconds)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMilliseconds)) {
            return false;
        }
    }
    return socket.readLine(kLongestRequest) ==
           QByteArray::fromRawData(kShown.data(), kShown.size());
}

bool BringToFront(QWidget* screen) {
    QWidget* box = QApplication::activeModalWidget();
    QWidgetList windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)) {
            windows.append(window);
        }
    }
    if (windows.isEmpty()) {
        return false;
    }
    if (screen == nullptr || !screen->isVisible()) {
        screen = windows.front();
    }
    for (QWidget* window : windows) {
        if (window->isMinimized()) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        }
        if (window != screen && window != box) {
            window->raise();
        }
    }
    screen->raise();
    if (box != nullptr) {
        box->raise();
    }
    QWidget* front = box != nullptr ? box : screen;
    front->activateWindow();
    return true;
}

}  // namespace rolmena
