#include "platform/qt/running_copy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>
#include <QWidget>
#include <cstdlib>
#include <string_view>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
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

// Whether the peer of a local socket runs under this account.
bool PeerIsThisUser(QLocalSocket& socket) {
#ifdef Q_OS_LINUX
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                        &size) == 0 &&
           peer.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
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

ShowRequests::ShowRequests(const std::filesystem::path& dataDirectory,
                           std::function<bool()> bringToFront, QObject* parent)
    : QObject(parent), bringToFront_(std::move(bringToFront)) {
    const QString socket = RunningCopySocket(dataDirectory);
    if (socket.isEmpty()) {
        return;
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the lock listens here: a socket left behind is that
    // of a copy that crashed.
    QLocalServer::removeServer(socket);
    if (!server_.listen(socket)) {
        return;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!PeerIsThisUser(*socket)) {
                socket->abort();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(socket); });
            Answer(socket);
        }
    });
}

void ShowRequests::Answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestRequest) {
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(kLongestRequest).trimmed();
    const QList<QByteArray> words = line.split(' ');
    if (words.isEmpty() || words.front() != QByteArray::fromRawData(kShow.data(), kShow.size())) {
        socket->abort();
        return;
    }
    if (words.size() > 1 && IsPlainToken(words[1])) {
        qputenv(kActivationToken, words[1]);
    }
    const bool shown = bringToFront_();
    const std::string_view answer = shown ? kShown : kNothingShown;
    socket->write(answer.data(), static_cast<qint64>(answer.size()));
    socket->disconnectFromServer();
}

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
