#pragma once

class QCommandLineParser;

namespace rolmena {

// `rolmena --export-ics NAME FILE`: writes NAME's listing to FILE as an
// iCalendar file, with no window, and gives the exit code: 0 when written;
// otherwise a message on stderr and 1 (no listing, a file that cannot be read
// or written) or 2 (no FILE). Needs a QCoreApplication.
int ExportFromCommandLine(const QCommandLineParser& parser);

}  // namespace rolmena
