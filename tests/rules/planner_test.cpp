/*
 * Checks planning rules against TV guides and applying the plans to a member's listing and
 * history. Member holds one listing and one history and plans or applies with a fixed now and
 * zone, so each Apply sees what earlier ones did. Judged turns a plan's showings into "dd/mm hh:mm
 * title: verdict" strings so expectations read as tables. The tests cover a novela's week that
 * then follows a revised guide, deleted entries that stay out, and rules taking only new episodes
 * against the listing and the history. They also cover a rule's matching options and its preview,
 * the limit of 200 showings, a runaway regular expression, and the listing's own checks when a
 * plan is applied.
 */
#include "rules/planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules_fixture.h"

namespace rolmena::testing {
namespace {

using rules::AppliedPlan;
using rules::History;
using rules::Plan;
using rules::PlannedShowing;
using rules::Rule;
using rules::RuleIndex;
using rules::RuleInputs;
using rules::SkipReason;
using rules::Verdict;

// What a showing's verdict reads as, for tables.
std::string VerdictText(const PlannedShowing& showing) {
    // Add and Mark have fixed words, while a skip reads as its reason's text. The return after the
    // switch covers a value outside the enumeration.
    switch (showing.verdict) {
        case Verdict::Add:
            return "adicionar";
        case Verdict::Mark:
            return "marcar";
        case Verdict::Skip:
            return std::string(rules::ReasonText(showing.reason));
    }
    return {};
}

// "dd/mm hh:mm title: verdict" for each showing of a rule.
std::vector<std::string> Judged(const guide::Guide& guide,
                                const std::vector<PlannedShowing>& showings, std::size_t rule = 0) {
    std::vector<std::string> judged;
    for (const PlannedShowing& showing : showings) {
        // Only showings of the given rule's index are kept; the default 0 is the first rule.
        if (showing.rule != rule) {
            continue;
        }
        const DateTime start = FromLocalMinute(showing.start);
        // "dd/mm hh:mm" is eleven characters, so sixteen leave room for the terminator.
        char when[16];
        std::snprintf(when, sizeof when, "%02u/%02u %02d:%02d", unsigned(start.date.day()),
                      unsigned(start.date.month()), start.hour, start.minute);
        judged.push_back(std::string(when) + " " +
                         std::string(guide.Text(guide.RecordAt(showing.programme).title)) + ": " +
                         VerdictText(showing));
    }
    return judged;
}

// A member's listing and history, with rules applied to guides as the
// household session applies them.
class Member {
  public:
    // Keeps a reference to the zone, so the ZoneRules passed must outlive the Member.
    Member(const ZoneRules& zone, DateTime now) : zone_(zone), now_(now) {}

    // Builds the index and inputs afresh from the guide on every call. The catalogue numbers come
    // from CatalogueNumberOf.
    Plan PlanFor(const std::vector<Rule>& rules, const guide::Guide& guide) {
        const RuleIndex index(guide);
        const RuleInputs inputs{guide, index, rules::CatalogueNumbers(guide, CatalogueNumberOf),
                                zone_};
        return rules::PlanRules(rules, inputs, listing, history, now_);
    }
    // Plans and applies with the same now and zone, so the listing and history carry over to the
    // next call.
    AppliedPlan Apply(const std::vector<Rule>& rules, const guide::Guide& guide) {
        return rules::ApplyPlan(PlanFor(rules, guide), listing, history, now_, zone_);
    }
    // Deletes the entry as the agenda's "Excluir" does, telling the history
    // or not.
    void Delete(std::string_view startsWith, bool tellHistory) {
        // Rows are matched on their Entries text, such as "05/05 19:30". The first row with that
        // prefix is taken.
        const std::vector<std::string> entries = Entries(listing);
        const auto row = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
            return e.starts_with(startsWith);
        });
        ASSERT_NE(row, entries.end()) << startsWith;
        // The key is read before deleting, since the row's index no longer names this entry
        // afterwards.
        const std::string key = listing.Key(std::size_t(row - entries.begin()));
        listing.Delete(std::size_t(row - entries.begin()));
        // When tellHistory is false, the history keeps the record as the rule wrote it and never
        // hears of the deletion.
        if (tellHistory) {
            history.NoteDeleted(key, zone_);
        }
    }

    // Public so that tests can seed and inspect them directly.
    Listing listing;
    History history;

  private:
    const ZoneRules& zone_;
    DateTime now_;
};

// Only channel 5 is allowed for this rule.
const std::vector<Rule> kNovelas = {
    Rule{.name = "Novelas", .words = "dona de mim", .channels = {5}},
};

// Monday to Saturday chapters at 19:30, as Entries renders the listing.
const std::vector<std::string> kWeekAdded = {
    "04/05 19:30   5 Dona de Mim - Cap. 101 N", "05/05 19:30   5 Dona de Mim - Cap. 102 N",
    "06/05 19:30   5 Dona de Mim - Cap. 103 N", "07/05 19:30   5 Dona de Mim - Cap. 104 N",
    "08/05 19:30   5 Dona de Mim - Cap. 105 N", "09/05 19:30   5 Dona de Mim - Cap. 106 N",
};

TEST(RulesPlanTest, ARuleAddsAWeekOfANovelaAndThenFollowsTheGuide) {
    Member ana(kBrasilia, At(2026, 5, 3, 12, 0));
    const guide::Guide week = ReadGuide("globo-semana.xml");

    const AppliedPlan first = ana.Apply(kNovelas, week);
    EXPECT_EQ(first.added.size(), 6u);
    EXPECT_EQ(Entries(ana.listing), kWeekAdded);
    // The agenda's own line, and where the entry came from.
    EXPECT_EQ(ana.listing.Lines()[0], "Mai 04 Seg  -  19:30  -   5  -  Dona de Mim - Cap. 101" +
                                          std::string(26, ' ') + "26SegN");
    // Every entry a rule adds gets a history record with the rule's name, series key and episode.
    ASSERT_NE(ana.history.ForEntry(ana.listing.Key(0)), nullptr);
    EXPECT_EQ(ana.history.ForEntry(ana.listing.Key(0))->rule, "Novelas");
    EXPECT_EQ(ana.history.ForEntry(ana.listing.Key(0))->seriesKey, "dona de mim");
    EXPECT_EQ(ana.history.ForEntry(ana.listing.Key(0))->episode.Text(), "e101");

    // The same guide again changes nothing.
    const Plan again = ana.PlanFor(kNovelas, week);
    EXPECT_EQ(again.Count(Verdict::Add), 0u);
    // All six are skipped because they are already listed. No entry is moved and none is reported
    // gone.
    EXPECT_EQ(again.Count(Verdict::Skip), 6u);
    EXPECT_TRUE(again.moves.empty() && again.gone.empty());

    // A newer guide moves Wednesday's chapter by 20 minutes, writes
    // Thursday's title another way and drops Friday's: the first two entries
    // follow, replaced and not doubled; the third stays and is pointed out.
    const guide::Guide revised = ReadGuide("globo-semana-revista.xml");
    const AppliedPlan second = ana.Apply(kNovelas, revised);
    EXPECT_TRUE(second.added.empty());
    // The Wednesday entry is moved by time and the Thursday entry by title. Each replaces its old
    // entry, so the listing keeps six entries.
    EXPECT_EQ(second.moved.size(), 2u);
    EXPECT_EQ(Entries(ana.listing), (std::vector<std::string>{
                                        "04/05 19:30   5 Dona de Mim - Cap. 101 N",
                                        "05/05 19:30   5 Dona de Mim - Cap. 102 N",
                                        "06/05 19:50   5 Dona de Mim - Cap. 103 N",
                                        "07/05 19:30   5 Dona de Mim - Capítulo 104 N",
                                        "08/05 19:30   5 Dona de Mim - Cap. 105 N",
                                        "09/05 19:30   5 Dona de Mim - Cap. 106 N",
                                    }));
    ASSERT_EQ(second.gone.size(), 1u);
    // Gone entries are reported by key. Friday's stays in the listing as its fifth row and its
    // record is flagged.
    EXPECT_EQ(second.gone[0], ana.listing.Key(4));
    EXPECT_TRUE(ana.history.ForEntry(ana.listing.Key(4))->goneFromGuide);
    EXPECT_FALSE(ana.history.ForEntry(ana.listing.Key(2))->goneFromGuide);
    // The moved entry's history record takes the new start.
    EXPECT_EQ(ana.history.ForEntry(ana.listing.Key(2))->start,
              InstantAt(At(2026, 5, 6, 19, 50), kBrasilia));

    // Said once: the same guide again points nothing out and moves nothing.
    const Plan third = ana.PlanFor(kNovelas, revised);
    // The record is already flagged, so the same missing showing is not reported again.
    EXPECT_TRUE(third.gone.empty());
    EXPECT_TRUE(third.moves.empty());
    EXPECT_EQ(third.Count(Verdict::Add), 0u);

    // When the showing comes back, the entry is no longer pointed out.
    ana.Apply(kNovelas, week);
    EXPECT_EQ(Entries(ana.listing), kWeekAdded);
    EXPECT_FALSE(ana.history.ForEntry(ana.listing.Key(4))->goneFromGuide);
}

TEST(RulesPlanTest, AnEntryTheMemberDeletedNeverComesBack) {
    // Both ways must keep the chapter out. Without tellHistory, the plan finds the deletion from a
    // history record whose entry is no longer in the listing, not from the deleted flag.
    for (const bool tellHistory : {true, false}) {
        SCOPED_TRACE(tellHistory ? "deletion noted" : "deletion not noted");
        Member ana(kBrasilia, At(2026, 5, 3, 12, 0));
        const guide::Guide week = ReadGuide("globo-semana.xml");
        ana.Apply(kNovelas, week);
        ana.Delete("05/05 19:30", tellHistory);

        const Plan plan = ana.PlanFor(kNovelas, week);
        // The second showing is Tuesday's chapter, the one deleted.
        EXPECT_EQ(Judged(week, plan.showings)[1],
                  "05/05 19:30 Dona de Mim - Cap. 102: excluído da listagem");
        ana.Apply(kNovelas, week);
        // Neither the same guide nor the revised one brings the deleted chapter back.
        ana.Apply(kNovelas, ReadGuide("globo-semana-revista.xml"));
        EXPECT_EQ(Entries(ana.listing).size(), 5u);
        for (const std::string& entry : Entries(ana.listing)) {
            EXPECT_FALSE(entry.starts_with("05/05")) << entry;
        }
    }
}

TEST(RulesPlanTest, OnlyNewEpisodesSkipsARerunMarkedInItsTitleAlone) {
    // A guide in Lisbon winter time. Episode 4 is shown again on 29/01 at 15:00, and nothing but
    // its title's episode number ties it to the first showing.
    const guide::Guide guide = ReadGuide("rtp1-barman.xml");
    struct Case {
        const char* what;
        bool onlyNew;
        std::vector<std::string> typed;  // entries the member typed before
        std::vector<std::string> judged;
    };
    const Case cases[] = {
        {"only new episodes",
         true,
         {},
         {"22/01 23:40 Barman - Ep. 4: adicionar", "23/01 00:04 Barman - Ep. 5: adicionar",
          "29/01 15:00 Barman - Ep. 4: episódio já visto",
          "29/01 23:40 Barman - Ep. 6: adicionar"}},
        {"every showing",
         false,
         {},
         {"22/01 23:40 Barman - Ep. 4: adicionar", "23/01 00:04 Barman - Ep. 5: adicionar",
          "29/01 15:00 Barman - Ep. 4: adicionar", "29/01 23:40 Barman - Ep. 6: adicionar"}},
        {"an episode typed by hand",
         true,
         {"Barman - Ep. 5"},
         {"22/01 23:40 Barman - Ep. 4: adicionar", "23/01 00:04 Barman - Ep. 5: episódio já visto",
          "29/01 15:00 Barman - Ep. 4: episódio já visto",
          "29/01 23:40 Barman - Ep. 6: adicionar"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Member rui(kLisbonWinter, At(2026, 1, 20, 10, 0));
        for (const std::string& typed : test.typed) {
            // The typed entry goes through the listing's own check as of now and is assumed to be
            // accepted. It sits on another day and channel than the guide's showing of episode 5.
            const EntryVerdict verdict = Listing::Check(
                {.month = 1, .day = 21, .hour = 21, .minute = 0, .channel = 2, .programme = typed},
                At(2026, 1, 20, 10, 0));
            rui.listing.Add(*verdict.entry);
        }
        // No name and no channels: any channel is accepted.
        const std::vector<Rule> barman = {Rule{.words = "Barman", .onlyNewEpisodes = test.onlyNew}};
        const Plan plan = rui.PlanFor(barman, guide);
        EXPECT_EQ(Judged(guide, plan.showings), test.judged);
    }
}

TEST(RulesPlanTest, OnlyNewEpisodesKnowsTheEpisodesOfTheHistory) {
    // Monday's chapter, shown again on Sunday on another channel with
    // "(Rep.)" in its title, is skipped by a second rule that takes only new
    // episodes, once the first rule's entry is in the history.
    Member ana(kBrasilia, At(2026, 5, 3, 12, 0));
    const guide::Guide week = ReadGuide("globo-semana.xml");
    ana.Apply(kNovelas, week);
    const std::vector<Rule> reruns = {Rule{.words = "dona de mim", .onlyNewEpisodes = true}};
    const Plan plan = ana.PlanFor(reruns, week);
    // The last showing is Sunday's rerun on another channel. Its episode, e101, matches the first
    // rule's history record for Monday.
    EXPECT_EQ(Judged(week, plan.showings).back(),
              "10/05 14:00 Dona de Mim - Cap. 101 (Rep.): episódio já visto");
    // Nothing is added: the weekday chapters are already in the listing and the rerun is taken as
    // seen.
    EXPECT_EQ(plan.Count(Verdict::Add), 0u);
}

TEST(RulesPlanTest, WhatTheMemberAddedFromTheGuideCountsAsSeenAndDeletedStaysOut) {
    const guide::Guide guide = ReadGuide("rtp1-barman.xml");
    const DateTime now = At(2026, 1, 20, 10, 0);
    Member rui(kLisbonWinter, now);
    // Rui adds episode 4 from the guide window, as the agenda records it.
    std::uint32_t episode4 = 0;
    // Walks the programmes until the title matches; the guide is assumed to contain it.
    while (guide.Text(guide.RecordAt(episode4).title) != "Barman - Ep. 4") {
        ++episode4;
    }
    // Builds the record the agenda keeps when a showing is added from the guide window, given its
    // listing channel 1. Start, guide channel, series key, episode and description print all come
    // from the guide.
    rules::HistoryRecord record = rules::RecordOfShowing(
        guide.ProgrammeAt(episode4), guide.Channels()[guide.RecordAt(episode4).channel], 1);
    EXPECT_EQ(record.start, InstantAt(At(2026, 1, 22, 23, 40), kLisbonWinter));
    EXPECT_EQ(record.guideChannel, "RTP1.pt");
    EXPECT_EQ(record.seriesKey, "barman");
    EXPECT_EQ(record.episode.Text(), "e4");
    EXPECT_TRUE(record.description.LongEnough());
    const EntryVerdict added = Listing::Check({.month = 1,
                                               .day = 22,
                                               .hour = 23,
                                               .minute = 40,
                                               .channel = 1,
                                               .programme = "Barman - Ep. 4"},
                                              now);
    // The test sets origin and entry key itself, once the listing has accepted the entry.
    record.origin = rules::Origin::Guide;
    record.entryKey = rui.listing.Key(rui.listing.Add(*added.entry));
    rui.history.Add(record);

    const std::vector<Rule> barman = {Rule{.words = "barman", .onlyNewEpisodes = true}};
    // The member's own entry reads as already listed, and the 15:00 rerun of episode 4 as already
    // seen.
    EXPECT_EQ(Judged(guide, rui.PlanFor(barman, guide).showings),
              (std::vector<std::string>{"22/01 23:40 Barman - Ep. 4: já na listagem",
                                        "23/01 00:04 Barman - Ep. 5: adicionar",
                                        "29/01 15:00 Barman - Ep. 4: episódio já visto",
                                        "29/01 23:40 Barman - Ep. 6: adicionar"}));
    // After the deletion, episode 4 reads as deleted from the listing and its rerun still counts
    // as seen.
    rui.Delete("22/01 23:40", true);
    EXPECT_EQ(Judged(guide, rui.PlanFor(barman, guide).showings),
              (std::vector<std::string>{"22/01 23:40 Barman - Ep. 4: excluído da listagem",
                                        "23/01 00:04 Barman - Ep. 5: adicionar",
                                        "29/01 15:00 Barman - Ep. 4: episódio já visto",
                                        "29/01 23:40 Barman - Ep. 6: adicionar"}));
}

TEST(RulesPlanTest, ARuleTakesItsWordsChannelsDaysAndTimes) {
    // Now is Sunday 3 May 2026, 12:00 in Brasília.
    const guide::Guide guide = MakeGuide(
        {
            {"a.br", At(2026, 5, 3, 10, 0), "Flamengo x Santos"},
            {"c.br", At(2026, 5, 8, 21, 0), "Flamengo ao Vivo"},
            {"a.br", At(2026, 5, 8, 21, 30), "Flamengo x Vasco"},
            {"b.br", At(2026, 5, 8, 21, 30), "Flamenguistas em Festa"},
            {"a.br", At(2026, 5, 8, 22, 0), "Jornal", "Os gols do Flamengo e do Vasco."},
            {"a.br", At(2026, 5, 9, 0, 30), "Flamengo (VT)"},
            {"a.br", At(2026, 5, 9, 23, 30), "Vasco x Flamengo"},
            {"a.br", At(2026, 5, 5, 16, 0), "SÃO PAULO x Corinthians"},
        },
        kBrasilia);
    Rule fridayNight{.words = "flamengo"};
    // Bit 5 of weekdays picks Friday, as the case below names it.
    fridayNight.weekdays = 1 << 5;
    // The window is in minutes after midnight. It ends at 60, before its 1380 start, so it runs
    // past midnight. The 00:30 Saturday showing belongs to Friday night, while 21:30 Friday and
    // 23:30 Saturday fall outside.
    fridayNight.window = rules::StartWindow{23 * 60, 1 * 60};
    Rule excludedOne{.words = "flamengo"};
    // Excludes one showing by catalogue channel 10, start and series key, with no guide channel.
    excludedOne.excludedShowings = {
        {10, "", InstantAt(At(2026, 5, 9, 23, 30), kBrasilia), "vasco x flamengo"}};
    struct Case {
        const char* what;
        Rule rule;
        std::vector<std::string> judged;
    };
    // By default only whole words of the title count. "Flamenguistas" does not match and "Jornal"
    // matches only through its description. A past showing is still listed, with its reason.
    const Case cases[] = {
        {"a word of the title, whole",
         Rule{.words = "flamengo"},
         {"03/05 10:00 Flamengo x Santos: horário passado",
          "08/05 21:00 Flamengo ao Vivo: canal fora da sua lista",
          "08/05 21:30 Flamengo x Vasco: adicionar", "09/05 00:30 Flamengo (VT): adicionar",
          "09/05 23:30 Vasco x Flamengo: adicionar"}},
        {"the description too, case ignored",
         Rule{.words = "FLAMENGO", .where = rules::Where::AllTexts, .channels = {10}},
         {"03/05 10:00 Flamengo x Santos: horário passado",
          "08/05 21:30 Flamengo x Vasco: adicionar", "08/05 22:00 Jornal: adicionar",
          "09/05 00:30 Flamengo (VT): adicionar", "09/05 23:30 Vasco x Flamengo: adicionar"}},
        {"every word, in any order",
         Rule{.words = "vasco flamengo"},
         {"08/05 21:30 Flamengo x Vasco: adicionar", "09/05 23:30 Vasco x Flamengo: adicionar"}},
        {"accents ignored",
         Rule{.words = "sao paulo"},
         {"05/05 16:00 SÃO PAULO x Corinthians: adicionar"}},
        {"Friday from 23:00 to 01:00, crossing midnight",
         fridayNight,
         {"09/05 00:30 Flamengo (VT): adicionar"}},
        {"channels of the catalogue", Rule{.words = "flamengo", .channels = {20}}, {}},
        {"excluded words",
         Rule{.words = "flamengo", .channels = {10}, .excludedWords = "Vasco"},
         {"03/05 10:00 Flamengo x Santos: horário passado",
          "08/05 21:30 Flamengo x Vasco: excluído", "09/05 00:30 Flamengo (VT): adicionar",
          "09/05 23:30 Vasco x Flamengo: excluído"}},
        {"one showing excluded",
         excludedOne,
         {"03/05 10:00 Flamengo x Santos: horário passado",
          "08/05 21:00 Flamengo ao Vivo: canal fora da sua lista",
          "08/05 21:30 Flamengo x Vasco: adicionar", "09/05 00:30 Flamengo (VT): adicionar",
          "09/05 23:30 Vasco x Flamengo: excluído"}},
        {"only marked, whatever the channel",
         Rule{.words = "flamengo", .action = rules::RuleAction::MarkOnly},
         {"03/05 10:00 Flamengo x Santos: horário passado", "08/05 21:00 Flamengo ao Vivo: marcar",
          "08/05 21:30 Flamengo x Vasco: marcar", "09/05 00:30 Flamengo (VT): marcar",
          "09/05 23:30 Vasco x Flamengo: marcar"}},
    };
    Member ana(kBrasilia, At(2026, 5, 3, 12, 0));
    const RuleIndex index(guide);
    const RuleInputs inputs{guide, index, rules::CatalogueNumbers(guide, CatalogueNumberOf),
                            kBrasilia};
    // One preview shared by every case, over Ana's empty listing and history.
    rules::RulePreview preview(inputs, ana.listing, ana.history);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const rules::RulePreview::Shown shown = preview.Show(test.rule, At(2026, 5, 3, 12, 0));
        EXPECT_FALSE(shown.problem);
        EXPECT_EQ(Judged(guide, shown.showings), test.judged);
        // A plan of the rule alone judges alike.
        EXPECT_EQ(Judged(guide, ana.PlanFor({test.rule}, guide).showings), test.judged);
    }
    // Showings taken out of a rule from the rule window's list, on a channel
    // of the catalogue and on one the catalogue lacks.
    Rule withoutTwo{.words = "flamengo", .action = rules::RuleAction::MarkOnly};
    const std::vector<PlannedShowing> before =
        preview.Show(withoutTwo, At(2026, 5, 3, 12, 0)).showings;
    // The first showing is the past one, so the second and third are Friday's 21:00 on c.br and
    // 21:30 on a.br.
    withoutTwo.excludedShowings = {rules::ExclusionFor(inputs, before[1].programme),
                                   rules::ExclusionFor(inputs, before[2].programme)};
    // c.br has no catalogue number, so its exclusion names the guide channel; a.br's names
    // catalogue channel 10.
    EXPECT_EQ(withoutTwo.excludedShowings[0].guideChannel, "c.br");
    EXPECT_EQ(withoutTwo.excludedShowings[1].channel, 10);
    EXPECT_EQ(
        Judged(guide, preview.Show(withoutTwo, At(2026, 5, 3, 12, 0)).showings),
        (std::vector<std::string>{
            "03/05 10:00 Flamengo x Santos: horário passado",
            "08/05 21:00 Flamengo ao Vivo: excluído", "08/05 21:30 Flamengo x Vasco: excluído",
            "09/05 00:30 Flamengo (VT): marcar", "09/05 23:30 Vasco x Flamengo: marcar"}));

    // The preview's days: the next two days only.
    EXPECT_EQ(
        Judged(guide, preview.Show(Rule{.words = "flamengo"}, At(2026, 5, 3, 12, 0), 2).showings),
        std::vector<std::string>{"03/05 10:00 Flamengo x Santos: horário passado"});
}

TEST(RulesPlanTest, ARuleAddsAtMostTwoHundredShowingsOfAGuideAndSaysSo) {
    std::vector<Show> shows;
    // 50 channels of 200 half-hour slots make 10,000 matching showings from 4 May on.
    for (int channel = 1; channel <= 50; ++channel) {
        for (int slot = 0; slot < 200; ++slot) {
            const LocalMinute start =
                ToLocalMinute(At(2026, 5, 4, 0, 0)) + std::chrono::minutes{30 * slot};
            shows.push_back(
                {"canal-" + std::to_string(channel), FromLocalMinute(start), "Jornal Local"});
        }
    }
    const guide::Guide guide = MakeGuide(shows, kBrasilia);
    Member ana(kBrasilia, At(2026, 5, 3, 12, 0));
    const std::vector<Rule> jornal = {Rule{.name = "Jornal", .words = "jornal"}};

    const Plan plan = ana.PlanFor(jornal, guide);
    EXPECT_EQ(plan.showings.size(), 10'000u);
    // Only the first 200 are added, and the other 9,800 are skipped with RuleLimit.
    EXPECT_EQ(plan.Count(Verdict::Add), 200u);
    EXPECT_EQ(std::count_if(plan.showings.begin(), plan.showings.end(),
                            [](const PlannedShowing& showing) {
                                return showing.reason == SkipReason::RuleLimit;
                            }),
              9'800);
    // The count in the message is written with a dot between thousands.
    EXPECT_EQ(plan.problems,
              std::vector<std::string>{"regra “Jornal”: 9.800 programas além do limite de 200 por "
                                       "regra e guia"});
    const AppliedPlan applied =
        rules::ApplyPlan(plan, ana.listing, ana.history, At(2026, 5, 3, 12, 0), kBrasilia);
    // Applying adds exactly the 200 planned, so the limit holds in the listing too.
    EXPECT_EQ(applied.added.size(), 200u);
    EXPECT_EQ(ana.listing.Size(), 200u);
}

TEST(RulesPlanTest, APatternThatBacktracksWithoutEndIsStoppedAndTheOtherRulesGoOn) {
    // The 40 "a" followed by "!" make "(a+)+$" backtrack heavily without a match.
    const guide::Guide guide = MakeGuide(
        {
            {"a.br", At(2026, 5, 4, 20, 0), "Jornal Nacional"},
            {"a.br", At(2026, 5, 4, 21, 0), std::string(40, 'a') + "!"},
        },
        kBrasilia);
    Member ana(kBrasilia, At(2026, 5, 3, 12, 0));
    const std::vector<Rule> rules = {
        Rule{.name = "Teimosa", .words = "(a+)+$", .regularExpression = true},
        Rule{.words = "^jornal", .regularExpression = true},
    };
    const Plan plan = ana.PlanFor(rules, guide);
    // The runaway search is stopped and reported once, naming the rule and the title.
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0],
              "regra “Teimosa”: expressão regular: a busca foi interrompida por demorar demais "
              "no título “" +
                  std::string(40, 'a') + "!”");
    // The stopped rule judges no showing at all, while the second rule still plans its own.
    EXPECT_TRUE(Judged(guide, plan.showings, 0).empty());
    EXPECT_EQ(Judged(guide, plan.showings, 1),
              std::vector<std::string>{"04/05 20:00 Jornal Nacional: adicionar"});
}

TEST(RulesPlanTest, ApplyingAPlanGoesThroughTheListingsChecks) {
    // A plan made a minute before the showing starts, applied once it has:
    // the listing refuses it, as it refuses a programme added by hand.
    const guide::Guide guide =
        MakeGuide({{"a.br", At(2026, 5, 4, 20, 0), "Jornal Nacional"}}, kBrasilia);
    // Now is one minute before the showing starts.
    Member ana(kBrasilia, At(2026, 5, 4, 19, 59));
    const Plan plan = ana.PlanFor({Rule{.words = "jornal"}}, guide);
    ASSERT_EQ(plan.Count(Verdict::Add), 1u);
    const AppliedPlan applied =
        rules::ApplyPlan(plan, ana.listing, ana.history, At(2026, 5, 4, 20, 0), kBrasilia);
    EXPECT_TRUE(applied.added.empty());
    ASSERT_EQ(applied.refused.size(), 1u);
    EXPECT_EQ(applied.refused[0].verdict, EntryVerdict::Kind::PastTime);
    EXPECT_TRUE(ana.listing.Empty());
    // A refused entry leaves no history record either.
    EXPECT_EQ(ana.history.Size(), 0u);

    // A showing of January, planned in December, is next year's entry.
    const guide::Guide january =
        MakeGuide({{"a.br", At(2027, 1, 2, 20, 0), "Jornal Nacional"}}, kBrasilia);
    Member bia(kBrasilia, At(2026, 12, 30, 12, 0));
    bia.Apply({Rule{.words = "jornal"}}, january);
    // Planned on 30 December, the 2 January showing gets key month 13. It is listed on a.br's
    // catalogue channel 10.
    EXPECT_EQ(Entries(bia.listing), std::vector<std::string>{"02/13 20:00  10 Jornal Nacional N"});
}

}  // namespace
}  // namespace rolmena::testing
