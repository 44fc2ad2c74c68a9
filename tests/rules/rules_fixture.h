#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing.h"
#include "core/time_zone.h"
#include "core/win1252.h"
#include "guide/guide.h"
#include "guide/guide_reader.h"

// What the rules' tests share: guides read from tests/rules/data or built in
// memory, a zone of a fixed offset, the catalogue numbers of their channels,
// and a listing's entries as short texts.
namespace rolmena::testing {

using namespace std::chrono_literals;

class FixedZone : public ZoneRules {
  public:
    explicit FixedZone(std::chrono::hours offset) : offset_(offset) {}
    std::chrono::seconds OffsetAt(std::chrono::sys_seconds) const override { return offset_; }

  private:
    std::chrono::seconds offset_;
};

// Brasília, without summer time; Lisbon in winter.
inline const FixedZone kBrasilia{std::chrono::hours{-3}};
inline const FixedZone kLisbonWinter{std::chrono::hours{0}};

inline std::filesystem::path RulesData(std::string_view name) {
    return std::filesystem::path(ROLMENA_RULES_DATA) / name;
}

inline guide::Guide ReadGuide(std::string_view name) {
    guide::GuideRead read = guide::ReadGuideFile(RulesData(name));
    if (read.report.status != guide::ReadStatus::Clean) {
        throw std::runtime_error("the test guide did not read cleanly: " + std::string(name));
    }
    return std::move(read.guide);
}

// The catalogue numbers the tests' channels have; the others are unknown.
inline std::optional<int> CatalogueNumberOf(const guide::Channel& channel) {
    static const std::map<std::string, int, std::less<>> numbers = {
        {"globo.br", 5}, {"viva.br", 51}, {"RTP1.pt", 1}, {"a.br", 10}, {"b.br", 20},
    };
    const auto found = numbers.find(channel.id);
    if (found != numbers.end()) {
        return found->second;
    }
    // The channels of generated guides: "canal-N" is number N.
    if (channel.id.starts_with("canal-")) {
        return std::stoi(channel.id.substr(6));
    }
    return std::nullopt;
}

inline DateTime At(int year, unsigned month, unsigned day, int hour, int minute) {
    return DateTime{std::chrono::year(year) / month / day, hour, minute};
}

// A wall-clock time of the zone as an instant.
inline guide::Instant InstantAt(const DateTime& local, const ZoneRules& zone) {
    return ToInstant(ToLocalMinute(local), zone).instant;
}

// A programme of a guide built in memory, its start in the zone's wall clock.
struct Show {
    std::string channel;
    DateTime start;
    std::string title;
    std::string description = {};
    std::string subTitle = {};
    std::string episodeOnScreen = {};
};

inline guide::Guide MakeGuide(const std::vector<Show>& shows, const ZoneRules& zone) {
    guide::Guide guide;
    for (const Show& show : shows) {
        if (!guide.FindChannel(show.channel)) {
            guide.DescribeChannel(show.channel, {show.channel});
        }
        guide::NewProgramme programme;
        programme.channelId = show.channel;
        programme.start = InstantAt(show.start, zone);
        programme.stop = programme.start + std::chrono::minutes{25};
        programme.title = show.title;
        programme.subTitle = show.subTitle;
        programme.description = show.description;
        programme.episodeOnScreen = show.episodeOnScreen;
        programme.episode = show.episodeOnScreen;
        guide.AddProgramme(programme);
    }
    guide.Settle();
    return guide;
}

// Each entry of the listing as "dd/mm hh:mm ccc programme K" (UTF-8), in
// listing order.
inline std::vector<std::string> Entries(const Listing& listing) {
    std::vector<std::string> entries;
    for (const std::string& key : listing.Keys().Items()) {
        std::string programme =
            key.substr(KeyColumn::kProgramme, KeyColumn::kYear - KeyColumn::kProgramme);
        programme.erase(programme.find_last_not_of(' ') + 1);
        entries.push_back(
            key.substr(KeyColumn::kDay, 2) + "/" + std::string(key.substr(KeyColumn::kMonth, 2)) +
            " " + key.substr(KeyColumn::kTime, 5) + " " + key.substr(KeyColumn::kTime + 9, 3) +
            " " + win1252::ToUtf8(programme) + " " + key.back());
    }
    return entries;
}

}  // namespace rolmena::testing
