// Feeds arbitrary bytes, as a guide file, to the XMLTV reader, and what it
// reads to the channel matching and to the titles made for the listing. No
// file may crash the program, hang it or leave the guide out of order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/channels.h"
#include "guide/channel_match.h"
#include "guide/guide_reader.h"
#include "guide/listing_title.h"

namespace {

const std::filesystem::path& InputFile() {
    static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                              ("guide-fuzz-" + std::to_string(::getpid()) + ".xml");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Small limits, so that a bomb is found within the fuzzer's time.
    rolmena::guide::ReadLimits limits;
    limits.maxGuideBytes = 8u << 20;
    limits.expansionCheckedFrom = 64u << 10;
    const rolmena::guide::GuideRead read = rolmena::guide::ReadGuideFile(InputFile(), {}, limits);
    const rolmena::guide::Guide& guide = read.guide;

    if (read.report.status == rolmena::guide::ReadStatus::Unreadable &&
        guide.ProgrammeCount() != 0) {
        __builtin_trap();
    }
    static const rolmena::guide::CatalogueMatcher matcher(rolmena::DefaultChannelList());
    for (std::size_t channel = 0; channel < guide.Channels().size(); ++channel) {
        if (const auto entry = matcher.Match(guide.Channels()[channel])) {
            if (*entry == 0 || *entry >= rolmena::DefaultChannelList().size()) {
                __builtin_trap();
            }
        }
        const auto list = guide.ProgrammesOf(channel);
        for (std::size_t at = 0; at < list.size(); ++at) {
            const rolmena::guide::ProgrammeRecord& record = guide.RecordAt(list[at]);
            if (record.channel != channel || guide.Text(record.title).empty() ||
                (at > 0 && guide.RecordAt(list[at - 1]).start > record.start) ||
                (record.stopKind != rolmena::guide::StopKind::Unknown &&
                 record.stop < record.start)) {
                __builtin_trap();
            }
            const std::string kept = rolmena::guide::ListingTitle(guide.Text(record.title));
            if (kept.size() > rolmena::guide::kListingTitleLength ||
                kept.find('"') != std::string::npos) {
                __builtin_trap();
            }
            // What the programme carries unpacks to what the reader keeps:
            // no empty name or value.
            const rolmena::guide::Programme programme = guide.ProgrammeAt(list[at]);
            for (const rolmena::guide::Credit& credit : programme.credits) {
                if (credit.name.empty()) {
                    __builtin_trap();
                }
            }
            for (const rolmena::guide::Rating& rating : programme.ratings) {
                if (rating.value.empty()) {
                    __builtin_trap();
                }
            }
        }
    }
    if (guide.FindRecord(guide.ProgrammeCount()) != nullptr) {
        __builtin_trap();
    }
    return 0;
}
