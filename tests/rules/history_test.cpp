/*
 * Checks the member's history of entries, whose text form is one "[entrada]" block of "name =
 * value" lines per record. It builds three records of different origins, writes them in that form,
 * parses them back and round-trips them through a file named after the member. Further tests check
 * four more things: unreadable lines are reported by line number while the rest is kept, and an
 * entry's identity ignores how its key writes the month or the title's case. Deletions either mark
 * the entry's record or create a typed one. Pruning bounds the history by age and count, and
 * description prints compare against a ninety-percent word threshold.
 */
#include "rules/history.h"

#include <gtest/gtest.h>

#include "core/file_error.h"
#include "rules_fixture.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

using rules::DescriptionPrint;
using rules::History;
using rules::HistoryRecord;
using rules::Origin;

// A listing key, as the agenda builds it.
std::string KeyOf(int keyMonth, int day, int hour, int minute, int channel,
                  std::string_view programme, int year, EntryKind kind = EntryKind::Normal) {
    // A key month above 12 is next year's month as a December listing writes it, so 12 is taken
    // off for the calendar date: KeyOf(13, 2, …, 2027) dates 2 January 2027 but keeps 13 in the
    // key.
    const int month = keyMonth > 12 ? keyMonth - 12 : keyMonth;
    return MakeEntryKey({.keyMonth = keyMonth,
                         .day = day,
                         .hour = hour,
                         .minute = minute,
                         .channel = channel,
                         .programme = programme,
                         .date = std::chrono::year(year) / month / day,
                         .kind = kind});
}

// Eighteen words, enough for its print to be compared by AlmostSame, which needs at least twelve.
const std::string kDescription =
    "Danielle conta a Leo que vai deixar a casa dos Boaz. Abel desconfia de Samuel. Filipa "
    "procura emprego.";

// Builds a fresh vector on each call, so tests can compare a History they have changed against the
// original records. The three records fill different fields. The rule record has a description
// print and goneFromGuide. The guide record has a special entry and no channel number. The typed
// record has a key with month 13 and is deleted.
std::vector<HistoryRecord> SomeRecords() {
    HistoryRecord byRule;
    byRule.origin = Origin::Rule;
    byRule.rule = "Novelas";
    byRule.start = InstantAt(At(2026, 5, 4, 19, 30), kBrasilia);
    byRule.channel = 5;
    byRule.guideChannel = "globo.br";
    byRule.seriesKey = "dona de mim";
    byRule.episode = *guide::EpisodeNumbers::FromText("e101");
    byRule.description = DescriptionPrint::Of(kDescription);
    byRule.entryKey = KeyOf(5, 4, 19, 30, 5, "Dona de Mim - Cap. 101", 2026);
    byRule.goneFromGuide = true;
    HistoryRecord fromGuide;
    fromGuide.origin = Origin::Guide;
    fromGuide.start = InstantAt(At(2026, 5, 6, 21, 0), kBrasilia);
    fromGuide.guideChannel = "gnt.br";
    fromGuide.seriesKey = "saia justa";
    fromGuide.subTitle = "o primeiro turno";
    fromGuide.entryKey = KeyOf(5, 6, 21, 0, 41, "Saia Justa", 2026, EntryKind::Special);
    HistoryRecord typed;
    typed.origin = Origin::Typed;
    typed.start = InstantAt(At(2027, 1, 2, 20, 30), kBrasilia);
    typed.channel = 5;
    typed.seriesKey = "jornal nacional";
    // Month 13 is January of 2027 as written from December; parsing must keep this form for the
    // records to compare equal.
    typed.entryKey = KeyOf(13, 2, 20, 30, 5, "Jornal Nacional", 2027);
    typed.deleted = true;
    return {byRule, fromGuide, typed};
}

TEST(HistoryTest, TheHistoryIsWrittenForPeopleAndReadBack) {
    const History history(SomeRecords());
    const std::string text = rules::FormatHistory(history, kBrasilia);
    // The rule record as written for people: start in local time with the zone's offset, the
    // description as its print's text, and the entry key as the agenda's own listing line.
    const std::string firstRecord =
        "[entrada]\n"
        "origem = regra\n"
        "regra = Novelas\n"
        "início = 2026-05-04 19:30 -03:00\n"
        "canal = 5\n"
        "canal do guia = globo.br\n"
        "série = dona de mim\n"
        "episódio = e101\n"
        "descrição = " +
        DescriptionPrint::Of(kDescription).Text() +
        "\n"
        "listagem = 05 04  -  19:30  -   5  -  Dona de Mim - Cap. 101" +
        std::string(26, ' ') +
        "26SegN\n"
        "fora do guia = sim\n";
    // A search rather than an equality, so only this record's text is pinned, not the order or
    // form of the other two.
    EXPECT_NE(text.find(firstRecord), std::string::npos) << text;
    const rules::HistoryFileContents read = rules::ParseHistory(text);
    // Clean means no problem was collected; the problems are printed if it fails.
    EXPECT_TRUE(read.Clean()) << ::testing::PrintToString(read.problems);
    // Parsing gives back records equal field by field to those written, including the unset ones.
    EXPECT_EQ(read.history.Records(), SomeRecords());

    TempDir data;
    // The file is the member's name with the ".historico" extension, inside the data folder.
    const auto path = rules::HistoryFile(data.Path(), "Ana");
    EXPECT_EQ(path, data.Path() / "Ana.historico");
    // A file that does not exist yet reads as an empty history, not as an error.
    EXPECT_TRUE(rules::ReadHistoryFile(path).history.Records().empty());
    rules::WriteHistoryFile(path, history, kBrasilia);
    EXPECT_EQ(rules::ReadHistoryFile(path).history.Records(), SomeRecords());
    // A directory in the file's place cannot be read as a file, so reading it throws FileError
    // instead of giving an empty history.
    std::filesystem::create_directory(data.Path() / "Bia.historico");
    EXPECT_THROW(rules::ReadHistoryFile(data.Path() / "Bia.historico"), FileError);
}

TEST(HistoryTest, EveryLineThatCannotBeReadIsNamedAndTheRestIsKept) {
    const rules::HistoryFileContents read = rules::ParseHistory(
        "[entrada]\n"                           // 1
        "origem = regra\n"                      // 2
        "início = amanhã\n"                     // 3
        "[entrada]\n"                           // 4
        "origem = guia\n"                       // 5
        "início = 2026-05-04 19:30 -03:00\n"    // 6
        "episódio = capítulo 4\n"               // 7
        "canal = quatro\n"                      // 8
        "listagem = curta\n"                    // 9
        "descrição = 12 zz\n"                   // 10
        "excluída = talvez\n"                   // 11
        "[entrada]\n"                           // 12
        "início = 2026-05-04 19:30 -03:00\n");  // 13
    EXPECT_EQ(read.problems, (std::vector<std::string>{
                                 "linha 3: início inválido “amanhã”",
                                 "linha 1: entrada sem início; deixada de lado",
                                 "linha 7: episódio inválido “capítulo 4”",
                                 "linha 8: canal inválido “quatro”",
                                 "linha 9: entrada da listagem inválida “curta”",
                                 "linha 10: descrição inválida",
                                 "linha 11: esperava sim ou não, e não “talvez”",
                                 "linha 12: entrada sem origem; deixada de lado",
                             }));
    // Only the middle entry has both origin and start, so it alone survives despite its five bad
    // fields.
    ASSERT_EQ(read.history.Size(), 1u);
    EXPECT_EQ(read.history.Records()[0].origin, Origin::Guide);
    EXPECT_EQ(read.history.Records()[0].start, InstantAt(At(2026, 5, 4, 19, 30), kBrasilia));
}

TEST(HistoryTest, AnEntryIsTheSameWhicheverWayItsKeyIsWritten) {
    // Next year's January as the key of December has it (month 13), the same
    // entry read back in January (month 01), and a special entry's key in
    // capitals as its line gives it back.
    const std::string december = KeyOf(13, 2, 20, 30, 5, "Jornal Nacional", 2027);
    const std::string january = KeyOf(1, 2, 20, 30, 5, "Jornal Nacional", 2027);
    // Month 13 and month 01 of the same day give one identity, so an entry written in December is
    // found again in January.
    EXPECT_EQ(rules::EntryIdentity(december), rules::EntryIdentity(january));
    // A special entry's key compares like a normal key whose title is in capitals.
    EXPECT_EQ(
        rules::EntryIdentity(KeyOf(1, 2, 20, 30, 5, "Jornal Nacional", 2027, EntryKind::Special)),
        rules::EntryIdentity(KeyOf(1, 2, 20, 30, 5, "JORNAL NACIONAL", 2027)));
    // Each of minute, channel, title and year changes the identity.
    for (const std::string& other : {KeyOf(1, 2, 20, 35, 5, "Jornal Nacional", 2027),
                                     KeyOf(1, 2, 20, 30, 4, "Jornal Nacional", 2027),
                                     KeyOf(1, 2, 20, 30, 5, "Jornal Hoje", 2027),
                                     KeyOf(1, 2, 20, 30, 5, "Jornal Nacional", 2028)}) {
        EXPECT_NE(rules::EntryIdentity(other), rules::EntryIdentity(january)) << other;
    }
    // A key that cannot be read has an empty identity.
    EXPECT_EQ(rules::EntryIdentity("curta"), "");

    const History history(SomeRecords());
    // The typed record was stored under the month-13 key and is found with the month-01 one.
    ASSERT_NE(history.ForEntry(january), nullptr);
    EXPECT_EQ(history.ForEntry(january)->seriesKey, "jornal nacional");
}

TEST(HistoryTest, ADeletionIsRecordedOnTheEntrysRecordOrAsATypedOne) {
    History history(SomeRecords());
    const std::string byRule = SomeRecords()[0].entryKey;
    // The key has a record, so that record is marked deleted and no record is added.
    EXPECT_TRUE(history.NoteDeleted(byRule, kBrasilia));
    EXPECT_TRUE(history.Records()[0].deleted);
    // Noting the same deletion again changes nothing and returns false.
    EXPECT_FALSE(history.NoteDeleted(byRule, kBrasilia));
    EXPECT_EQ(history.Size(), 3u);

    // A key with no record in the history: a typed record is made from the key alone.
    const std::string typed = KeyOf(5, 7, 21, 15, 12, "Terra Brava - Ep. 205 (Rep.)", 2026);
    EXPECT_TRUE(history.NoteDeleted(typed, kBrasilia));
    ASSERT_EQ(history.Size(), 4u);
    const HistoryRecord& made = history.Records()[3];
    EXPECT_EQ(made.origin, Origin::Typed);
    EXPECT_TRUE(made.deleted);
    // Start, channel, series key and episode are all taken from the key. The series key is the
    // title in lower case without " - Ep. 205 (Rep.)", and the episode is e205.
    EXPECT_EQ(made.start, InstantAt(At(2026, 5, 7, 21, 15), kBrasilia));
    EXPECT_EQ(made.channel, 12);
    EXPECT_EQ(made.seriesKey, "terra brava");
    EXPECT_EQ(made.episode.Text(), "e205");
    EXPECT_EQ(made.entryKey, typed);
}

TEST(HistoryTest, OldShowingsArePrunedAndTheHistoryStaysBounded) {
    const auto now = InstantAt(At(2026, 11, 1, 12, 0), kBrasilia);
    History history;
    // One showing a day past the kept span and one a day inside it.
    for (const int daysAgo : {History::kKeptFor.count() + 1, History::kKeptFor.count() - 1}) {
        HistoryRecord record;
        record.start = now - std::chrono::days{daysAgo};
        record.seriesKey = std::to_string(daysAgo);
        history.Add(record);
    }
    // Prune returns true only when it removed something, as the second call shows.
    EXPECT_TRUE(history.Prune(now));
    ASSERT_EQ(history.Size(), 1u);
    EXPECT_EQ(history.Records()[0].seriesKey, std::to_string(History::kKeptFor.count() - 1));
    EXPECT_FALSE(history.Prune(now));

    // Beyond the most records kept, the oldest showings go first, whatever
    // the order they were added in.
    History full;
    for (std::size_t i = 0; i < History::kMostRecords + 2; ++i) {
        HistoryRecord record;
        // Even i start i minutes ago and odd i start kMostRecords * 3 - i minutes ago, so recent
        // and old showings alternate. With i = 1 the start is 3N − 1 minutes back, the oldest of
        // all. Adding them in this order proves pruning goes by start and not by position.
        record.start = now - std::chrono::minutes{i % 2 == 0 ? i : History::kMostRecords * 3 - i};
        full.Add(record);
    }
    const auto oldest =
        std::min_element(full.Records().begin(), full.Records().end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; })
            ->start;
    EXPECT_TRUE(full.Prune(now));
    EXPECT_EQ(full.Size(), History::kMostRecords);
    for (const HistoryRecord& record : full.Records()) {
        // Strictly greater: the oldest showing is among the two removed.
        EXPECT_GT(record.start, oldest);
    }
}

TEST(HistoryTest, DescriptionsAtLeastNinetyPercentTheSameAreOneDescription) {
    // Twenty words; the variants change some of them, or their order.
    const std::string twenty =
        "um dois tres quatro cinco seis sete oito nove dez onze doze treze quatorze quinze "
        "dezesseis dezessete dezoito dezenove vinte";
    struct Case {
        const char* what;
        std::string other;
        bool same;
    };
    // Word counts behind each case. Two changed words leave 18 of 20 (90 %) and pass, while three
    // leave 17 of 20 (85 %) and fail. One extra word gives 20 of 21 (about 95 %) and passes, while
    // three extra give 20 of 23 (about 87 %) and fail.
    const Case cases[] = {
        {"the same, in capitals and accents, another order",
         "VINTE Um Dois Três Quatro Cinco Seis Sete Oito Nove Dez Onze Doze Treze Quatorze "
         "Quinze Dezesseis Dezessete Dezoito Dezenove",
         true},
        {"two words of twenty changed: 90 %",
         "um dois tres quatro cinco seis sete oito nove dez onze doze treze quatorze quinze "
         "dezesseis dezessete dezoito outra coisa",
         true},
        {"three changed: 85 %",
         "um dois tres quatro cinco seis sete oito nove dez onze doze treze quatorze quinze "
         "dezesseis dezessete mais outra coisa",
         false},
        {"one word more: 20 of 21", twenty + " vinte", true},
        {"three words more: 20 of 23", twenty + " e mais algo", false},
    };
    const DescriptionPrint print = DescriptionPrint::Of(twenty);
    EXPECT_EQ(print.Words(), 20u);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Checked both ways, so the comparison must not depend on which print comes first.
        EXPECT_EQ(rules::AlmostSame(print, DescriptionPrint::Of(test.other)), test.same);
        EXPECT_EQ(rules::AlmostSame(DescriptionPrint::Of(test.other), print), test.same);
    }
    // A description of fewer than twelve words says too little.
    const std::string eleven = "um dois tres quatro cinco seis sete oito nove dez onze";
    // Below twelve words even identical descriptions are not counted as the same.
    EXPECT_FALSE(rules::AlmostSame(DescriptionPrint::Of(eleven), DescriptionPrint::Of(eleven)));
    EXPECT_TRUE(rules::AlmostSame(DescriptionPrint::Of(eleven + " doze"),
                                  DescriptionPrint::Of(eleven + " doze")));
    // The print reads back, and nothing else does.
    EXPECT_EQ(DescriptionPrint::FromText(print.Text()), print);
    // An empty text reads as the default print, while malformed texts read as nothing.
    EXPECT_EQ(DescriptionPrint::FromText(""), DescriptionPrint());
    for (const char* text : {"xyz", "123456789", "2 1", "12,34"}) {
        EXPECT_FALSE(DescriptionPrint::FromText(text)) << text;
    }
}

}  // namespace
}  // namespace rolmena::testing
