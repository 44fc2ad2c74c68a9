#pragma once

#include <string>
#include <vector>

namespace rolmena {

// `rolmena --check-guide ARQUIVO`: reads the TV guide ARQUIVO (XMLTV, .xml
// or .xml.gz) with no window and prints its channels, each with the entry of
// the user's channel catalogue it matches, the number of programmes, the
// first and last start in local time and what was left out and why. Exit
// code: 0 when the file read cleanly, 3 when it read with problems (named
// on stderr with the file and the line) or holds programmes that overlap on
// their channel (the first named on stderr), 1 when it could not be read.
// `arguments` is the file's path as the system gave its bytes. Needs a
// QCoreApplication.
int CheckGuideFromCommandLine(const std::vector<std::string>& arguments);

}  // namespace rolmena
