/*
 * Runs the export of a saved listing from the two command-line words, writes any outcome message
 * to stderr and returns the outcome's exit code.
 */
#include "app/export_command.h"

#include <QTimeZone>
#include <cstdio>
#include <filesystem>

#include "ical/listing_export.h"
#include "platform/qt/data_directory.h"
#include "platform/qt/system_clock.h"

namespace rolmena {

int ExportFromCommandLine(const std::vector<std::string>& arguments) {
    // at(0) and at(1) are backed by the option table, which asks for two words.
    const std::string& owner = arguments.at(0);
    const std::filesystem::path file(arguments.at(1));
    const ExportOutcome outcome =
        ExportSavedListing(DefaultDataDirectory(), owner, file, SystemClock().Now(),
                           QTimeZone::systemTimeZoneId().toStdString());
    if (!outcome.message.empty()) {
        std::fprintf(stderr, "%s\n", outcome.message.c_str());
    }
    return outcome.exitCode;
}

}  // namespace rolmena
