/*
 * Reads one TV guide file and reports on standard output what was understood of it: each channel
 * with its match in the user's catalogue, the programme count, the earliest and latest start, the
 * skipped entries and any interrupted read. The report's problem lines, and one line for the first
 * programme that starts before the previous one on its channel ends, go to standard error after
 * stdout is flushed. The exit code comes from the read status and whether any overlap was found.
 */
#include "app/check_guide_command.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "core/channel_catalogue.h"
#include "core/channels.h"
#include "core/sorted_text_list.h"
#include "core/win1252.h"
#include "guide/channel_match.h"
#include "guide/guide_reader.h"
#include "guide/overlaps.h"
#include "platform/qt/data_directory.h"

namespace rolmena {

namespace {

// Exit codes for this command; 2 is what the command line itself returns when an option is short
// of its arguments.
constexpr int kReadCleanly = 0;
constexpr int kCouldNotRead = 1;
constexpr int kReadWithProblems = 3;

// Whole seconds since the epoch, shown in the system's local time as the 16-character "dd/MM/yyyy
// HH:mm", whose time part starts at offset 11.
std::string LocalTime(guide::Instant instant) {
    return QDateTime::fromSecsSinceEpoch(instant.time_since_epoch().count())
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm"))
        .toStdString();
}

// The catalogue the agenda would show: the channel file, or the built-in list.
SortedTextList UsersCatalogue() {
    ChannelCatalogue catalogue;
    try {
        // Load's result is discarded: found file or not, Items() gives whatever the catalogue
        // holds afterwards.
        static_cast<void>(catalogue.Load(DefaultDataDirectory()));
    } catch (const std::exception&) {
        // A file that cannot be read leaves the built-in catalogue.
    }
    return catalogue.Items();
}

void PrintChannels(const guide::Guide& guide) {
    const SortedTextList catalogue = UsersCatalogue();
    // Match returns an index into the catalogue's items, which is why the catalogue is kept alive
    // here and indexed below.
    const guide::CatalogueMatcher matcher(catalogue.Items());
    std::printf("Canais: %s\n", guide::PortugueseNumber(guide.Channels().size()).c_str());
    for (const guide::Channel& channel : guide.Channels()) {
        std::string names;
        for (const std::string& name : channel.displayNames) {
            // The separator goes only between names, so a channel with no display names gets an
            // empty text.
            names += (names.empty() ? "" : ", ") + name;
        }
        // An undescribed channel shows this phrase in place of any names.
        if (!channel.described) {
            names = "sem descrição no guia";
        }
        const std::optional<std::size_t> entry = matcher.Match(channel);
        // Catalogue entries are passed through win1252::ToUtf8 before printing.
        std::printf("  %s (%s) → %s\n", channel.id.c_str(), names.c_str(),
                    entry ? win1252::ToUtf8(catalogue[*entry]).c_str() : "sem correspondência");
    }
}

void PrintProgrammes(const guide::Guide& guide) {
    std::printf("Programas: %s\n", guide::PortugueseNumber(guide.ProgrammeCount()).c_str());
    // Returning here keeps the max/min sentinels below from ever being printed as times.
    if (guide.ProgrammeCount() == 0) {
        return;
    }
    // Only starts are compared, so "last" is the latest start, not the latest end: starts 100, 50
    // and 300 give 50 and 300.
    std::int64_t first = std::numeric_limits<std::int64_t>::max();
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (std::size_t index = 0; index < guide.ProgrammeCount(); ++index) {
        first = std::min(first, guide.RecordAt(index).start);
        last = std::max(last, guide.RecordAt(index).start);
    }
    std::printf("Primeiro início: %s\n",
                LocalTime(guide::Instant(std::chrono::seconds(first))).c_str());
    std::printf("Último início: %s\n",
                LocalTime(guide::Instant(std::chrono::seconds(last))).c_str());
}

// Programmes that start before the one before them on their channel ends,
// as one problem line naming the file and the first case; nothing when none.
std::optional<std::string> OverlapLine(const std::filesystem::path& file,
                                       const guide::Guide& guide) {
    // FindOverlaps gives the total count and, if any, the first case as indices of the earlier and
    // later programme and of their channel.
    const guide::Overlaps overlaps = guide::FindOverlaps(guide);
    if (!overlaps.first) {
        return std::nullopt;
    }
    const guide::Programme earlier = guide.ProgrammeAt(overlaps.first->earlier);
    const guide::Programme later = guide.ProgrammeAt(overlaps.first->later);
    const guide::Channel& channel = guide.Channels()[overlaps.first->channel];
    const std::string count = guide::PortugueseNumber(overlaps.count);
    // Appended piece by piece: GCC 12's optimiser misreads a long chain of
    // string additions (-Wstringop-overflow).
    std::string line = "\"";
    line += file.string();
    line += "\": ";
    line += count;
    line += overlaps.count == 1 ? " programa começa" : " programas começam";
    line += " antes do fim do anterior no mesmo canal; o primeiro: \"";
    line += later.title;
    line += "\" em ";
    line += channel.id;
    line += " (";
    line += channel.Name();
    line += "), às ";
    line += LocalTime(later.start);
    line += ", antes do fim de \"";
    line += earlier.title;
    line += "\" (";
    // substr(11) keeps only the "HH:mm" of the earlier programme's stop, since the later start's
    // full date is already in the line.
    line += LocalTime(*earlier.stop).substr(11);
    line += ").";
    return line;
}

}  // namespace

int CheckGuideFromCommandLine(const std::vector<std::string>& arguments) {
    // at(0) is backed by the option table, which asks for exactly one word.
    const std::filesystem::path file(arguments.at(0));
    const guide::GuideRead read = guide::ReadGuideFile(file);
    // Only an unreadable file stops here; other statuses still print what was read.
    if (read.report.status == guide::ReadStatus::Unreadable) {
        std::fprintf(stderr, "%s\n", read.report.failure.value_or("").c_str());
        return kCouldNotRead;
    }
    std::printf("Guia: %s\n", file.c_str());
    PrintChannels(read.guide);
    PrintProgrammes(read.guide);
    if (!read.report.skipped.empty()) {
        std::printf("Deixados de fora:\n");
        for (const guide::Skipped& skipped : read.report.skipped) {
            std::printf("  linha %s: %s (%s ao todo)\n",
                        guide::PortugueseNumber(skipped.firstLine).c_str(), skipped.reason.c_str(),
                        guide::PortugueseNumber(skipped.count).c_str());
        }
    }
    if (read.report.failure) {
        std::printf("Leitura interrompida: %s\n", read.report.failure->c_str());
    }
    // Flushing first puts the whole summary ahead of the problem lines when both streams go to one
    // terminal.
    std::fflush(stdout);
    for (const std::string& line : read.report.ProblemLines(file)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    const std::optional<std::string> overlaps = OverlapLine(file, read.guide);
    if (overlaps) {
        std::fprintf(stderr, "%s\n", overlaps->c_str());
    }
    // A clean read with a single overlap still gives 3.
    return read.report.status == guide::ReadStatus::Clean && !overlaps ? kReadCleanly
                                                                       : kReadWithProblems;
}

}  // namespace rolmena
