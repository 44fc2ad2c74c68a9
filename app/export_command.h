#pragma once

#include <string>
#include <vector>

namespace rolmena {

// `rolmena --export-ics NOME ARQUIVO`: writes NOME's listing to ARQUIVO as an
// iCalendar file, with no window, and gives the exit code: 0 when written;
// otherwise a message on stderr and 1 (no listing, a file that cannot be read
// or written, a file of the program's own data directory). `arguments` are
// the name (UTF-8) and the file's path as the system gave their bytes; "-"
// is standard output.
int ExportFromCommandLine(const std::vector<std::string>& arguments);

}  // namespace rolmena
