/*
 * Low-level helpers for grabber processes. They check a grabber's name, look it up on a PATH, and
 * make a QProcess start as leader of a new session with an optional file-size limit. Signals are
 * sent to a whole process group by passing the negated leader id to kill().
 */
#include "guide_feed/grabber_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace rolmena::grabbers {

bool IsGrabberName(const QString& name) {
    // "tv_grab_" is 8 characters, so the size test requires at least one more after it.
    return name.startsWith(QStringLiteral("tv_grab_")) && name.size() > 8 &&
           !name.contains(QLatin1Char('/'));
}

std::optional<QString> FindOnPath(const QString& name, const QString& pathVariable) {
    if (!IsGrabberName(name)) {
        return std::nullopt;
    }
    // The first absolute folder holding an executable regular file of that name wins; later
    // folders are not looked at.
    for (const QString& folder : pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(folder)) {
            continue;
        }
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile() && file.isExecutable()) {
            return file.absoluteFilePath();
        }
    }
    return std::nullopt;
}

QString ProcessPath() {
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
}

void RunInOwnGroup(QProcess& process, std::optional<qint64> largestFile) {
    process.setChildProcessModifier([largestFile] {
        // Only async-signal-safe calls between fork and exec.
        ::setsid();
        if (largestFile) {
            const rlimit limit{static_cast<rlim_t>(*largestFile),
                               static_cast<rlim_t>(*largestFile)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Stopped at the limit, it leaves no core file either.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        }
    });
}

bool SignalGroup(qint64 leader, int signal) {
    // 0 and 1 are refused: kill(0) would signal the caller's own group and kill(-1) every process
    // it may signal.
    if (leader <= 1) {
        return false;
    }
    return ::kill(-static_cast<pid_t>(leader), signal) == 0;
}

bool GroupAlive(qint64 leader) {
    if (leader <= 1) {
        return false;
    }
    // EPERM still means the group exists, only that it may not be signalled.
    return ::kill(-static_cast<pid_t>(leader), 0) == 0 || errno == EPERM;
}

}  // namespace rolmena::grabbers
