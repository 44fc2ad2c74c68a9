// Programmes of one channel that overlap.
#include "guide/overlaps.h"

#include <gtest/gtest.h>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

guide::Instant Hour(int hour, int minute = 0) {
    return guide::Instant(std::chrono::seconds(Utc(2024, 3, 10, hour, minute)));
}

TEST(OverlapsTest, CountsStartsBeforeTheGivenStopOfTheProgrammeBefore) {
    guide::Guide guide;
    const struct {
        const char* channel;
        guide::Instant start;
        std::optional<guide::Instant> stop;
        const char* title;
    } programmes[] = {
        // Back to back, a programme given twice, and no stop: no overlap.
        {"a", Hour(18), Hour(19), "Jornal"},
        {"a", Hour(19), Hour(20), "Novela"},
        {"a", Hour(19), Hour(20), "Novela"},
        {"a", Hour(20), std::nullopt, "Futebol"},
        {"a", Hour(20, 30), Hour(21), "Filme"},
        // Two starts alike without stops: their stops are not the file's.
        {"d", Hour(10), std::nullopt, "Desenhos"},
        {"d", Hour(10), std::nullopt, "Desenhos animados"},
        {"d", Hour(11), Hour(12), "Culinária"},
        // The same slot from two sources, and a start before the stop.
        {"b", Hour(21), Hour(22), "Série"},
        {"b", Hour(21), Hour(22), "Série (T2)"},
        {"b", Hour(21, 50), Hour(23), "Show"},
        {"c", Hour(17), Hour(19), "Manhã"},
        {"c", Hour(18, 59), Hour(20), "Tarde"},
    };
    for (const auto& p : programmes) {
        guide::NewProgramme programme;
        programme.channelId = p.channel;
        programme.start = p.start;
        programme.stop = p.stop;
        programme.title = p.title;
        guide.AddProgramme(programme);
    }
    guide.Settle();

    const guide::Overlaps overlaps = guide::FindOverlaps(guide);
    EXPECT_EQ(overlaps.count, 3u);
    ASSERT_TRUE(overlaps.first.has_value());
    EXPECT_EQ(guide.Channels()[overlaps.first->channel].id, "c");
    EXPECT_EQ(guide.ProgrammeAt(overlaps.first->earlier).title, "Manhã");
    EXPECT_EQ(guide.ProgrammeAt(overlaps.first->later).title, "Tarde");

    EXPECT_EQ(guide::FindOverlaps(guide::Guide()).count, 0u);
}

}  // namespace
}  // namespace rolmena::testing
