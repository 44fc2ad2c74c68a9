#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// Starting a TV guide grabber (an XMLTV `tv_grab_*` program) and stopping it
// with everything it started. QtCore only.
//
// A grabber is a script that runs other programs (wget, curl, perl helpers);
// killing the script alone would leave them writing. Each grabber runs in a
// session and process group of its own, so that one signal reaches all of
// them; and nothing is ever run through a shell, the arguments go as a list.
namespace rolmena::grabbers {

// Whether the name is a grabber's: "tv_grab_" and at least one more
// character, with no path in it.
bool IsGrabberName(const QString& name);

// The grabber of that name on the search path given (a PATH: folders parted
// by ':'), as the first folder that has it, executable, gives it; relative
// folders are passed over. Nothing when none has it.
std::optional<QString> FindOnPath(const QString& name, const QString& pathVariable);

// The process's own PATH.
QString ProcessPath();

// Makes `process` start in a new session (its own process group, led by it),
// with no file it writes allowed to grow past `largestFile` bytes when given
// (the kernel stops it there).
void RunInOwnGroup(QProcess& process, std::optional<qint64> largestFile = std::nullopt);

// Sends `signal` to every process of the group led by `leader`; false when
// none is left.
bool SignalGroup(qint64 leader, int signal);
// Whether any process of the group is left, zombies included.
bool GroupAlive(qint64 leader);

}  // namespace rolmena::grabbers
