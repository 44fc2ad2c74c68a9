// The notice of a guide running out or not renewed: its words on the wall
// clock of the run's zone, its thresholds, and when it is to be asked again.
#include "guide_feed/guide_freshness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "feed_fixture.h"
#include "platform/testing/fixed_clock.h"

namespace rolmena::testing {
namespace {

using namespace std::chrono_literals;

class OffsetZone : public ZoneRules {
  public:
    explicit OffsetZone(std::chrono::hours offset) : offset_(offset) {}
    std::chrono::seconds OffsetAt(std::chrono::sys_seconds) const override { return offset_; }

  private:
    std::chrono::seconds offset_;
};

// Lisbon around the night of 29/03/2026, when its clocks go from 01:00 to
// 02:00 and that Sunday lasts 23 hours.
class LisbonSpring : public ZoneRules {
  public:
    std::chrono::seconds OffsetAt(std::chrono::sys_seconds instant) const override {
        return instant < std::chrono::sys_days{2026y / 3 / 29} + 1h ? 0h : 1h;
    }
};

const OffsetZone kUtc{0h};
const OffsetZone kBrasilia{-3h};
const LisbonSpring kLisbon;

DateTime On(int year, unsigned month, unsigned day, int hour, int minute) {
    return DateTime{std::chrono::year(year) / month / day, hour, minute};
}

guide::Instant InstantOf(const DateTime& wall, const ZoneRules& zone) {
    return ToInstant(ToLocalMinute(wall), zone).instant;
}

struct FreshnessCase {
    const char* what;
    const ZoneRules* zone;
    DateTime now;
    std::optional<DateTime> guideEnd;
    std::optional<DateTime> lastUpdate;
    const char* text;  // empty when no notice is due
    DateTime recheck;
    int recheckSecond = 0;
};

// Monday 14/12/2026 unless told otherwise; times on the zone's wall clock.
const FreshnessCase kCases[] = {
    {"a fresh guide", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 20, 6, 0),
     On(2026, 12, 14, 6, 0), "", On(2026, 12, 15, 0, 0)},
    {"ending exactly 24 hours ahead", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 15, 10, 0),
     On(2026, 12, 14, 9, 0), "", On(2026, 12, 14, 10, 0), 1},
    {"ending a minute less than 24 hours ahead", &kUtc, On(2026, 12, 14, 10, 0),
     On(2026, 12, 15, 9, 59), On(2026, 12, 14, 9, 0), "O guia termina amanhã às 09:59.",
     On(2026, 12, 15, 0, 0)},
    {"ending today", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 14, 23, 0),
     On(2026, 12, 14, 9, 0), "O guia termina hoje às 23:00.", On(2026, 12, 14, 23, 0)},
    {"ending at the next midnight", &kUtc, On(2026, 12, 14, 23, 59), On(2026, 12, 15, 0, 0),
     On(2026, 12, 14, 9, 0), "O guia termina amanhã às 00:00.", On(2026, 12, 15, 0, 0)},
    {"ending today, just after midnight", &kUtc, On(2026, 12, 15, 0, 0), On(2026, 12, 15, 6, 0),
     On(2026, 12, 14, 9, 0), "O guia termina hoje às 06:00.", On(2026, 12, 15, 6, 0)},
    {"ended at this minute", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 14, 10, 0),
     On(2026, 12, 14, 9, 0), "O guia terminou hoje às 10:00.", On(2026, 12, 15, 0, 0)},
    {"ended just before midnight", &kUtc, On(2026, 12, 15, 0, 0), On(2026, 12, 14, 23, 59),
     On(2026, 12, 14, 9, 0), "O guia terminou ontem às 23:59.", On(2026, 12, 16, 0, 0)},
    {"ended days ago", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 12, 6, 0),
     On(2026, 12, 14, 9, 0), "O guia terminou em 12/12 às 06:00.", On(2026, 12, 15, 0, 0)},
    {"ended in the year before", &kUtc, On(2027, 1, 2, 10, 0), On(2026, 12, 30, 6, 0),
     On(2027, 1, 2, 9, 0), "O guia terminou em 30/12/2026 às 06:00.", On(2027, 1, 3, 0, 0)},
    {"updated exactly 48 hours ago", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 20, 6, 0),
     On(2026, 12, 12, 10, 0), "", On(2026, 12, 14, 10, 0), 1},
    {"updated a minute more than 48 hours ago", &kUtc, On(2026, 12, 14, 10, 0),
     On(2026, 12, 20, 6, 0), On(2026, 12, 12, 9, 59), "A última atualização foi há 2 dias.",
     On(2026, 12, 15, 0, 0)},
    {"an old update gaining a day before midnight", &kUtc, On(2026, 12, 14, 10, 0),
     On(2026, 12, 20, 6, 0), On(2026, 12, 11, 12, 0), "A última atualização foi há 2 dias.",
     On(2026, 12, 14, 12, 0)},
    {"running out and old", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 15, 6, 0),
     On(2026, 12, 11, 10, 0), "O guia termina amanhã às 06:00; a última atualização foi há 3 dias.",
     On(2026, 12, 15, 0, 0)},
    {"ended and old", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 12, 6, 0), On(2026, 12, 9, 8, 0),
     "O guia terminou em 12/12 às 06:00; a última atualização foi há 5 dias.",
     On(2026, 12, 15, 0, 0)},
    {"no programmes, updated lately", &kUtc, On(2026, 12, 14, 10, 0), std::nullopt,
     On(2026, 12, 14, 9, 0), "", On(2026, 12, 15, 0, 0)},
    {"no programmes, updated long ago", &kUtc, On(2026, 12, 14, 10, 0), std::nullopt,
     On(2026, 12, 10, 10, 0), "A última atualização foi há 4 dias.", On(2026, 12, 15, 0, 0)},
    {"never updated", &kUtc, On(2026, 12, 14, 10, 0), On(2026, 12, 14, 12, 0), std::nullopt,
     "O guia termina hoje às 12:00.", On(2026, 12, 14, 12, 0)},
    // 22:00 in Brasília is 01:00 of the next day in UTC.
    {"today on the zone's wall clock", &kBrasilia, On(2026, 12, 14, 20, 0), On(2026, 12, 14, 22, 0),
     On(2026, 12, 14, 9, 0), "O guia termina hoje às 22:00.", On(2026, 12, 14, 22, 0)},
    {"midnight of the zone's wall clock", &kBrasilia, On(2026, 12, 14, 20, 0),
     On(2026, 12, 15, 1, 0), On(2026, 12, 14, 9, 0), "O guia termina amanhã às 01:00.",
     On(2026, 12, 15, 0, 0)},
    // Saturday 23:30 to Monday 00:29 is 23 hours and 59 minutes.
    {"the day after tomorrow across a short day", &kLisbon, On(2026, 3, 28, 23, 30),
     On(2026, 3, 30, 0, 29), On(2026, 3, 28, 9, 0),
     "O guia termina na segunda-feira, 30/03, às 00:29.", On(2026, 3, 29, 0, 0)},
};

void PrintTo(const FreshnessCase& c, std::ostream* out) {
    *out << c.what;
}

class FreshnessTest : public ::testing::TestWithParam<FreshnessCase> {};

TEST_P(FreshnessTest, SaysWhatIsDueAndWhenToAskAgain) {
    const FreshnessCase& c = GetParam();
    const ZoneRules& zone = *c.zone;
    const FixedClock clock(c.now, zone);
    const auto instant = [&](const std::optional<DateTime>& wall) -> std::optional<guide::Instant> {
        return wall ? std::optional(InstantOf(*wall, zone)) : std::nullopt;
    };

    const GuideFreshness freshness = FreshnessOf(instant(c.guideEnd), instant(c.lastUpdate), clock);

    EXPECT_EQ(freshness.text, QString::fromUtf8(c.text));
    EXPECT_EQ(freshness.Due(), !std::string(c.text).empty());
    EXPECT_EQ(freshness.recheckAt,
              InstantOf(c.recheck, zone) + std::chrono::seconds(c.recheckSecond));
}

INSTANTIATE_TEST_SUITE_P(Cases, FreshnessTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FreshnessCase>& info) {
                             std::string name;
                             for (const char* at = info.param.what; *at != '\0'; ++at) {
                                 if (std::isalnum(static_cast<unsigned char>(*at))) {
                                     name += *at;
                                 }
                             }
                             return name;
                         });

guide::NewProgramme Programme(std::string_view channel, guide::Instant start,
                              std::optional<guide::Instant> stop) {
    guide::NewProgramme programme;
    programme.channelId = channel;
    programme.start = start;
    programme.stop = stop;
    programme.title = "Telejornal";
    return programme;
}

TEST(GuideEnd, IsTheLatestEndOfAnyProgramme) {
    const auto at = [](int hour) { return InstantOf(On(2026, 12, 14, hour, 0), kUtc); };

    EXPECT_EQ(GuideEnd(guide::Guide()), std::nullopt);

    // A long programme that started before the channel's last one ends after
    // it.
    guide::Guide overlapping;
    overlapping.AddProgramme(Programme("rtp1.pt", at(10), at(14)));
    overlapping.AddProgramme(Programme("rtp1.pt", at(11), at(12)));
    overlapping.AddProgramme(Programme("sic.pt", at(9), at(13)));
    overlapping.Settle();
    EXPECT_EQ(GuideEnd(overlapping), at(14));

    // The last programme of a channel without a stop reaches at least its
    // start.
    guide::Guide openEnded;
    openEnded.AddProgramme(Programme("sic.pt", at(12), at(13) - 30min));
    openEnded.AddProgramme(Programme("sic.pt", at(13), std::nullopt));
    openEnded.Settle();
    EXPECT_EQ(GuideEnd(openEnded), at(13));
}

}  // namespace
}  // namespace rolmena::testing
