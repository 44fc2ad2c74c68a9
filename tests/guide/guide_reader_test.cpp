/*
 * Tests for the guide reader: each test writes XMLTV bytes into its own temporary folder, or takes
 * a sample guide, and reads it with ReadGuideFile or a GuideReader. The checks cover the resulting
 * Guide and the read report. On the Guide side: channels, programme fields, stops filled from the
 * next start, per-channel order and now/next lookups. On the report side: status, grouped skips,
 * and failure sentences in Portuguese with file and line. Later tests cover declared encodings,
 * UTF-16, gzip members, part-by-part reading with progress and a stopping callback, truncated
 * files and inputs that are no guide at all.
 */
#include "guide/guide_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

using guide::Guide;
using guide::GuideRead;
using guide::ReadGuideFile;
using guide::ReadStatus;
using guide::StopKind;

// Each test gets a fresh TempDir, so files written by one test never reach another.
class GuideReaderTest : public ::testing::Test {
  protected:
    // Returns the path so a call can feed ReadGuideFile directly; tests that loop reuse one name
    // and rely on each write replacing the previous bytes.
    std::filesystem::path Write(std::string_view name, std::string_view bytes) {
        const std::filesystem::path file = dir_.Path() / name;
        WriteBytes(file, bytes);
        return file;
    }
    // Always names the file guia.xml, a name without .gz, and wraps the body with GuideXml so
    // tests write only the channels and programmes.
    GuideRead ReadXml(std::string_view body) {
        return ReadGuideFile(Write("guia.xml", GuideXml(body)));
    }

    TempDir dir_;
};

TEST_F(GuideReaderTest, ReadsTheXmltvProjectsSampleFile) {
    const GuideRead read = ReadGuideFile(RealGuide("xmltv-test.xml"));
    EXPECT_EQ(read.report.status, ReadStatus::Clean);
    EXPECT_FALSE(read.report.failure.has_value());
    EXPECT_TRUE(read.report.skipped.empty());

    const Guide& guide = read.guide;
    ASSERT_EQ(guide.Channels().size(), 2u);
    EXPECT_EQ(guide.Channels()[0].id, "3sat.de");
    EXPECT_EQ(guide.Channels()[0].displayNames, std::vector<std::string>{"3SAT"});
    EXPECT_EQ(guide.Channels()[1].displayNames, (std::vector<std::string>{"ARD", "Das Erste"}));
    EXPECT_TRUE(guide.Channels()[1].described);
    // Neither display name starts with a number, so the channel gets none.
    EXPECT_FALSE(guide.Channels()[1].number.has_value());

    ASSERT_EQ(guide.ProgrammeCount(), 1u);
    const guide::Programme programme = guide.ProgrammeAt(0);
    // The channel is an index into Channels(), not the id: 0 is "3sat.de".
    EXPECT_EQ(programme.channel, 0u);
    EXPECT_EQ(Seconds(programme.start), Utc(2000, 6, 3, 16, 33));
    // The last programme of its channel, with no stop: nobody knows its end.
    EXPECT_EQ(programme.stopKind, StopKind::Unknown);
    EXPECT_FALSE(programme.stop.has_value());
    // Two titles and neither in Portuguese: the first. Video, subtitles and
    // the country are passed over.
    EXPECT_EQ(programme.title, "blah");
    EXPECT_EQ(programme.description, "Blah Blah Blah.");
    // The episode text comes from the xmltv_ns numbers "2 . 9 . 0/1", which count from zero:
    // season 2 and episode 9 become T3 E10, and the part is not shown.
    EXPECT_EQ(programme.episode, "T3 E10");
    EXPECT_TRUE(programme.categories.empty());
    EXPECT_EQ(programme.credits,
              (std::vector<guide::Credit>{{"director", "blah"}, {"actor", "a"}, {"actor", "b"}}));
    EXPECT_EQ(programme.date, "19901011");
    EXPECT_EQ(programme.ratings, (std::vector<guide::Rating>{{"MPAA", "PG"}}));
    // Star ratings keep only the value text, here "3/3".
    EXPECT_EQ(programme.starRatings, std::vector<std::string_view>{"3/3"});
    EXPECT_EQ(programme.episodeXmltvNs, "2 . 9 . 0/1");
    EXPECT_EQ(programme.episodeOnScreen, "");
    EXPECT_FALSE(programme.length.has_value());
    EXPECT_FALSE(programme.isNew || programme.previouslyShown || programme.premiere);
}

TEST_F(GuideReaderTest, KeepsWhatEachProgrammeCarries) {
    const GuideRead read = ReadXml(R"(
<programme channel="c" start="20240101100000">
  <title>Filme</title>
  <credits>
    <director>Ana Lima</director><actor role="Rita">Rita  Sousa<image>r.jpg</image></actor>
    <narrator>Voz Nova</narrator><actor/><presenter>Nuno Costa</presenter>
  </credits>
  <date>2019</date><date>2020</date>
  <length units="hours">2</length>
  <episode-num system="onscreen">T2 E5</episode-num>
  <episode-num system="xmltv_ns">1.4.</episode-num>
  <new/><premiere>Estreia</premiere>
  <rating system="ClassInd"><value>12</value><value>14</value><icon src="12.png"/></rating>
  <rating><value>L</value></rating>
  <star-rating system="IMDB"><value>7/10</value></star-rating>
  <star-rating><value>3/5</value></star-rating>
</programme>
<programme channel="c" start="20240101120000">
  <title>Reprise</title><previously-shown start="20231201"/>
  <episode-num system="xmltv_ns">0.0.0/2</episode-num>
  <length units="seconds">5370</length>
</programme>
<programme channel="c" start="20240101130000"><title>Sem nada</title>
  <length units="minutos">30</length><credits/><rating system="X"/></programme>
<programme channel="c" start="20240101140000"><title>Curto</title>
  <length units="minutes"> 45 </length></programme>
)");
    EXPECT_EQ(read.report.status, ReadStatus::Clean);
    ASSERT_EQ(read.guide.ProgrammeCount(), 4u);
    const guide::Programme film = read.guide.ProgrammeAt(0);
    // The parts as the file names them, in its order; an actor's picture is
    // not part of the name, and an empty credit is none.
    EXPECT_EQ(film.credits, (std::vector<guide::Credit>{{"director", "Ana Lima"},
                                                        {"actor", "Rita Sousa"},
                                                        {"narrator", "Voz Nova"},
                                                        {"presenter", "Nuno Costa"}}));
    EXPECT_EQ(film.date, "2019");
    // Two hours, converted: 2 × 60 = 120 minutes.
    EXPECT_EQ(film.length, std::chrono::minutes(120));
    // With both systems present, the episode shown is the onscreen text, not one derived from
    // "1.4.".
    EXPECT_EQ(film.episode, "T2 E5");
    EXPECT_EQ(film.episodeOnScreen, "T2 E5");
    EXPECT_EQ(film.episodeXmltvNs, "1.4.");
    EXPECT_TRUE(film.isNew);
    EXPECT_TRUE(film.premiere);
    EXPECT_FALSE(film.previouslyShown);
    // Only the first value of each rating is kept ("12", not "14"), the icon is ignored, and a
    // rating without a system keeps an empty system.
    EXPECT_EQ(film.ratings, (std::vector<guide::Rating>{{"ClassInd", "12"}, {"", "L"}}));
    EXPECT_EQ(film.starRatings, (std::vector<std::string_view>{"7/10", "3/5"}));

    // The previously-shown element alone sets the rerun flag, whatever its start attribute holds.
    const guide::Programme rerun = read.guide.ProgrammeAt(1);
    EXPECT_TRUE(rerun.previouslyShown);
    EXPECT_FALSE(rerun.isNew || rerun.premiere);
    // "0.0.0/2" counts from zero, so season 0 and episode 0 become T1 E1; the part count is
    // dropped.
    EXPECT_EQ(rerun.episode, "T1 E1");
    EXPECT_EQ(rerun.episodeOnScreen, "");
    EXPECT_EQ(rerun.episodeXmltvNs, "0.0.0/2");
    // 89.5 minutes: the nearest whole minute.
    EXPECT_EQ(rerun.length, std::chrono::minutes(90));
    EXPECT_TRUE(rerun.credits.empty());

    // Units the format does not know give no length; empty groups nothing.
    const guide::Programme bare = read.guide.ProgrammeAt(2);
    EXPECT_FALSE(bare.length.has_value());
    EXPECT_TRUE(bare.credits.empty());
    // A rating with a system but no value adds no rating.
    EXPECT_TRUE(bare.ratings.empty());
    EXPECT_EQ(bare.date, "");
    // The empty credits and the valueless rating leave this record's extras count at zero.
    EXPECT_EQ(read.guide.RecordAt(2).extras, 0u);
    // Spaces around the number are trimmed before it is read.
    EXPECT_EQ(read.guide.ProgrammeAt(3).length, std::chrono::minutes(45));
}

TEST_F(GuideReaderTest, KeepsAProgrammeOnceHoweverItsSpacesAreWritten) {
    // Five copies of one programme, their texts padded differently.
    const GuideRead read = ReadGuideFile(RealGuide("xmltv-whitespace.xml"));
    EXPECT_EQ(read.report.status, ReadStatus::Clean);
    ASSERT_EQ(read.guide.ProgrammeCount(), 1u);
    EXPECT_EQ(read.guide.ProgrammeAt(0).title, "T");
    EXPECT_EQ(read.guide.ProgrammeAt(0).description, "Blah.");
    EXPECT_EQ(Seconds(read.guide.ProgrammeAt(0).start), Utc(2001, 8, 28, 23, 5));
    // The four duplicates form one skipped entry, counted and placed at the first duplicate's
    // line.
    ASSERT_EQ(read.report.skipped.size(), 1u);
    EXPECT_EQ(read.report.skipped[0].count, 4u);
    // A duplicate is not flagged as a problem, unlike the skips in the ProblemLines tests below.
    EXPECT_FALSE(read.report.skipped[0].problem);
    EXPECT_EQ(read.report.skipped[0].firstLine, 13u);
    // Duplicates are no fault of the file.
    EXPECT_TRUE(read.report.ProblemLines("x").empty());
}

TEST_F(GuideReaderTest, CollapsesWhiteSpaceWhereverItFalls) {
    // Texts are checked eight bytes at a time: a double space or a tab at
    // every place within and across those eight.
    std::string body;
    std::vector<std::string> expected;
    // Twenty positions place the gap at every offset of the first three eight-byte blocks,
    // including the boundaries at 8 and 16.
    for (std::size_t at = 0; at < 20; ++at) {
        // Each gap must become exactly one space: two spaces, a tab, a newline between spaces and
        // a CRLF pair.
        for (const char* gap : {"  ", "\t", " \n ", "\r\n"}) {
            std::string letters = "abcdefghijklmnopqrstuvwxyz";
            // For at = 2 the expected title is "abc defghijklmnopqrstuvwxyz".
            expected.push_back(letters.substr(0, at + 1) + " " + letters.substr(at + 1));
            // A distinct channel per programme keeps any two of the 80 from sharing both channel
            // and start.
            body += "<programme channel=\"c" + std::to_string(expected.size()) +
                    "\" start=\"20240101100000\"><title>" + letters.substr(0, at + 1) + gap +
                    letters.substr(at + 1) + "</title></programme>\n";
        }
    }
    const GuideRead read = ReadXml(body);
    // All 80 must survive, so ProgrammeAt(at) lines up with expected[at] in read order.
    ASSERT_EQ(read.guide.ProgrammeCount(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(read.guide.ProgrammeAt(at).title, expected[at]);
    }
}

TEST_F(GuideReaderTest, ReadsNamedZonesAndSkipsUnknownAttributes) {
    const GuideRead read = ReadGuideFile(RealGuide("xmltv-attrs.xml"));
    EXPECT_EQ(read.report.status, ReadStatus::Clean);
    ASSERT_EQ(read.guide.ProgrammeCount(), 1u);
    const guide::Programme programme = read.guide.ProgrammeAt(0);
    EXPECT_EQ(programme.title, "Attrib Rameau");
    EXPECT_EQ(Seconds(programme.start), Utc(2001, 8, 28, 23, 5));
    EXPECT_EQ(programme.stopKind, StopKind::Given);
    EXPECT_EQ(Seconds(*programme.stop), Utc(2001, 8, 28, 23, 30));
    // No <channel> describes it: kept, known by its id.
    ASSERT_EQ(read.guide.Channels().size(), 1u);
    EXPECT_FALSE(read.guide.Channels()[0].described);
    // With no display name, Name() gives the id.
    EXPECT_EQ(read.guide.Channels()[0].Name(), "bbc2.bbc.co.uk");
}

TEST_F(GuideReaderTest, OrdersEachChannelByStartAndFillsTheStopsItLacks) {
    // Programmes out of order, some with a stop and some without, one of
    // them lasting no time at all.
    const GuideRead read = ReadGuideFile(RealGuide("xmltv-intervals.xml"));
    EXPECT_EQ(read.report.status, ReadStatus::Clean);
    const Guide& guide = read.guide;
    ASSERT_EQ(guide.ProgrammeCount(), 6u);
    // ProgrammesOf gives read-order indices sorted by start; ProgrammeAt still uses read order.
    const auto list = guide.ProgrammesOf(0);
    // By start, equal starts in the order read.
    EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.end()),
              (std::vector<std::uint32_t>{0, 1, 3, 2, 4, 5}));
    // The first has no stop: it lasts until the next later start, 13:30.
    EXPECT_EQ(guide.ProgrammeAt(0).stopKind, StopKind::Implied);
    EXPECT_EQ(Seconds(*guide.ProgrammeAt(0).stop), Utc(2003, 2, 16, 13, 30));
    // A stop given in the file is kept, even when another programme starts earlier.
    EXPECT_EQ(Seconds(*guide.ProgrammeAt(3).stop), Utc(2003, 2, 16, 13, 10));
    EXPECT_EQ(Seconds(*guide.ProgrammeAt(2).stop), Utc(2003, 2, 16, 13, 30));

    using namespace std::chrono;
    // Builds an Instant from a UTC wall time on the guide's day.
    const auto at = [](int hour, int minute) {
        return guide::Instant(seconds(Utc(2003, 2, 16, hour, minute)));
    };
    // At 13:35 the last programme to start is 13:30's "On both" (position 4),
    // and 13:40's comes next.
    const Guide::NowAndNext halfPast = guide.NowAndNextOn(0, at(13, 35));
    EXPECT_EQ(halfPast.now, 4u);
    EXPECT_EQ(halfPast.next, 5u);
    // Before the first programme: nothing on, the first next.
    const Guide::NowAndNext early = guide.NowAndNextOn(0, at(12, 0));
    // Nothing starts by 12:00, so there is no current programme, and the first by start is next.
    EXPECT_FALSE(early.now.has_value());
    EXPECT_EQ(early.next, 0u);
    // After the last stop: nothing on and nothing next.
    const Guide::NowAndNext late = guide.NowAndNextOn(0, at(15, 0));
    // 15:00 is past every stop, so nothing is current and nothing follows.
    EXPECT_FALSE(late.now.has_value());
    EXPECT_FALSE(late.next.has_value());
}

TEST_F(GuideReaderTest, TimesAreInstantsAcrossASummerTimeChange) {
    const GuideRead read = ReadXml(R"(
<programme channel="rtp1.pt" start="20231029013000 +0100" stop="20231029011500 +0000">
  <title>Noite da mudança de hora</title></programme>
<programme channel="globo.br" start="20240101020000 +0300" stop="20240101020000 +0200">
  <title>Digitos iguais, uma hora</title></programme>
)");
    EXPECT_EQ(read.report.status, ReadStatus::Clean);
    ASSERT_EQ(read.guide.ProgrammeCount(), 2u);
    // 00:30 to 01:15 UTC: 45 minutes, though the digits say one less quarter.
    const guide::Programme across = read.guide.ProgrammeAt(0);
    EXPECT_EQ(Seconds(*across.stop) - Seconds(across.start), 45 * 60);
    // 02:00 +0300 is 23:00 UTC the day before, and 02:00 +0200 is 00:00 UTC: identical digits, yet
    // an hour apart.
    const guide::Programme same = read.guide.ProgrammeAt(1);
    EXPECT_EQ(Seconds(*same.stop) - Seconds(same.start), 60 * 60);
}

TEST_F(GuideReaderTest, AMissingStopIsTheNextStartOnTheSameChannel) {
    const GuideRead read = ReadXml(R"(
<programme channel="a" start="20240101100000"><title>A1</title></programme>
<programme channel="b" start="20240101103000"><title>B1</title></programme>
<programme channel="a" start="20240101110000"><title>A2</title></programme>
<programme channel="a" start="20240101120000" stop="20240101123000"><title>A3</title></programme>
<programme channel="b" start="20240101113000"><title>B2</title></programme>
)");
    const Guide& guide = read.guide;
    ASSERT_EQ(guide.ProgrammeCount(), 5u);
    // A1 ends at A2's start, 11:00; B1's 10:30 start belongs to another channel and does not
    // count.
    EXPECT_EQ(Seconds(*guide.ProgrammeAt(0).stop), Utc(2024, 1, 1, 11, 0));
    EXPECT_EQ(guide.ProgrammeAt(0).stopKind, StopKind::Implied);
    // B1 ends at B2's start even though A2 and A3 come between them in the file.
    EXPECT_EQ(Seconds(*guide.ProgrammeAt(1).stop), Utc(2024, 1, 1, 11, 30));
    // A2 ends where A3 starts, 12:00, not at A3's own given stop.
    EXPECT_EQ(Seconds(*guide.ProgrammeAt(2).stop), Utc(2024, 1, 1, 12, 0));
    EXPECT_EQ(guide.ProgrammeAt(3).stopKind, StopKind::Given);
    // B2 is the last on channel b and has no stop, so its end stays unknown.
    EXPECT_EQ(guide.ProgrammeAt(4).stopKind, StopKind::Unknown);
}

TEST_F(GuideReaderTest, PrefersPortugueseTextsThenTheFirst) {
    const GuideRead read = ReadXml(R"(
<programme channel="c" start="20240101100000">
  <title lang="en">The Clone</title><title lang="pt-BR">O Clone</title>
  <title lang="pt">O Clone (PT)</title>
  <sub-title lang="es">Capítulo uno</sub-title><sub-title lang="pt_PT">Capítulo um</sub-title>
  <desc lang="en">In English.</desc><desc>Sem língua.</desc>
  <category lang="en">Drama</category><category lang="pt">Novela</category>
  <category lang="pt">Drama</category><category lang="pt">Novela</category>
  <episode-num system="xmltv_ns">0.4.</episode-num><episode-num>Cap. 5</episode-num>
</programme>
<programme channel="c" start="20240101110000">
  <title lang="de">Tatort</title><title lang="en">Crime Scene</title>
  <category>Crime</category><category lang="en">Series</category>
  <episode-num system="xmltv_ns">.11/20.</episode-num>
</programme>
)");
    ASSERT_EQ(read.guide.ProgrammeCount(), 2u);
    const guide::Programme clone = read.guide.ProgrammeAt(0);
    // The first Portuguese title wins ("pt-BR"), before the later plain "pt" one.
    EXPECT_EQ(clone.title, "O Clone");
    // "pt_PT" counts as Portuguese too, with an underscore instead of a hyphen.
    EXPECT_EQ(clone.subTitle, "Capítulo um");
    // No Portuguese description: the first one is taken, and having no language does not make it
    // preferred.
    EXPECT_EQ(clone.description, "In English.");
    // When Portuguese categories exist, only they are kept, in file order and without the repeated
    // "Novela".
    EXPECT_EQ(clone.categories, (std::vector<std::string_view>{"Novela", "Drama"}));
    // What the screen shows wins over the season and episode numbers; both
    // are kept as given.
    EXPECT_EQ(clone.episode, "Cap. 5");
    EXPECT_EQ(clone.episodeOnScreen, "Cap. 5");
    EXPECT_EQ(clone.episodeXmltvNs, "0.4.");
    const guide::Programme tatort = read.guide.ProgrammeAt(1);
    EXPECT_EQ(tatort.title, "Tatort");
    // With no Portuguese category, all are kept, with or without a language.
    EXPECT_EQ(tatort.categories, (std::vector<std::string_view>{"Crime", "Series"}));
    // ".11/20." has no season, and episode 11 counts from zero: E12, with no T part.
    EXPECT_EQ(tatort.episode, "E12");
}

TEST_F(GuideReaderTest, ChannelsTakeTheirNumbersAndNamesFromTheFile) {
    const GuideRead read = ReadXml(R"(
<programme channel="sic.pt" start="20240101100000"><title>Primeiro Jornal</title></programme>
<channel id="globo.br"><display-name>13</display-name><display-name>Globo</display-name></channel>
<channel id="sic.pt"><display-name lang="pt">5 SIC</display-name></channel>
<channel id="3sat.de"><display-name>3sat</display-name></channel>
<channel><display-name>Sem id</display-name></channel>
<channel id="globo.br"><display-name>Rede Globo</display-name><display-name>Globo</display-name></channel>
)");
    const std::vector<guide::Channel>& channels = read.guide.Channels();
    // Three channels: the one without an id is skipped, and the second globo.br merges into the
    // first.
    ASSERT_EQ(channels.size(), 3u);
    // Named by a programme before its description: one channel all the same.
    EXPECT_EQ(channels[0].id, "sic.pt");
    EXPECT_TRUE(channels[0].described);
    // A display name that starts with a number followed by a space gives the channel number: "5
    // SIC" gives 5.
    EXPECT_EQ(channels[0].number, 5);
    EXPECT_EQ(channels[1].number, 13);
    // Names from both globo.br entries are joined in file order, and the repeated "Globo" appears
    // once.
    EXPECT_EQ(channels[1].displayNames, (std::vector<std::string>{"13", "Globo", "Rede Globo"}));
    // "3sat" starts with a digit but not a separate number, so no channel number.
    EXPECT_FALSE(channels[2].number.has_value());
    // The channel without an id is the only problem, and it is enough to mark the read
    // WithProblems.
    EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
    ASSERT_EQ(read.report.skipped.size(), 1u);
    EXPECT_EQ(read.report.skipped[0].reason, "canal sem identificação");
}

TEST_F(GuideReaderTest, SaysWhatItLeftOutNamingTheFileAndTheLine) {
    // The body starts with a newline, so the expected line numbers count from whatever GuideXml
    // writes before it.
    const std::filesystem::path file = Write("guia.xml", GuideXml(R"(
<programme start="20240101100000"><title>Sem canal</title></programme>
<programme channel="a"><title>Sem início</title></programme>
<programme channel="a" start="ontem"><title>Início inválido</title></programme>
<programme channel="a" start="20240101100000"></programme>
<programme channel="a" start="20240101110000"><title>  </title></programme>
<programme channel="a" start="20240101120000" stop="depois"><title>Fim inválido</title></programme>
<programme channel="a" start="20240101130000" stop="20240101120000"><title>Fim antes</title></programme>
<programme channel="a" start="20240101140000"><title>Bom</title></programme>
)"));
    const GuideRead read = ReadGuideFile(file);
    EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
    EXPECT_FALSE(read.report.failure.has_value());
    // The programmes with a bad stop stay, without it.
    ASSERT_EQ(read.guide.ProgrammeCount(), 3u);
    EXPECT_EQ(read.guide.ProgrammeAt(0).title, "Fim inválido");
    // Once its bad stop is dropped, each programme ends at the next start on channel a.
    EXPECT_EQ(read.guide.ProgrammeAt(0).stopKind, StopKind::Implied);
    EXPECT_EQ(read.guide.ProgrammeAt(1).stopKind, StopKind::Implied);
    // Messages quote the path as given, in double quotes.
    const std::string name = "\"" + file.string() + "\"";
    // Lines come in file order. The empty title and the title of only spaces count as one kind of
    // problem, grouped with a count and the first line.
    EXPECT_EQ(read.report.ProblemLines(file),
              (std::vector<std::string>{
                  name + ", linha 4: programa sem canal.",
                  name + ", linha 5: programa sem horário de início.",
                  name + ", linha 6: programa com horário de início inválido.",
                  name + ", linha 7: programa sem título (2 vezes, a primeira nesta linha).",
                  name + ", linha 9: horário de fim inválido, deixado de lado.",
                  name + ", linha 10: horário de fim antes do início, deixado de lado.",
              }));
}

// The same guide in each encoding a prolog may declare.
TEST_F(GuideReaderTest, HonoursTheDeclaredEncoding) {
    // Shared UTF-8 prefix; the single-byte cases below spell the same text out in their own bytes.
    const std::string body =
        "<tv><channel id=\"a\"><display-name>Canal Saúde</display-name></channel>"
        "<programme channel=\"a\" start=\"20240101100000\"><title>";
    // Each case pairs the raw file bytes with the title that must come out in UTF-8.
    const struct {
        const char* what;
        std::string bytes;
        const char* title;
    } cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body + "Notícias €</title>",
         "Notícias €"},
        {"no declaration", body + "Notícias</title>", "Notícias"},
        // Latin-1 as the web reads it: the code page's quotes in 0x93, 0x94.
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
             std::string("<tv><channel id=\"a\"><display-name>Canal Sa\xfa"
                         "de</display-name></channel><programme channel=\"a\" "
                         "start=\"20240101100000\"><title>Not\xed"
                         "cias \x93"
                         "Especial\x94</title>"),
         "Notícias “Especial”"},
        {"Windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?>" +
             std::string("<tv><channel id=\"a\"><display-name>Canal Sa\xfa"
                         "de</display-name></channel><programme channel=\"a\" "
                         "start=\"20240101100000\"><title>Not\xed"
                         "cias \x80</title>"),
         "Notícias €"},
        {"ISO-8859-15",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>" +
             std::string("<tv><channel id=\"a\"><display-name>Canal Sa\xfa"
                         "de</display-name></channel><programme channel=\"a\" "
                         "start=\"20240101100000\"><title>Not\xed"
                         "cias \xa4</title>"),
         "Notícias €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case ends with the same closing tags.
        const GuideRead read = ReadGuideFile(Write("guia.xml", c.bytes + "</programme></tv>\n"));
        // On a mismatch, the failure text is printed to explain it.
        EXPECT_EQ(read.report.status, ReadStatus::Clean) << read.report.failure.value_or("");
        ASSERT_EQ(read.guide.ProgrammeCount(), 1u);
        EXPECT_EQ(read.guide.ProgrammeAt(0).title, c.title);
        // The channel name must come out the same in every encoding.
        EXPECT_EQ(read.guide.Channels()[0].Name(), "Canal Saúde");
    }
}

TEST_F(GuideReaderTest, ReadsUtf16WithItsByteOrderMark) {
    const std::u16string text =
        u"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><tv><programme channel=\"a\" "
        u"start=\"20240101100000\"><title>Ação</title></programme></tv>";
    std::string bytes;
    // Each UTF-16 unit is written low byte first, including the byte order mark, giving a
    // little-endian file.
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    const GuideRead read = ReadGuideFile(Write("guia.xml", bytes));
    EXPECT_EQ(read.report.status, ReadStatus::Clean) << read.report.failure.value_or("");
    ASSERT_EQ(read.guide.ProgrammeCount(), 1u);
    EXPECT_EQ(read.guide.ProgrammeAt(0).title, "Ação");
}

TEST_F(GuideReaderTest, ReadsAGzippedFileLikeThePlainOneWhateverItsName) {
    // The plain read is the reference that both compressed forms must match.
    const std::string plain = ReadBytes(RealGuide("xmltv-intervals.xml"));
    const GuideRead fromPlain = ReadGuideFile(RealGuide("xmltv-intervals.xml"));
    // One member, or two joined as `cat a.gz b.gz` joins them; the second
    // half's name does not say it is compressed.
    const std::size_t half = plain.size() / 2;
    for (const auto& [name, bytes] : {
             std::pair<std::string, std::string>{"guia.xml.gz", Gzipped(plain)},
             {"guia.xml", Gzipped(plain.substr(0, half)) + Gzipped(plain.substr(half))},
         }) {
        SCOPED_TRACE(name);
        const GuideRead read = ReadGuideFile(Write(name, bytes));
        EXPECT_EQ(read.report.status, ReadStatus::Clean) << read.report.failure.value_or("");
        // Same programme count, titles and stops as the plain file, so the order and filled stops
        // match too.
        ASSERT_EQ(read.guide.ProgrammeCount(), fromPlain.guide.ProgrammeCount());
        for (std::size_t at = 0; at < read.guide.ProgrammeCount(); ++at) {
            EXPECT_EQ(read.guide.ProgrammeAt(at).title, fromPlain.guide.ProgrammeAt(at).title);
            EXPECT_EQ(read.guide.ProgrammeAt(at).stop, fromPlain.guide.ProgrammeAt(at).stop);
        }
    }
}

// A guide of several channels, big enough to come in many parts.
std::string ManyProgrammes(int channels, int perChannel) {
    // Channels first, each with an id "c<n>" and a display name.
    std::string body;
    for (int channel = 0; channel < channels; ++channel) {
        body += "<channel id=\"c" + std::to_string(channel) + "\"><display-name>Canal " +
                std::to_string(channel) + "</display-name></channel>\n";
    }
    // Slots outside and channels inside, so the file interleaves the channels, as real guides
    // often do.
    for (int slot = 0; slot < perChannel; ++slot) {
        for (int channel = 0; channel < channels; ++channel) {
            using namespace std::chrono;
            // Slots are 30 minutes apart from midnight on 2024-01-01; slot 49 is 1,470 minutes
            // later, giving "20240102003000".
            const sys_time<minutes> at = sys_days(2024y / 1 / 1) + minutes(30 * slot);
            const year_month_day date(floor<days>(at));
            const hh_mm_ss time(at - floor<days>(at));
            // Fourteen digits plus the terminator fit easily in 32 bytes.
            char start[32];
            std::snprintf(
                start, sizeof start, "%04d%02u%02u%02ld%02ld00", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()));
            // An explicit +0000 offset makes each start the UTC time computed above; the
            // description pads the file so it spans many parts.
            body += "<programme channel=\"c" + std::to_string(channel) + "\" start=\"" + start +
                    " +0000\"><title>Programa " + std::to_string(slot) +
                    "</title><desc>Uma descrição que ocupa algum espaço no arquivo, como as "
                    "dos guias de verdade.</desc></programme>\n";
        }
    }
    return GuideXml(body);
}

TEST_F(GuideReaderTest, GivesTheGuideAPartAtATimeInOrder) {
    // Five channels × 2,000 slots make 10,000 programmes.
    const std::filesystem::path file = Write("guia.xml", ManyProgrammes(5, 2000));
    guide::GuideReader reader(file);
    double progress = 0.0;
    int parts = 0;
    // Each call reads up to 16 KiB, and returns false once the file is done.
    while (reader.ReadSome(16 * 1024)) {
        ++parts;
        // Progress must grow strictly with every part, ending at exactly 1.0.
        EXPECT_GT(reader.Progress(), progress);
        progress = reader.Progress();
        // Between parts the guide is whole: every channel in order, every
        // programme but each channel's last with its stop.
        const Guide& guide = reader.CurrentGuide();
        for (std::size_t channel = 0; channel < guide.Channels().size(); ++channel) {
            const auto list = guide.ProgrammesOf(channel);
            for (std::size_t at = 0; at + 1 < list.size(); ++at) {
                // Programmes on a channel are 30 minutes apart, so each stop, filled from the next
                // start, must equal that start at every part boundary.
                EXPECT_EQ(guide.RecordAt(list[at]).stop, guide.RecordAt(list[at + 1]).start);
            }
        }
    }
    // At 16 KiB a part, 10,000 programmes must take more than ten parts.
    EXPECT_GT(parts, 10);
    EXPECT_EQ(reader.Progress(), 1.0);
    EXPECT_EQ(reader.Report().status, ReadStatus::Clean);
    EXPECT_EQ(reader.CurrentGuide().ProgrammeCount(), 10000u);

    // The callback sees each part's new programmes, and can stop the reading.
    std::size_t seen = 0;
    const GuideRead stopped =
        ReadGuideFile(file, [&seen](const Guide& guide, std::size_t firstNew, double) {
            // firstNew equals the count before this part, which is 0 on the first call.
            EXPECT_EQ(firstNew, seen);
            seen = guide.ProgrammeCount();
            return false;
        });
    EXPECT_GT(seen, 0u);
    EXPECT_LT(stopped.guide.ProgrammeCount(), 10000u);
    // Reading stops with exactly the programmes the callback saw.
    EXPECT_EQ(stopped.guide.ProgrammeCount(), seen);
}

TEST_F(GuideReaderTest, AFileThatStopsHalfWayGivesWhatCameBefore) {
    const std::string whole = ManyProgrammes(2, 50);
    // Cut just before the 31st slot's title, in the middle of a programme element.
    const std::string cut = whole.substr(0, whole.find("Programa 30<"));
    // Counting the newlines left puts the failure on the last, unfinished line, lines + 1.
    const std::size_t lines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n'));
    for (const auto& [name, bytes, message] : {
             std::tuple<std::string, std::string, std::string>{
                 "guia.xml", cut, "o arquivo termina antes do fim do guia."},
             {"guia.xml.gz", Gzipped(whole).substr(0, Gzipped(whole).size() / 2),
              "o arquivo compactado termina antes do fim."},
         }) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = Write(name, bytes);
        const GuideRead read = ReadGuideFile(file);
        EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
        // Some programmes before the cut survive, but fewer than the whole 100.
        EXPECT_GT(read.guide.ProgrammeCount(), 10u);
        EXPECT_LT(read.guide.ProgrammeCount(), 100u);
        ASSERT_TRUE(read.report.failure.has_value());
        EXPECT_TRUE(read.report.failure->starts_with("\"" + file.string() + "\", linha "));
        EXPECT_TRUE(read.report.failure->ends_with(message)) << *read.report.failure;
        // Only the plain file can be checked for an exact line; the compressed cut falls wherever
        // half of the compressed size lands.
        if (name == "guia.xml") {
            EXPECT_EQ(*read.report.failure, "\"" + file.string() + "\", linha " +
                                                std::to_string(lines + 1) + ": " + message);
        }
    }
}

TEST_F(GuideReaderTest, AFileThatIsNoGuideIsUnreadable) {
    // Never written, so the path does not exist.
    const std::filesystem::path missing = dir_.Path() / "nao-existe.xml";
    const struct {
        const char* what;
        std::filesystem::path file;
        std::string failure;
    } cases[] = {
        {"missing", missing,
         "Não foi possível abrir o arquivo \"" + missing.string() + "\": o arquivo não existe."},
        {"a folder", dir_.Path(),
         "Não foi possível abrir o arquivo \"" + dir_.Path().string() +
             "\": é uma pasta, não um arquivo."},
        {"a device", "/dev/null",
         "Não foi possível abrir o arquivo \"/dev/null\": é um dispositivo, não um arquivo "
         "comum."},
        {"empty", Write("vazio.xml", ""),
         "\"" + (dir_.Path() / "vazio.xml").string() + "\", linha 1: o arquivo está vazio."},
        {"another XML format", Write("feed.xml", "<?xml version=\"1.0\"?>\n<rss><channel/></rss>"),
         "\"" + (dir_.Path() / "feed.xml").string() +
             "\", linha 2: não é um guia XMLTV: o elemento principal é <rss>, e não <tv>."},
        {"not XML", Write("lista.m3u", "#EXTM3U\n#EXTINF:-1,RTP1\nhttp://example.invalid/1\n"),
         "\"" + (dir_.Path() / "lista.m3u").string() +
             "\", linha 1: o XML está malformado (erro de sintaxe)."},
        {"binary", Write("imagem.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
         "\"" + (dir_.Path() / "imagem.png").string() +
             "\", linha 1: há um caractere inválido para XML (codificação errada ou arquivo "
             "danificado)."},
        {"damaged gzip",
         Write("guia.xml.gz", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xff\xff\xff", 14)),
         "\"" + (dir_.Path() / "guia.xml.gz").string() +
             "\", linha 1: o arquivo compactado está danificado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GuideRead read = ReadGuideFile(c.file);
        // Every one is Unreadable, with the exact sentence and no programmes at all.
        EXPECT_EQ(read.report.status, ReadStatus::Unreadable);
        EXPECT_EQ(read.report.failure.value_or(""), c.failure);
        EXPECT_EQ(read.guide.ProgrammeCount(), 0u);
    }
}

// Whatever the parser finds wrong is told in Portuguese, as one sentence.
TEST_F(GuideReaderTest, SaysWhatIsWrongWithTheXmlInPortuguese) {
    const struct {
        const char* xml;
        const char* problem;
    } cases[] = {
        {"<tv><channel id=\"a\" id=\"b\"/></tv>", "um elemento tem o mesmo atributo duas vezes."},
        {"<tv><programme channel=\"a\" start=\"20240101100000\"><title>&#1;</title></programme>"
         "</tv>",
         "uma referência de caractere (&#...;) indica um caractere que o XML não permite."},
        {"\n<?xml version=\"1.0\"?><tv/>",
         "a declaração <?xml ...?> não está no começo do arquivo."},
        {"<?xml version=\"1.0\" encoding?><tv/>", "a declaração <?xml ...?> está malformada."},
        {"<!DOCTYPE tv PUBLIC \"{x}\" \"x.dtd\"><tv/>",
         "o identificador público do DOCTYPE tem caracteres que o XML não permite."},
        {"<!DOCTYPE tv [<!NOTATION n SYSTEM \"n\"><!ENTITY e SYSTEM \"x\" NDATA n>]><tv>&e;</tv>",
         "o texto se refere a uma entidade binária, que não pode ser lida como texto."},
        {"<!DOCTYPE tv [<!ENTITY e SYSTEM \"x\">]><tv a=\"&e;\"/>",
         "um atributo se refere a uma entidade externa."},
        {"<!DOCTYPE tv [<!ENTITY e \"<a>\">]><tv>&e;</tv>",
         "uma entidade do arquivo abre um elemento que não fecha."},
        {"<!DOCTYPE tv [<!ENTITY % p \"x\"><!ENTITY e \"%p;\">]><tv/>",
         "o arquivo usa entidades de parâmetro onde o XML não as permite."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::filesystem::path file = Write("guia.xml", c.xml);
        const GuideRead read = ReadGuideFile(file);
        // The failure sentence is rebuilt from failureLine, so both must agree.
        EXPECT_EQ(read.report.failure.value_or(""), "\"" + file.string() + "\", linha " +
                                                        std::to_string(read.report.failureLine) +
                                                        ": " + c.problem);
        // The same without the file, the line and the period, for a sentence
        // of another's.
        EXPECT_EQ(read.report.failureReason + ".", c.problem);
    }

    // A page that came instead of a guide: its problem stands alone inside
    // someone else's parentheses.
    const GuideRead page = ReadGuideFile(
        Write("guia.xml", "<!DOCTYPE html>\n<html><body>Entre com o seu quarto</body></html>"));
    EXPECT_EQ(page.report.failureReason,
              "não é um guia XMLTV: o elemento principal é <html>, e não <tv>");
    EXPECT_EQ(page.report.failureLine, 2u);
    const GuideRead missing = ReadGuideFile(dir_.Path() / "nenhum.xml");
    EXPECT_EQ(missing.report.failureReason,
              "não foi possível abrir o arquivo: o arquivo não existe");
    EXPECT_EQ(missing.report.failureLine, 0u);
}

TEST_F(GuideReaderTest, WritesNumbersAsPortugueseDoes) {
    // Thousands are grouped with dots; the last number is the largest uint64_t.
    for (const auto& [number, text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0, "0"},
             {999, "999"},
             {1000, "1.000"},
             {123456, "123.456"},
             {1234567, "1.234.567"},
             {18446744073709551615u, "18.446.744.073.709.551.615"}}) {
        EXPECT_EQ(guide::PortugueseNumber(number), text);
    }
    // Lines and counts past a thousand, in a file that stops after 1,234
    // programmes without a title, on lines 3 to 1,236.
    std::string guide = "<?xml version=\"1.0\"?>\n<tv>\n";
    for (int at = 0; at < 1234; ++at) {
        guide += "<programme channel=\"a\" start=\"20240101100000\"></programme>\n";
    }
    const std::filesystem::path file = Write("guia.xml", guide);
    const std::string name = "\"" + file.string() + "\"";
    // The failure comes first, then the grouped skip, both with dotted numbers.
    EXPECT_EQ(ReadGuideFile(file).report.ProblemLines(file),
              (std::vector<std::string>{
                  name + ", linha 1.237: o arquivo termina antes do fim do guia.",
                  name + ", linha 3: programa sem título (1.234 vezes, a primeira nesta linha).",
              }));
}

}  // namespace
}  // namespace rolmena::testing
