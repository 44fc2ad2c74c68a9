#include "platform/qt/data_directory.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define ROLMENA_XDG_DATA_HOME
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace rolmena {

namespace fs = std::filesystem;

#ifdef Q_OS_WIN

fs::path DefaultDataDirectory() {
    return fs::path("C:\\windows\\");
}

#elif defined(ROLMENA_XDG_DATA_HOME)

namespace {

// The user's home folder: $HOME, or the account's home where it is not set.
fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home);
    }
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return fs::path(found->pw_dir);
    }
    return fs::path("/");
}

}  // namespace

// The folder QStandardPaths gives as AppDataLocation, found by the same rules
// from the bytes the system gives: Qt reads the environment as UTF-8, so a
// home whose name is in another encoding would come back as a folder of
// another name.
fs::path DefaultDataDirectory() {
    fs::path folder;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME");
        dataHome != nullptr && fs::path(dataHome).is_absolute()) {
        folder = fs::path(dataHome);
    } else {
        folder = HomeFolder() / ".local" / "share";
    }
    if (const QString organization = QCoreApplication::organizationName();
        !organization.isEmpty()) {
        folder /= organization.toStdString();
    }
    return folder / QCoreApplication::applicationName().toStdString();
}

#else

fs::path DefaultDataDirectory() {
    return fs::path(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdWString());
}

#endif

}  // namespace rolmena
