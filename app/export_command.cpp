#include "app/export_command.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTimeZone>
#include <cstdio>

#include "ical/listing_export.h"
#include "platform/qt/data_directory.h"
#include "platform/qt/system_clock.h"
#include "screens/file_messages.h"

namespace rolmena {

namespace {

constexpr int kUsageError = 2;

}  // namespace

int ExportFromCommandLine(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        std::fprintf(stderr, "Uso: rolmena --export-ics NOME ARQUIVO\n");
        return kUsageError;
    }
    const ExportOutcome outcome = ExportSavedListing(
        DefaultDataDirectory(), parser.value(QStringLiteral("export-ics")).toStdString(),
        std::filesystem::path(QFile::encodeName(files.front()).toStdString()), SystemClock().Now(),
        QTimeZone::systemTimeZoneId().toStdString());
    const std::string message = outcome.failure ? FileErrorText(*outcome.failure) : outcome.message;
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    return outcome.exitCode;
}

}  // namespace rolmena
