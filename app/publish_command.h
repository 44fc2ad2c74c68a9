#pragma once

#include <string>
#include <vector>

namespace rolmena {

// `rolmena --publish NAME`: publishes NAME's listing (less what has expired)
// to the calendar chosen for it in the program, once, with no window, and
// gives the exit code: 0 when the calendar holds the listing, or when the
// program is open on this account and publishes itself (said on stderr);
// otherwise 1, with the reason on stderr. `arguments` is the name, as the
// system gave its bytes. Needs a QCoreApplication.
int PublishFromCommandLine(const std::vector<std::string>& arguments);

}  // namespace rolmena
