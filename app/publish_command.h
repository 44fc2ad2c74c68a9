#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "net/http.h"

namespace rolmena {

namespace caldav {
class PasswordStore;
}

// What `--publish` runs under: each request the HTTP layer's own limits, and
// the whole publication two minutes, after which it gives up and says why.
struct PublishLimits {
    int wholeRunMs = 120000;
    net::Limits request;
};

// One publication of a member's listing without a window: the exit code and
// what to say on stderr (empty when nothing is to be said).
struct PublishRun {
    int exitCode = 0;
    QString message;
};

// Publishes the listing of `name` (as the user typed it) in `dataDirectory`
// to the calendar chosen for it in the program's settings, the password from
// `passwords`. Needs a QCoreApplication; runs its event loop until done.
PublishRun PublishListing(const QString& name, const std::filesystem::path& dataDirectory,
                          caldav::PasswordStore& passwords, const PublishLimits& limits = {});

// `rolmena --publish NAME`: publishes NAME's listing (less what has expired)
// to the calendar chosen for it in the program, once, with no window, and
// gives the exit code: 0 when the calendar holds the listing, or when the
// program is open on this account and publishes itself (said on stderr);
// otherwise 1, with the reason on stderr. `arguments` is the name, as the
// system gave its bytes. Needs a QCoreApplication.
int PublishFromCommandLine(const std::vector<std::string>& arguments);

}  // namespace rolmena
