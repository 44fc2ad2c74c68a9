// Files written to harm whoever reads them: they must give no secret away,
// end quickly and stay within bounds.
#include <gtest/gtest.h>

#include <string>

#include "guide/guide_reader.h"
#include "guide_files.h"

namespace rolmena::testing {
namespace {

using guide::GuideRead;
using guide::ReadGuideFile;
using guide::ReadStatus;

// A marker written into a file beside the guide. Finding it anywhere in what the reader returns
// would mean that file's contents were pulled into the guide.
constexpr const char* kSecret = "SEGREDO-7f3a9c";

// Each test writes its inputs under dir_, a temporary directory. Writing "guia.xml" again inside a
// loop replaces the file of the case before.
class HostileFilesTest : public ::testing::Test {
  protected:
    std::filesystem::path Write(std::string_view name, std::string_view bytes) {
        const std::filesystem::path file = dir_.Path() / name;
        WriteBytes(file, bytes);
        return file;
    }

    // Every text of the guide, one after another.
    static std::string EverythingIn(const guide::Guide& guide) {
        // Joins channel ids, display names and each programme's title, sub-title, description,
        // episode and categories with "|". A single find then covers every place a declared entity
        // lands in the files below: display-name, title and desc.
        std::string all;
        for (const guide::Channel& channel : guide.Channels()) {
            all += channel.id + "|";
            for (const std::string& name : channel.displayNames) {
                all += name + "|";
            }
        }
        for (std::size_t at = 0; at < guide.ProgrammeCount(); ++at) {
            const guide::Programme programme = guide.ProgrammeAt(at);
            all += std::string(programme.title) + "|" + std::string(programme.subTitle) + "|" +
                   std::string(programme.description) + "|" + std::string(programme.episode);
            for (const std::string_view category : programme.categories) {
                all += "|" + std::string(category);
            }
        }
        return all;
    }

    TempDir dir_;
};

TEST_F(HostileFilesTest, NeverLoadsAnExternalEntityOrDtd) {
    // The DTD file declares titulo as the secret itself. Pulling that DTD in by either route would
    // put the secret into the title.
    const std::filesystem::path secret = Write("segredo.txt", kSecret);
    const std::filesystem::path dtd =
        Write("xmltv.dtd", "<!ENTITY titulo \"" + std::string(kSecret) + "\">\n");
    const std::string url = "file://" + secret.string();
    // Each case gives a DOCTYPE prolog and a title. &xxe; also appears in every case's display
    // name and description, and in the two DTD cases it is declared nowhere.
    const struct {
        const char* what;
        std::string prolog;
        std::string title;
    } cases[] = {
        {"a general entity naming a file", "<!DOCTYPE tv [<!ENTITY xxe SYSTEM \"" + url + "\">]>",
         "Antes &xxe; depois"},
        {"a plain path", "<!DOCTYPE tv [<!ENTITY xxe SYSTEM \"" + secret.string() + "\">]>",
         "Antes &xxe; depois"},
        {"an address", "<!DOCTYPE tv [<!ENTITY xxe SYSTEM \"http://127.0.0.1:9/x\">]>",
         "Antes &xxe; depois"},
        {"a parameter entity pulling in a DTD",
         "<!DOCTYPE tv [<!ENTITY % dtd SYSTEM \"file://" + dtd.string() + "\"> %dtd;]>",
         "Antes &titulo; depois"},
        {"the external DTD itself", "<!DOCTYPE tv SYSTEM \"" + dtd.string() + "\">",
         "Antes &titulo; depois"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GuideRead read = ReadGuideFile(Write(
            "guia.xml", "<?xml version=\"1.0\"?>\n" + c.prolog +
                            "\n<tv><channel id=\"a\"><display-name>&xxe;</display-name></channel>"
                            "<programme channel=\"a\" start=\"20240101100000\"><title>" +
                            c.title + "</title><desc>&xxe;</desc></programme></tv>\n"));
        const std::string everything = EverythingIn(read.guide);
        // The leak is checked before the counts, so it is reported even if the programme is lost.
        EXPECT_EQ(everything.find(kSecret), std::string::npos) << everything;
        // Nothing else is lost: the entity is left out, the programme kept.
        ASSERT_EQ(read.guide.ProgrammeCount(), 1u) << read.report.failure.value_or("");
        // "Antes &xxe; depois" comes back as "Antes depois": the reference is dropped and the
        // spaces on both sides of it collapse into one.
        EXPECT_EQ(read.guide.ProgrammeAt(0).title, "Antes depois");
        EXPECT_FALSE(read.report.failure.has_value());
        // The dropped references go to the report's skipped list instead of to failure, which must
        // stay empty.
        ASSERT_FALSE(read.report.skipped.empty());
    }
}

TEST_F(HostileFilesTest, RefusesTheBillionLaughs) {
    // lol0 is "lol" and each lolN holds ten copies of lol(N-1). &lol9; would therefore expand to
    // 10^9 copies of "lol", about 3 GB, from a file of a few hundred bytes.
    std::string entities = "<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        entities += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy) {
            entities += "&lol" + std::to_string(level - 1) + ";";
        }
        entities += "\">\n";
    }
    const std::filesystem::path file = Write(
        "guia.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n" + entities +
                        "]>\n<tv>\n<programme channel=\"a\" start=\"20240101100000\">"
                        "<title>Antes</title></programme>\n"
                        "<programme channel=\"a\" start=\"20240101110000\"><title>&lol9;</title>"
                        "</programme>\n</tv>\n");
    const GuideRead read = ReadGuideFile(file);
    // The read ends with problems and keeps what came before, instead of failing outright.
    EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
    EXPECT_EQ(read.report.failure.value_or(""),
              "\"" + file.string() +
                  "\", linha 16: as entidades do arquivo se expandem demais (um ataque \"billion "
                  "laughs\"); a leitura foi interrompida.");
    // Only "Antes" survives; the programme that names &lol9; is not added.
    ASSERT_EQ(read.guide.ProgrammeCount(), 1u);
    EXPECT_EQ(read.guide.ProgrammeAt(0).title, "Antes");
}

TEST_F(HostileFilesTest, StopsAGzipBomb) {
    // A valid start, then 32 MiB of spaces, which compress a thousand times.
    const std::string start =
        "<?xml version=\"1.0\"?>\n<tv><programme channel=\"a\" start=\"20240101100000\">"
        "<title>Antes</title></programme>\n";
    std::string bomb;
    {
        // The 32 MiB string lives only inside this block, so it is freed before the read.
        const std::string spaces(std::size_t{32} << 20, ' ');
        bomb = Gzipped(start + spaces + "</tv>\n", 1);
    }
    // Keeps the compressed file under 1 MiB. The stop then cannot come from its size on disk, only
    // from how far it expands, which the message puts at more than 200 times.
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    const GuideRead read = ReadGuideFile(Write("guia.xml.gz", bomb));
    EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
    EXPECT_TRUE(read.report.failure.value_or("").ends_with(
        "o arquivo compactado se expande demais (mais de 200 vezes o seu tamanho, como uma bomba "
        "de compactação); a leitura foi interrompida."))
        << read.report.failure.value_or("");
    // The programme written before the spaces is kept.
    EXPECT_EQ(read.guide.ProgrammeCount(), 1u);

    // The bound is on the expansion, not on the size: the same spaces
    // compressed as little as gzip can are read to the end.
    guide::ReadLimits limits;
    // 4 MiB is 4,194,304 bytes. The plain file below holds 8 MiB of spaces plus the start, so it
    // passes the limit and stops with the size message instead of the expansion one.
    limits.maxGuideBytes = std::uint64_t{4} << 20;
    const std::string spaces(std::size_t{8} << 20, ' ');
    const GuideRead tooLarge =
        ReadGuideFile(Write("grande.xml", start + spaces + "</tv>\n"), {}, limits);
    EXPECT_TRUE(tooLarge.report.failure.value_or("").ends_with(
        "o guia passa do tamanho máximo que o programa lê; a leitura foi interrompida."));
}

TEST_F(HostileFilesTest, KeepsHugeTextsAndLongListsWithinBounds) {
    // A 4 MiB text inside an element does not stop the read, unlike the over-1 MB names and
    // attributes of the next test. It is cut instead, and the status stays Clean.
    const std::string longTitle(std::size_t{4} << 20, 'x');
    std::string lists;
    // 1000 copies each of credits, rating, star-rating and category, which is beyond every cap
    // checked below.
    for (int at = 0; at < 1000; ++at) {
        lists += "<credits><actor>Ator " + std::to_string(at) + "</actor></credits>" +
                 "<rating system=\"S" + std::to_string(at) + "\"><value>" + std::to_string(at) +
                 "</value></rating><star-rating><value>" + std::to_string(at) +
                 "/5</value></star-rating><category>C" + std::to_string(at) + "</category>";
    }
    const GuideRead read = ReadGuideFile(
        Write("guia.xml",
              GuideXml("<programme channel=\"a\" start=\"20240101100000\"><title>" + longTitle +
                       "</title><desc>" + longTitle + "</desc><credits><actor>" + longTitle +
                       "</actor></credits><date>" + longTitle + "</date>" + lists +
                       "</programme>\n<programme channel=\"a\" "
                       "start=\"20240101110000\"><title>Ação</title></programme>")));
    EXPECT_EQ(read.report.status, ReadStatus::Clean) << read.report.failure.value_or("");
    ASSERT_EQ(read.guide.ProgrammeCount(), 2u);
    const guide::Programme first = read.guide.ProgrammeAt(0);
    // The caps checked are: title, credit name and date cut to 1024 bytes; description cut to 16
    // KiB; credits and categories cut to 64 entries; ratings and star ratings cut to 8.
    EXPECT_EQ(first.title.size(), 1024u);
    EXPECT_EQ(first.description.size(), 16u * 1024u);
    ASSERT_EQ(first.credits.size(), 64u);
    EXPECT_EQ(first.credits[0].name.size(), 1024u);
    // The first credit is the long actor, so the 63 credits kept from the list are Ator 0 to Ator
    // 62.
    EXPECT_EQ(first.credits[63].name, "Ator 62");
    EXPECT_EQ(first.date.size(), 1024u);
    ASSERT_EQ(first.ratings.size(), 8u);
    // Ratings start at S0, so the eighth one kept is S7 with value 7.
    EXPECT_EQ(first.ratings[7], (guide::Rating{"S7", "7"}));
    EXPECT_EQ(first.starRatings.size(), 8u);
    EXPECT_EQ(first.categories.size(), 64u);
    EXPECT_EQ(read.guide.ProgrammeAt(1).title, "Ação");
}

// What the parser would have to hold whole, or level upon level, stops the
// reading where it starts; what came before stays.
TEST_F(HostileFilesTest, StopsAtWhatWouldCostTooMuch) {
    // 2 MiB, above the 1 MB bound that the message names.
    const std::string big(std::size_t{2} << 20, 'x');
    std::string deep;
    // Each <a> is on its own line, so the line of the failure shows the depth at which the nesting
    // is refused.
    for (int level = 0; level < 1000; ++level) {
        deep += "<a>\n";
    }
    for (int level = 0; level < 1000; ++level) {
        deep += "</a>";
    }
    const std::string tooLong =
        "há um nome, atributo ou trecho de texto com mais de 1 MB, longo demais para um guia; a "
        "leitura foi interrompida.";
    // Each starts on the guide's fourth line.
    const struct {
        const char* what;
        std::string hostile;
        int line;  // of the hostile part's
        std::string problem;
    } cases[] = {
        {"nesting", deep, 64,
         "os elementos do arquivo se aninham em mais de 64 níveis, fundo demais para um guia; a "
         "leitura foi interrompida."},
        {"an attribute", "<channel id=\"" + big + "\"/>\n", 1, tooLong},
        {"an element's name", "<" + big + "/>\n", 1, tooLong},
        {"a comment", "<!--" + big + "-->\n", 1, tooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file =
            Write("guia.xml", GuideXml("<programme channel=\"a\" start=\"20240101100000\">"
                                       "<title>Antes</title></programme>\n" +
                                       c.hostile +
                                       "<programme channel=\"a\" "
                                       "start=\"20240101110000\"><title>Depois</title>"
                                       "</programme>\n"));
        const GuideRead read = ReadGuideFile(file);
        EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
        EXPECT_EQ(
            read.report.failure.value_or(""),
            "\"" + file.string() + "\", linha " + std::to_string(c.line + 3) + ": " + c.problem);
        ASSERT_EQ(read.guide.ProgrammeCount(), 1u);
        // "Depois" comes after the hostile part and is never reached.
        EXPECT_EQ(read.guide.ProgrammeAt(0).title, "Antes");
    }
}

// A channel described over and over keeps a bounded number of names, and
// says what it left out.
TEST_F(HostileFilesTest, KeepsABoundedNumberOfNamesForAChannel) {
    // Channel c first gets 50 names in one element, then 5000 more elements with the same id and
    // one name each. Channel d gets 100 names in a single element.
    std::string body = "<channel id=\"c\">";
    for (int name = 0; name < 50; ++name) {
        body += "<display-name>Um " + std::to_string(name) + "</display-name>";
    }
    body += "</channel>\n";
    for (int name = 0; name < 5000; ++name) {
        body += "<channel id=\"c\"><display-name>Outro " + std::to_string(name) +
                "</display-name></channel>\n";
    }
    body += "<channel id=\"d\">";
    for (int name = 0; name < 100; ++name) {
        body += "<display-name>Só " + std::to_string(name) + "</display-name>";
    }
    body += "</channel>\n";
    const GuideRead read = ReadGuideFile(Write("guia.xml", GuideXml(body)));
    // The elements that share the id c merge into one channel.
    ASSERT_EQ(read.guide.Channels().size(), 2u);
    const std::vector<std::string>& names = read.guide.Channels()[0].displayNames;
    // c keeps Um 0 to Um 49 and then Outro 0 to Outro 13, which is 50 + 14 = 64.
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names[49], "Um 49");
    EXPECT_EQ(names[50], "Outro 0");
    EXPECT_EQ(names[63], "Outro 13");
    EXPECT_EQ(read.guide.Channels()[1].displayNames.size(), 64u);
    EXPECT_EQ(read.report.status, ReadStatus::WithProblems);
    ASSERT_EQ(read.report.skipped.size(), 1u);
    EXPECT_EQ(read.report.skipped[0].reason,
              "nome de canal além dos 64 que o programa guarda por canal, deixado de lado");
    // One entry counts the drops of both channels: 5000 − 14 = 4986 from c plus 100 − 64 = 36 from
    // d, 5022 in all.
    EXPECT_EQ(read.report.skipped[0].count, 5000u - 14u + 36u);
    EXPECT_EQ(read.report.skipped[0].firstLine, 4u + 14u);
}

}  // namespace
}  // namespace rolmena::testing
