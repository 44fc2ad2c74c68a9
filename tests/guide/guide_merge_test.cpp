// Guides of several origins put together: programmes copied whole, offsets,
// the origin each channel is taken from, and channels whose times sit whole
// hours off.
#include "guide/guide_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Builds an instant on the given day of one fixed month, in UTC, so the tests can compare times by
// day and clock alone; days count from 1.
guide::Instant At(int day, int hour, int minute = 0) {
    return guide::Instant(seconds(Utc(2024, 3, static_cast<unsigned>(day), hour, minute)));
}

// A small guide written programme by programme: channel, start, title.
struct Showing {
    const char* channel;
    guide::Instant start;
    const char* title;
    // Most showings leave this empty, so the guide has no stop given for them and must work one
    // out.
    std::optional<guide::Instant> stop = std::nullopt;
};

// Describes every channel with its one display name in the order listed, then adds every showing,
// and calls Settle once after the last AddProgramme, before the guide is read back.
guide::Guide GuideOf(const std::vector<std::pair<const char*, const char*>>& channels,
                     const std::vector<Showing>& showings) {
    guide::Guide guide;
    for (const auto& [id, name] : channels) {
        guide.DescribeChannel(id, {name});
    }
    for (const Showing& showing : showings) {
        guide::NewProgramme programme;
        programme.channelId = showing.channel;
        programme.start = showing.start;
        programme.stop = showing.stop;
        programme.title = showing.title;
        guide.AddProgramme(programme);
    }
    guide.Settle();
    return guide;
}

// Every programme of a channel as "HH:MM title", in order of start.
std::vector<std::string> Listing(const guide::Guide& guide, std::string_view id) {
    std::vector<std::string> lines;
    // An unknown id gives an empty listing rather than a failure, so a test can compare against an
    // empty vector to check a channel is absent.
    const std::optional<std::size_t> channel = guide.FindChannel(id);
    if (!channel) {
        return lines;
    }
    for (const std::uint32_t number : guide.ProgrammesOf(*channel)) {
        const guide::Programme programme = guide.ProgrammeAt(number);
        // Time of day in UTC, as what is left over after whole days since the epoch.
        const auto time = programme.start.time_since_epoch() % std::chrono::days(1);
        // Big enough for "DD/HH:MM" and its terminating zero.
        char clock[16];
        // Each line actually starts with the day of the month: whole days since epoch minus those
        // of day 1, plus 1. For example, At(10, 20) gives 9 + 1 = 10, so the line reads "10/20:00
        // title".
        std::snprintf(clock, sizeof clock, "%02d/%02d:%02d",
                      static_cast<int>((programme.start.time_since_epoch() / std::chrono::days(1)) -
                                       (At(1, 0).time_since_epoch() / std::chrono::days(1)) + 1),
                      static_cast<int>(time / hours(1)),
                      static_cast<int>(time % hours(1) / minutes(1)));
        lines.push_back(std::string(clock) + " " + std::string(programme.title));
    }
    return lines;
}

using PreferredOriginsFor = guide::PreferredOrigins;

// Sets only the guide pointer and leaves every other field at its default. The origin holds the
// guide's address, so the guide must outlive every use of the origin.
guide::MergeOrigin OriginOf(const guide::Guide& guide) {
    guide::MergeOrigin origin;
    origin.guide = &guide;
    return origin;
}

TEST(CopyProgrammeTest, CarriesEverythingAProgrammeHolds) {
    guide::Guide from;
    from.DescribeChannel("rtp1.pt", {"RTP1"});
    const std::string_view categories[] = {"Série", "Drama"};
    const guide::Credit credits[] = {{"director", "Ana Lima"},
                                     {"actor", "Rui Costa"},
                                     {"guest", "Joana Reis"},
                                     {"narrador", "Paulo Dias"}};
    const guide::Rating ratings[] = {{"ClassInd", "12"}, {"CAE", "M/16"}};
    const std::string_view stars[] = {"3/5", "7/10"};
    guide::NewProgramme full;
    full.channelId = "rtp1.pt";
    full.start = At(10, 20);
    full.stop = At(10, 21, 15);
    full.title = "Anatomia de Grey";
    full.subTitle = "O regresso";
    full.description = "Meredith volta ao hospital.";
    full.episode = "T17 E3";
    full.categories = categories;
    full.credits = credits;
    full.date = "2021";
    full.ratings = ratings;
    full.starRatings = stars;
    full.length = minutes(42);
    full.isNew = true;
    full.previouslyShown = true;
    full.premiere = true;
    full.episodeOnScreen = "T17 E3";
    full.episodeXmltvNs = "16.2.0/1";
    // Every field a NewProgramme can hold is filled, so each one can be checked on the copy.
    ASSERT_TRUE(from.AddProgramme(full));
    // The episode text that is no on-screen number, and a stop left out.
    guide::NewProgramme other;
    other.channelId = "rtp1.pt";
    other.start = At(10, 22);
    other.title = "Telejornal";
    other.episode = "E5";
    other.episodeOnScreen = "Episódio 5";
    ASSERT_TRUE(from.AddProgramme(other));
    from.Settle();

    guide::Guide to;
    // Programme numbers 0 and 1 are the two added above, in order of start. The -3 hour shift
    // moves 20:00 to 17:00 and the 21:15 stop to 18:15.
    ASSERT_TRUE(guide::CopyProgramme(from, 0, to, hours(-3)));
    ASSERT_TRUE(guide::CopyProgramme(from, 1, to, hours(-3)));
    to.Settle();

    ASSERT_EQ(to.ProgrammeCount(), 2u);
    const guide::Programme copy = to.ProgrammeAt(0);
    const guide::Programme original = from.ProgrammeAt(0);
    EXPECT_EQ(to.Channels()[copy.channel].id, "rtp1.pt");
    EXPECT_EQ(copy.start, At(10, 17));
    ASSERT_TRUE(copy.stop.has_value());
    EXPECT_EQ(*copy.stop, At(10, 18, 15));
    // The stop was given in the source, so it stays marked as given after the shift.
    EXPECT_EQ(copy.stopKind, guide::StopKind::Given);
    EXPECT_EQ(copy.title, original.title);
    EXPECT_EQ(copy.subTitle, original.subTitle);
    EXPECT_EQ(copy.description, original.description);
    EXPECT_EQ(copy.episode, original.episode);
    EXPECT_EQ(copy.categories, original.categories);
    EXPECT_EQ(copy.credits, original.credits);
    EXPECT_EQ(copy.date, "2021");
    EXPECT_EQ(copy.ratings, original.ratings);
    EXPECT_EQ(copy.starRatings, original.starRatings);
    EXPECT_EQ(copy.length, minutes(42));
    EXPECT_TRUE(copy.isNew);
    EXPECT_TRUE(copy.previouslyShown);
    EXPECT_TRUE(copy.premiere);
    EXPECT_EQ(copy.episodeOnScreen, "T17 E3");
    EXPECT_EQ(copy.episodeXmltvNs, "16.2.0/1");
    ASSERT_EQ(copy.credits.size(), 4u);
    EXPECT_EQ(copy.credits[3], (guide::Credit{"narrador", "Paulo Dias"}));

    const guide::Programme second = to.ProgrammeAt(1);
    EXPECT_EQ(second.episode, "E5");
    EXPECT_EQ(second.episodeOnScreen, "Episódio 5");
    EXPECT_FALSE(second.isNew);
    // The stop the file left out is worked out again, not copied as given.
    EXPECT_EQ(second.stopKind, guide::StopKind::Unknown);

    // A programme the target already has is not added twice.
    EXPECT_FALSE(guide::CopyProgramme(from, 0, to, hours(-3)));
    // Naming another channel id makes the same programme new to the target, so it is added and the
    // count becomes 3.
    EXPECT_TRUE(guide::CopyProgramme(from, 0, to, hours(-3), "outro.pt"));
    EXPECT_EQ(to.ProgrammeCount(), 3u);
}

TEST(GuideMergeTest, TakesEachChannelFromTheFirstOriginWithProgrammesForIt) {
    // The grabber knows SIC with nothing on it, and TVI; the address knows
    // SIC and Globo.
    const guide::Guide grabber =
        GuideOf({{"sic.pt", "SIC"}, {"tvi.pt", "TVI"}}, {{"tvi.pt", At(10, 20), "Jornal"}});
    const guide::Guide address =
        GuideOf({{"globo.br", "Globo"}, {"sic.pt", "SIC HD"}},
                {{"sic.pt", At(10, 21), "Novela"}, {"globo.br", At(10, 23), "Fantástico"}});
    const guide::MergeOrigin origins[] = {OriginOf(grabber), OriginOf(address)};

    const guide::MergedGuide merged = guide::MergeGuides(origins);

    // Channel order follows the first origin's channels, then those only later origins add: sic,
    // tvi, then globo. SIC's name "SIC HD" comes from the origin its programmes come from.
    ASSERT_EQ(merged.guide.Channels().size(), 3u);
    EXPECT_EQ(merged.guide.Channels()[0].id, "sic.pt");
    EXPECT_EQ(merged.guide.Channels()[0].Name(), "SIC HD");
    EXPECT_EQ(merged.guide.Channels()[1].id, "tvi.pt");
    EXPECT_EQ(merged.guide.Channels()[2].id, "globo.br");
    // One entry per merged channel, giving the index of the origin it was taken from.
    EXPECT_EQ(merged.originOf, (std::vector<std::size_t>{1, 0, 1}));
    EXPECT_EQ(Listing(merged.guide, "sic.pt"), (std::vector<std::string>{"10/21:00 Novela"}));
    EXPECT_EQ(Listing(merged.guide, "tvi.pt"), (std::vector<std::string>{"10/20:00 Jornal"}));
    EXPECT_EQ(Listing(merged.guide, "globo.br"), (std::vector<std::string>{"10/23:00 Fantástico"}));
}

TEST(GuideMergeTest, APreferredOriginAndOffsetsDecideWhatIsShown) {
    const guide::Guide portugal = GuideOf({{"globo.pt", "Globo"}, {"rtp1.pt", "RTP1"}},
                                          {{"globo.pt", At(10, 23), "Jornal Nacional"},
                                           {"globo.pt", At(10, 23, 45), "Novela", At(11, 1)},
                                           {"rtp1.pt", At(10, 20), "Telejornal"}});
    const guide::Guide brazil = GuideOf({{"GloboBR", "Rede Globo"}, {"band.br", "Band"}},
                                        {{"GloboBR", At(10, 20), "Jornal Nacional"},
                                         {"GloboBR", At(10, 20, 45), "Novela"},
                                         {"band.br", At(10, 22), "Jornal da Band"}});
    // Both name the same entry of the catalogue, under different ids.
    guide::MergeOrigin first = OriginOf(portugal);
    // Entries are indexed like the guide's channels. Globo points at catalogue entry 13, while
    // RTP1 has none and falls back to its id as merge key.
    first.catalogueEntries = {13, std::nullopt};
    // The origin offset of +1 hour moves RTP1 from 20:00 to 21:00.
    first.offset = hours(1);
    // For globo.pt, -3 hours replaces the origin's +1, so 23:00 becomes 20:00 and the given stop
    // of 01:00 on day 11 becomes 22:00 on day 10.
    first.channelOffsets = {{"globo.pt", hours(-3)}};
    guide::MergeOrigin second = OriginOf(brazil);
    second.catalogueEntries = {13, std::nullopt};
    // Clamped to 14 hours, so Band's 22:00 on day 10 is listed at 12:00 on day 11.
    second.offset = hours(30);  // beyond the most a zone lies ahead: 14 hours
    const guide::MergeOrigin origins[] = {first, second};
    EXPECT_EQ(guide::MergeKeyOf(first, 0), "entry:13");
    EXPECT_EQ(guide::MergeKeyOf(first, 1), "id:rtp1.pt");

    const guide::MergedGuide inOrder = guide::MergeGuides(origins);
    // The channel's own offset takes the place of the origin's.
    EXPECT_EQ(Listing(inOrder.guide, "globo.pt"),
              (std::vector<std::string>{"10/20:00 Jornal Nacional", "10/20:45 Novela"}));
    EXPECT_EQ(Listing(inOrder.guide, "rtp1.pt"), (std::vector<std::string>{"10/21:00 Telejornal"}));
    // globo.pt and GloboBR share the key "entry:13", and the first origin in the list wins, so
    // GloboBR is not present.
    EXPECT_FALSE(inOrder.guide.FindChannel("GloboBR"));
    const guide::Programme novela = inOrder.guide.ProgrammeAt(
        inOrder.guide.ProgrammesOf(*inOrder.guide.FindChannel("globo.pt"))[1]);
    ASSERT_TRUE(novela.stop.has_value());
    EXPECT_EQ(*novela.stop, At(10, 22));
    EXPECT_EQ(Listing(inOrder.guide, "band.br"),
              (std::vector<std::string>{"11/12:00 Jornal da Band"}));

    const guide::MergedGuide preferred =
        guide::MergeGuides(origins, {{"entry:13", 1}, {"id:rtp1.pt", 1}});
    ASSERT_EQ(preferred.guide.Channels().size(), 3u);
    // The merged channel keeps the position of the first origin's Globo but takes the id, name and
    // programmes of origin 1. Those times are shifted by 14 hours: 20:00 on day 10 becomes 10:00
    // on day 11.
    EXPECT_EQ(preferred.guide.Channels()[0].id, "GloboBR");
    EXPECT_EQ(preferred.guide.Channels()[0].Name(), "Rede Globo");
    EXPECT_EQ(preferred.originOf, (std::vector<std::size_t>{1, 0, 1}));
    EXPECT_EQ(Listing(preferred.guide, "GloboBR"),
              (std::vector<std::string>{"11/10:00 Jornal Nacional", "11/10:45 Novela"}));
    EXPECT_FALSE(preferred.guide.FindChannel("globo.pt"));
    // RTP1 is not in the preferred origin: the list's order stands.
    EXPECT_EQ(Listing(preferred.guide, "rtp1.pt"),
              (std::vector<std::string>{"10/21:00 Telejornal"}));
}

TEST(GuideMergeTest, KeepsOneOfAProgrammeGivenTwiceAndTellsChannelsOfTheSameIdApart) {
    // Two programmes with the same channel, start and title collapse into one. "Outro" at the same
    // start differs by title and is kept.
    const guide::Guide a = GuideOf({{"tvi.pt", "TVI"}}, {{"tvi.pt", At(10, 20), "Jornal"},
                                                         {"tvi.pt", At(10, 20), "Jornal"},
                                                         {"tvi.pt", At(10, 20), "Outro"}});
    const guide::Guide b = GuideOf({{"tvi.pt", "TVI Ficção"}}, {{"tvi.pt", At(10, 21), "Série"}});
    guide::MergeOrigin first = OriginOf(a);
    guide::MergeOrigin second = OriginOf(b);
    // Origin 1's tvi.pt has an entry and origin 0's has none, so their keys differ. The second
    // channel is renamed "tvi.pt@1" so that ids stay unique.
    second.catalogueEntries = {40};  // another channel under the same id
    const guide::MergeOrigin origins[] = {first, second};

    const guide::MergedGuide merged = guide::MergeGuides(origins);

    EXPECT_EQ(Listing(merged.guide, "tvi.pt"),
              (std::vector<std::string>{"10/20:00 Jornal", "10/20:00 Outro"}));
    EXPECT_EQ(Listing(merged.guide, "tvi.pt@1"), (std::vector<std::string>{"10/21:00 Série"}));
    EXPECT_EQ(merged.originOf, (std::vector<std::size_t>{0, 1}));
}

// The first origin's guide handed over is taken over when it is used whole,
// and the merged guide is the one a copy makes.
TEST(GuideMergeTest, TakesTheFirstGuideOverOnlyWhenItIsUsedWhole) {
    // Builds a fresh, identical guide on each call, since a guide handed over to the merge may be
    // emptied by it.
    const auto portugal = [] {
        return GuideOf({{"rtp1.pt", "RTP1"}, {"sic.pt", "SIC"}},
                       {{"rtp1.pt", At(10, 20), "Telejornal"},
                        {"sic.pt", At(10, 21), "Novela"},
                        {"rtp1.pt", At(10, 19), "Preço Certo"}});
    };
    // Names a channel the first only knows by its id, and adds one.
    const guide::Guide other =
        GuideOf({{"tvi.pt", "TVI"}, {"sic.pt", "SIC Notícias"}, {"x.pt", "X"}},
                {{"tvi.pt", At(10, 20), "Jornal"},
                 {"sic.pt", At(10, 22), "Outra"},
                 {"x.pt", At(10, 18), "Manhã"}});
    // Holds a programme for x.pt but describes no channel and has nothing for SIC.
    guide::Guide bare;
    guide::NewProgramme morning;
    morning.channelId = "x.pt";
    morning.start = At(10, 8);
    morning.title = "Bom dia";
    bare.AddProgramme(morning);
    bare.Settle();

    const struct {
        const char* name;
        std::function<void(guide::MergeOrigin&)> change;
        PreferredOriginsFor preferred;
        // Whether the guide handed over ends up emptied, that is, taken over instead of copied,
        // when merged beside `other`.
        bool taken;
        // Beside a guide without SIC, SIC cannot be taken from it.
        bool takenBesideBare;
    } cases[] = {
        {"used whole", [](guide::MergeOrigin&) {}, {}, true, true},
        {"moved by an offset",
         [](guide::MergeOrigin& first) { first.offset = hours(1); },
         {},
         false,
         false},
        {"a channel moved",
         [](guide::MergeOrigin& first) {
             // Shifting even one channel means the first guide is not used as it stands, so it
             // must be copied.
             first.channelOffsets = {{"sic.pt", hours(-1)}};
         },
         {},
         false,
         false},
        {"a channel no offset moves",
         [](guide::MergeOrigin& first) {
             // An offset of zero moves nothing, so the guide still counts as used whole.
             first.channelOffsets = {{"sic.pt", hours(0)}};
         },
         {},
         true,
         true},
        {"a channel taken from another",
         [](guide::MergeOrigin&) {},
         {{"id:sic.pt", 1}},
         false,
         true},
        {"two channels made one",
         [](guide::MergeOrigin& first) {
             // Both channels share entry 5, so they merge into one channel and the first guide's
             // shape changes.
             first.catalogueEntries = {5, 5};
         },
         {},
         false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const guide::Guide kept = portugal();
        guide::MergeOrigin first = OriginOf(kept);
        c.change(first);
        // Merged without handing any guide over, this gives the expected result for the taken-over
        // run to match.
        guide::MergeOrigin copyFirst = first;
        copyFirst.guide = &kept;
        for (const bool withBare : {false, true}) {
            const guide::MergeOrigin copied[] = {copyFirst, OriginOf(withBare ? bare : other)};
            const guide::MergedGuide copy = guide::MergeGuides(copied, c.preferred);
            guide::Guide again = portugal();
            guide::MergeOrigin takenFirst = first;
            takenFirst.guide = &again;
            const guide::MergeOrigin origins[] = {takenFirst, OriginOf(withBare ? bare : other)};
            // The third argument hands `again` to the merge. Whether its programmes are moved out
            // is checked below, and the result must match the copied merge channel by channel.
            const guide::MergedGuide taken = guide::MergeGuides(origins, c.preferred, &again);

            // In the preferred-SIC case, `other` has SIC programmes, so SIC moves and the guide is
            // copied. `bare` has none, so SIC stays with the first and the guide is taken.
            EXPECT_EQ(again.ProgrammeCount() == 0, withBare ? c.takenBesideBare : c.taken);
            ASSERT_EQ(taken.guide.Channels().size(), copy.guide.Channels().size());
            for (std::size_t channel = 0; channel < copy.guide.Channels().size(); ++channel) {
                const guide::Channel& expected = copy.guide.Channels()[channel];
                EXPECT_EQ(taken.guide.Channels()[channel].id, expected.id);
                EXPECT_EQ(taken.guide.Channels()[channel].displayNames, expected.displayNames);
                EXPECT_EQ(taken.guide.Channels()[channel].described, expected.described);
                EXPECT_EQ(Listing(taken.guide, expected.id), Listing(copy.guide, expected.id));
            }
            EXPECT_EQ(taken.originOf, copy.originOf);
        }
    }
}

TEST(GuideMergeTest, KeepsOffsetsWithinTheZonesOfTheWorld) {
    const struct {
        seconds given;
        seconds kept;
    } cases[] = {
        {hours(-13), hours(-12)},     {hours(-12), hours(-12)}, {hours(3), hours(3)},
        {minutes(-90), minutes(-90)}, {hours(14), hours(14)},   {hours(15), hours(14)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guide::BoundedOffset(c.given), c.kept) << c.given.count();
    }
}

// A daily news at 20:00 and a film at 22:00, for a few days, written on
// `channel` `shift` away.
std::vector<Showing> Week(const char* channel, hours shift, int days, const char* film = "Filme") {
    // Two showings per day, news then film, each moved by `shift`.
    std::vector<Showing> showings;
    for (int day = 1; day <= days; ++day) {
        showings.push_back({channel, At(day, 20) + shift, "Jornal"});
        showings.push_back({channel, At(day, 22) + shift, film});
    }
    return showings;
}

TEST(WholeHoursOffsetTest, FindsTheUsualDifferenceOfTheSameTitles) {
    const guide::Guide reference = GuideOf({{"globo", "Globo"}}, Week("globo", hours(0), 5));
    const struct {
        const char* name;
        std::vector<Showing> judged;
        std::optional<hours> found;
    } cases[] = {
        {"three hours behind", Week("globo", hours(-3), 5), hours(3)},
        {"one hour ahead", Week("globo", hours(1), 5), hours(-1)},
        {"the same times", Week("globo", hours(0), 5), std::nullopt},
        {"half an hour off",
         [] {
             auto week = Week("globo", hours(0), 5);
             for (Showing& showing : week) {
                 // Every difference is then 30 minutes, which is not a whole number of hours.
                 showing.start += minutes(30);
             }
             return week;
         }(),
         std::nullopt},
        {"too few alike", Week("globo", hours(-3), 1), std::nullopt},
        {"no title alike", Week("globo", hours(-3), 5, "Novela"),
         // The news alone still holds for all the matched programmes.
         hours(3)},
        {"the differences disagree",
         [] {
             std::vector<Showing> week;
             for (int day = 1; day <= 4; ++day) {
                 // Even days sit 2 hours ahead and odd days 2 hours behind, so the differences
                 // alternate between -2 and +2 and none is usual.
                 week.push_back({"globo", At(day, 20) + hours(day % 2 == 0 ? 2 : -2), "Jornal"});
             }
             return week;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const guide::Guide judged = GuideOf({{"globo", "Globo"}}, c.judged);
        // Channel 0 of each guide is compared, the judged one first.
        EXPECT_EQ(guide::WholeHoursOffset(judged, 0, reference, 0), c.found);
    }
}

TEST(WholeHoursOffsetTest, PairsChannelsByEntryIdOrNameAndCountsTheOffsetsAlreadyGiven) {
    auto showings = Week("a1", hours(-3), 4);
    for (const Showing& showing : Week("a2", hours(0), 4)) {
        showings.push_back(showing);
    }
    for (const Showing& showing : Week("sic", hours(1), 4)) {
        showings.push_back(showing);
    }
    for (const Showing& showing : Week("x", hours(2), 4)) {
        showings.push_back(showing);
    }
    const guide::Guide judged =
        GuideOf({{"a1", "Globo"}, {"a2", "Record"}, {"sic", "SIC"}, {"x", "RTP 1"}}, showings);
    auto others = Week("b1", hours(0), 4);
    for (const Showing& showing : Week("b2", hours(0), 4)) {
        others.push_back(showing);
    }
    for (const Showing& showing : Week("sic", hours(0), 4)) {
        others.push_back(showing);
    }
    for (const Showing& showing : Week("y", hours(0), 4)) {
        others.push_back(showing);
    }
    const guide::Guide reference =
        GuideOf({{"b1", "TV Globo"}, {"b2", "Band HD"}, {"sic", "SIC"}, {"y", "RTP1"}}, others);
    guide::MergeOrigin a = OriginOf(judged);
    // Only Globo has a catalogue entry, 13, the same one as b1 in the reference. The other
    // channels rely on id or name to pair.
    a.catalogueEntries = {13, std::nullopt, std::nullopt, std::nullopt};
    guide::MergeOrigin b = OriginOf(reference);
    b.catalogueEntries = {13, std::nullopt, std::nullopt, std::nullopt};

    // Globo by entry, SIC by id, RTP 1 by name; Record pairs with nothing.
    const std::vector<guide::ChannelPair> pairs = guide::PairChannels(a, b);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].channel, 0u);
    EXPECT_EQ(pairs[0].reference, 0u);
    EXPECT_EQ(pairs[1].channel, 2u);
    EXPECT_EQ(pairs[1].reference, 2u);
    EXPECT_EQ(pairs[2].channel, 3u);
    EXPECT_EQ(pairs[2].reference, 3u);

    // One finding per pair, in pair order: a1 is 3 hours behind, sic 1 hour ahead and x 2 hours
    // ahead, giving +3, -1 and -2.
    std::vector<guide::OffsetFinding> found = guide::FindWholeHourOffsets(a, b);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].offset, hours(3));
    EXPECT_EQ(found[1].offset, hours(-1));
    EXPECT_EQ(found[2].offset, hours(-2));

    // Once the user took the offsets offered, nothing is pointed out again.
    a.channelOffsets = {{"a1", hours(3)}, {"sic", hours(-1)}};
    // The origin offset covers x, which has no offset of its own, so it counts as already given
    // too.
    a.offset = hours(-2);
    EXPECT_TRUE(guide::FindWholeHourOffsets(a, b).empty());
}

}  // namespace
}  // namespace rolmena::testing
