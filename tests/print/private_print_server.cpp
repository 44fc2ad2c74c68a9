/*
 * Builds and runs a private cupsd for the print tests. Start lays out a directory tree in the
 * object's temporary directory, links the installed CUPS helper folders, and installs the capture
 * backend. It then makes the named pipe and writes the three configuration files. Finally it
 * launches cupsd and reads its merged output until it reports listening on the socket. A false
 * return leaves the reason in problem_, and the destructor stops the scheduler, gently first and
 * then by force.
 */
#include "print/private_print_server.h"

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <fstream>

namespace rolmena::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsLibraries = "/usr/lib/cups";

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

}  // namespace

PrivatePrintServer::PrivatePrintServer() {
    // Merging standard error into standard output lets Start read the scheduler's log, sent to
    // stderr by cups-files.conf, through readAll.
    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
}

PrivatePrintServer::~PrivatePrintServer() {
    if (scheduler_.state() != QProcess::NotRunning) {
        // terminate asks the process to stop and is given 30 seconds; kill follows only when that
        // wait runs out.
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(30000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(10000);
        }
    }
}

// Stores the reason for Problem() and returns false, so each failing step in Start can end with
// return Fail(...).
bool PrivatePrintServer::Fail(const std::string& why) {
    problem_ = why;
    return false;
}

bool PrivatePrintServer::Start() {
    if (!fs::exists(kCupsd)) {
        return Fail(std::string(kCupsd) + " is not installed (Debian package cups-daemon)");
    }
    const fs::path root = dir_.Path();
    // Run as root, the scheduler hands jobs to the backend as the user lp:
    // it must reach the backend and the pipe.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // The spool, cache, state and log folders named in cups-files.conf must exist before cupsd
    // starts; bin/backend holds the test's backend.
    for (const char* folder : {"spool/tmp", "cache", "state", "log", "bin/backend"}) {
        fs::create_directories(root / folder);
    }
    // The machine's filters and helpers, and a backend of the test's own.
    for (const char* folder : {"filter", "daemon", "cgi-bin", "notifier"}) {
        // ServerBin is root/bin, so the helper folders are linked from the installed library
        // directory while backend stays a real folder with only the capture backend in it.
        fs::create_directory_symlink(fs::path(kCupsLibraries) / folder, root / "bin" / folder);
    }
    // The file name becomes the capture: scheme used by DeviceURI in printers.conf. It gets read
    // and execute bits for everyone so the lp user can run it.
    fs::copy_file(ROLMENA_CAPTURE_BACKEND, root / "bin/backend/capture");
    fs::permissions(root / "bin/backend/capture",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    // chmod follows mkfifo because the process umask may strip bits from 0666; the backend,
    // running as another user, must be able to open the pipe for writing.
    if (::mkfifo(Pipe().c_str(), 0666) != 0 || ::chmod(Pipe().c_str(), 0666) != 0) {
        return Fail("cannot make the named pipe " + Pipe().string());
    }

    const std::string at = root.string();
    // Every path points inside the temporary directory, so nothing of the machine's CUPS state is
    // read or written.
    WriteFile(root / "cups-files.conf",
              "ServerRoot " + at + "\nServerBin " + at + "/bin\nRequestRoot " + at +
                  "/spool\nTempDir " + at + "/spool/tmp\nCacheDir " + at + "/cache\nStateDir " +
                  at + "/state\nAccessLog " + at + "/log/access_log\nPageLog " + at +
                  "/log/page_log\nErrorLog stderr\n");
    // Reached only through its own socket; anyone who can reach it may print.
    WriteFile(root / "cupsd.conf",
              "Listen " + Socket().string() +
                  "\nLogLevel info\nBrowsing No\nWebInterface No\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n"
                  "</Limit>\n</Policy>\n");
    // A queue with no driver passes the document on as the program made it.
    WriteFile(root / "printers.conf", std::string("<DefaultPrinter ") + kQueue +
                                          ">\nDeviceURI capture:" + Pipe().string() +
                                          "\nState Idle\nAccepting Yes\nShared No\n"
                                          "</DefaultPrinter>\n");

    // -f keeps cupsd in the foreground as QProcess's own child, so the destructor can stop it; -c
    // and -s name the two configuration files.
    scheduler_.start(QString::fromLatin1(kCupsd),
                     {"-f", "-c", QString::fromStdString((root / "cupsd.conf").string()), "-s",
                      QString::fromStdString((root / "cups-files.conf").string())});
    if (!scheduler_.waitForStarted(30000)) {
        return Fail("cupsd did not start: " + scheduler_.errorString().toStdString());
    }
    // It logs to its standard error; once it says it listens, it takes jobs.
    const QString listening =
        QStringLiteral("Listening to ") + QString::fromStdString(Socket().string());
    // One deadline covers all the reads, so a slow scheduler fails after 60 seconds in total
    // rather than per read.
    QDeadlineTimer deadline(60000);
    // The log accumulates because the listening line may arrive split across several reads.
    while (!log_.contains(listening)) {
        // On an exit or a timeout the remaining output is appended first, so the failure message
        // carries the whole log.
        if (scheduler_.state() == QProcess::NotRunning ||
            !scheduler_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            log_ += QString::fromLocal8Bit(scheduler_.readAll());
            return Fail("cupsd did not come up:\n" + log_.toStdString());
        }
        log_ += QString::fromLocal8Bit(scheduler_.readAll());
    }
    return true;
}

}  // namespace rolmena::testing
