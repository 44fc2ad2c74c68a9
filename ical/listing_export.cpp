#include "ical/listing_export.h"

#include "core/calendar_export.h"
#include "core/channel_catalogue.h"
#include "core/data_files.h"
#include "core/file_error_text.h"
#include "core/listing_file.h"
#include "core/output_file.h"
#include "core/win1252.h"
#include "ical/ics_writer.h"

namespace rolmena {

namespace {

constexpr int kFailed = 1;

std::string Quoted(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return '"' + std::string(utf8.begin(), utf8.end()) + '"';
}

}  // namespace

void ExportListing(const std::filesystem::path& file, std::string_view owner,
                   const Listing& listing, const SortedTextList& channels, const DateTime& now,
                   const std::string& timeZone) {
    const std::string calendar =
        WriteICalendar(CalendarEvents(owner, listing, channels, now),
                       {.timeZone = timeZone, .stamp = now, .name = CalendarName(owner)});
    WriteOutputFile(file, calendar);
}

ExportOutcome ExportSavedListing(const std::filesystem::path& dataDirectory,
                                 std::string_view ownerUtf8, const std::filesystem::path& file,
                                 const DateTime& now, const std::string& timeZone) {
    const std::string shownName(ownerUtf8);
    const std::optional<std::string> owner = win1252::FromUtf8(ownerUtf8);
    const auto noListing = [&] {
        return ExportOutcome{
            kFailed, "Não há listagem de \"" + shownName + "\" em " + Quoted(dataDirectory) + "."};
    };
    try {
        // A calendar written over the people file, a listing or the lock would
        // take from the program what it keeps; the folder is the program's own.
        if (file != "-" && LiesWithin(FollowLinks(file), dataDirectory)) {
            return {kFailed, "O arquivo " + Quoted(file) + " fica na pasta de dados do Rolmena, " +
                                 Quoted(dataDirectory) +
                                 ", e não é substituído pelo calendário. Escolha um arquivo "
                                 "fora dessa pasta."};
        }
    } catch (const FileError& failure) {
        return {kFailed, FileErrorText(failure)};
    }
    if (!owner || !IsPlainFileName(*owner)) {
        return noListing();
    }
    const std::filesystem::path listingFile = ListingFile(dataDirectory, *owner);
    std::error_code error;
    if (!std::filesystem::is_regular_file(listingFile, error)) {
        return noListing();
    }

    Listing listing;
    ChannelCatalogue channels;
    try {
        // Lines that cannot be read are passed over here as when the listing
        // opens; only the program itself keeps a copy of a damaged file.
        static_cast<void>(LoadListing(listingFile, now, listing));
    } catch (const FileError& failure) {
        return {kFailed, FileErrorText(failure)};
    }
    try {
        static_cast<void>(channels.Load(dataDirectory));
    } catch (const FileError&) {
        // Without the user's catalogue the built-in one names the channels.
    }
    try {
        ExportListing(file, *owner, listing, channels.Items(), now, timeZone);
    } catch (const FileError& failure) {
        return {kFailed, FileErrorText(failure)};
    }
    return {};
}

}  // namespace rolmena
