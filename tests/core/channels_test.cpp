/*
 * Tests the channel catalogue: the built-in list of numbered "NNN - name" items, the helpers that
 * read and build those fields, number lookups over a sorted list, the run-time catalogue that
 * gives the "000 - Compromissos" pseudo-channel a row of its own and tells observers of each
 * change, and loading and saving the channels file. Most tests build a SortedTextList from the
 * built-in list and compare item order, row numbers or exact text. The file tests write and read
 * real bytes in a temporary directory, so they also fix the on-disk form of the catalogue.
 */
#include "core/channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channel_catalogue.h"
#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/win1252.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

// Wraps the built-in list in a sorted list, so a test can check that sorting leaves the built-in
// order unchanged.
SortedTextList DefaultAgendaList() {
    return SortedTextList(DefaultChannelList());
}

using Items = std::vector<std::string>;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(ChannelCatalogue, DefaultListIsTheSortedCatalogueWithItsExactTexts) {
    // Runs of spaces and the trailing space belong to the names (008, 022,
    // 023, 054); accented names are Windows-1252, one byte a letter.
    const char* const catalogue[] = {
        "000 - Compromissos",
        "003 - Record",
        "006 - Manchete",
        "008 - SBT -  Alterosa",
        "010 - Bandeirantes",
        "011 - TV Minas",
        "013 - Rede Globo",
        "014 - CNT - Curitiba",
        "015 - Canal 15",
        "016 - CNN",
        "017 - TNT",
        "018 - CUL - Cultura SP",
        "019 - TVE - Espanha",
        "020 - Canal Cidade",
        "021 - TV Educativa RJ",
        "022 - SPT - Shoptime ",
        "023 - ESPN -  Internacional",
        "024 - SPO - Sportv",
        "025 - Canal 25",
        "026 - RTPI - Portugal",
        "027 - USA Networks",
        "028 - MSW - Multishow",
        "029 - MTV - Brasil",
        "030 - FOX",
        "031 - CAR - Cartoon Networks",
        "032 - DCY - Discovery",
        "033 - GNT",
        "034 - DWL - Deustch Welle",
        "035 - Rede Mulher",
        "036 - Rede Vida",
        "037 - WAR - Warner",
        "038 - SNY - Sony",
        "039 - C\xE2mara dos Deputados",
        "040 - TVL - TV Legislativa",
        "041 - TV Senado",
        "042 - Universit\xE1rio",
        "043 - Globo News",
        "044 - Canal Comunit\xE1rio",
        "045 - Eurochannel",
        "046 - UNO - Teleuno",
        "047 - CMT",
        "048 - TC1 - Telecine 1",
        "049 - HBO",
        "050 - HBO2",
        "051 - TRA - Travel Channel",
        "052 - TLN - Telenot\xED"
        "cias",
        "053 - TV 5 - Canad\xE1/Fran\xE7"
        "a",
        "054 - ESPN -  Brasil",
        "055 - RUR - Canal Rural",
    };
    // Literals are split after \xED and \xE7 because the next letter is a hex digit and would
    // otherwise extend the escape into a different character.
    const Items& list = DefaultChannelList();
    EXPECT_EQ(list, Items(std::begin(catalogue), std::end(catalogue)));
    // Already in the order a sorted list gives it, and no number twice.
    EXPECT_EQ(DefaultAgendaList().Items(), list);
    // Strictly rising numbers prove there are no duplicates and that text order agrees with
    // numeric order for these three-digit fields.
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_LT(ChannelNumber(list[i - 1]), ChannelNumber(list[i])) << list[i];
    }
}

// The cases show the reading rules: Number takes the leading digits ("7ab" gives 7, "abc" gives 0,
// "  5" gives 5), the field keeps its letters and spaces as written, and the name is whatever
// follows " - ", trailing spaces included. "01" has no separator, so the whole item is the field
// and the name is empty.
TEST(ChannelCatalogue, ReadsTheNumberAndNameFields) {
    struct Case {
        std::string item;
        int number;
        std::string numberField;
        std::string name;
    };
    const Case cases[] = {
        {"003 - Record", 3, "003", "Record"},
        {"055 - RUR - Canal Rural", 55, "055", "RUR - Canal Rural"},
        {"000 - Compromissos", 0, "000", "Compromissos"},
        {"022 - SPT - Shoptime ", 22, "022", "SPT - Shoptime "},
        {"7ab - Letras", 7, "7ab", "Letras"},
        {"abc - Letras", 0, "abc", "Letras"},
        {"  5 - Brancos", 5, "  5", "Brancos"},
        {"012 - ", 12, "012", ""},
        {"01", 1, "01", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChannelNumber(c.item), c.number) << c.item;
        EXPECT_EQ(ChannelNumberField(c.item), c.numberField) << c.item;
        EXPECT_EQ(ChannelName(c.item), c.name) << c.item;
    }
}

// The number is left-padded with zeros to three characters ("7" gives "007") without any digit
// check, so "x" gives "00x". A name with spaces, such as " nome ", keeps them.
TEST(ChannelCatalogue, MakesItemsWithAThreeCharacterNumberField) {
    struct Case {
        std::string number;
        std::string name;
        std::string item;
    };
    const Case cases[] = {
        {"7", "HBO", "007 - HBO"},        {"12", "Canal 12", "012 - Canal 12"},
        {"123", "Alto", "123 - Alto"},    {"3", "Record", "003 - Record"},
        {"03", "Record", "003 - Record"}, {"003", "Record", "003 - Record"},
        {"00", "Zeros", "000 - Zeros"},   {"x", " nome ", "00x -  nome "},  // taken as typed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeChannelItem(c.number, c.name), c.item) << c.number;
    }
}

// FindChannel returns the row of the first item with the number, or nullopt. 1 and 4 fall in gaps
// of the catalogue, and 56 lies past its last number.
TEST(ChannelCatalogue, FindsTheFirstItemWithANumber) {
    const SortedTextList agenda = DefaultAgendaList();
    EXPECT_EQ(FindChannel(agenda, 0), 0u);
    EXPECT_EQ(FindChannel(agenda, 3), 1u);
    EXPECT_EQ(FindChannel(agenda, 55), 48u);
    EXPECT_EQ(FindChannel(agenda, 1), std::nullopt);
    EXPECT_EQ(FindChannel(agenda, 4), std::nullopt);
    EXPECT_EQ(FindChannel(agenda, 56), std::nullopt);

    // The sorted list puts "009 - Alfa" before "009 - Beta", so the first row with number 9 is row
    // 0, which holds Alfa.
    const SortedTextList twice(Items{"009 - Beta", "009 - Alfa", "010 - Gama"});
    EXPECT_EQ(FindChannel(twice, 9), 0u);
    EXPECT_EQ(twice[0], "009 - Alfa");
    EXPECT_EQ(FindChannel(SortedTextList(), 0), std::nullopt);
}

// The result is the number of the last item in text order, and 0 for an empty list.
TEST(ChannelCatalogue, MaximumIsTheLastItemsNumberInListOrder) {
    EXPECT_EQ(MaximumChannel(DefaultAgendaList()), 55);
    EXPECT_EQ(MaximumChannel(SortedTextList()), 0);
    EXPECT_EQ(MaximumChannel(SortedTextList(Items{"000 - Compromissos"})), 0);
    // "99 - " sorts after "100 - ", so the last item is not the largest number.
    EXPECT_EQ(MaximumChannel(SortedTextList(Items{"100 - Cem", "99 - Noventa"})), 99);
}

// The cases agree with taking the item at index size/2 - 1, with 0 for fewer than two items. Four
// items give index 1, so 9. Three items give index 0, so 7. The 48 built-in channels give index
// 23, which is "031 - CAR - Cartoon Networks", so 31.
TEST(ChannelCatalogue, MiddleIsTheItemBeforeTheHalfOfTheList) {
    struct Case {
        Items editorList;
        int middle;
    };
    // Drops row 0, the pseudo-channel, so each case holds channels only, as an editor list would.
    const Items defaults(DefaultChannelList().begin() + 1, DefaultChannelList().end());
    const Case cases[] = {
        {defaults, 31},
        {{}, 0},
        {{"007 - Sete"}, 0},
        {{"007 - Sete", "009 - Nove"}, 7},
        {{"007 - Sete", "009 - Nove", "011 - Onze"}, 7},
        {{"007 - Sete", "009 - Nove", "011 - Onze", "013 - Treze"}, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiddleChannel(SortedTextList(c.editorList)), c.middle) << c.editorList.size();
    }
}

// --- The catalogue of a run ----------------------------------------------

// Writes down every change a view is told of.
struct Recorder : ChannelObserver {
    // Each notice is logged as "+row" or "-row" before the change and with a trailing "." after
    // it, so a test can check both the order and the row of every notice.
    std::vector<std::string> heard;
    void BeforeInsert(std::size_t row) override { heard.push_back("+" + std::to_string(row)); }
    void AfterInsert(std::size_t row) override { heard.push_back("+" + std::to_string(row) + "."); }
    void BeforeRemove(std::size_t row) override { heard.push_back("-" + std::to_string(row)); }
    void AfterRemove(std::size_t row) override { heard.push_back("-" + std::to_string(row) + "."); }
    void BeforeReset() override { heard.push_back("reset"); }
    void AfterReset() override { heard.push_back("reset."); }
};

// A fresh catalogue holds the whole built-in list with the pseudo-channel in row 0. Channels()
// leaves that row out, so channel index 0 maps to item row 1.
TEST(ChannelCatalogueRun, StartsAsTheBuiltInListAndTheChannelsLeaveOutThePseudoChannel) {
    const ChannelCatalogue catalogue;
    EXPECT_EQ(catalogue.Items().Items(), DefaultChannelList());
    EXPECT_EQ(catalogue.AppointmentsRow(), 0u);
    const SortedTextList channels = catalogue.Channels();
    EXPECT_EQ(channels.Items(),
              Items(DefaultChannelList().begin() + 1, DefaultChannelList().end()));
    EXPECT_EQ(catalogue.RowOfChannel(0), 1u);
    EXPECT_EQ(MiddleChannel(channels), 31);
    EXPECT_EQ(MaximumChannel(catalogue.Items()), 55);
}

// A channel that sorts before the pseudo-channel, or one of the same text, is
// a channel like any other: the pseudo-channel keeps a row of its own, and
// every change is told to the views row by row.
TEST(ChannelCatalogueRun, ThePseudoChannelKeepsItsRowWhateverComesAroundIt) {
    ChannelCatalogue catalogue;
    Recorder recorder;
    catalogue.AddObserver(&recorder);

    // "000 - Abertura" sorts before "000 - Compromissos", so it takes row 0 and pushes the
    // pseudo-channel down to row 1.
    EXPECT_EQ(catalogue.Insert("000 - Abertura"), 0u);
    EXPECT_EQ(catalogue.AppointmentsRow(), 1u);
    // A text equal to one already present goes after it, so the new copy lands in row 2 and the
    // pseudo-channel stays in row 1.
    EXPECT_EQ(catalogue.Insert("000 - Compromissos"), 2u);  // after the equal one
    EXPECT_EQ(catalogue.AppointmentsRow(), 1u);
    EXPECT_EQ(catalogue.Channels()[0], "000 - Abertura");
    EXPECT_EQ(catalogue.Channels()[1], "000 - Compromissos");
    EXPECT_EQ(catalogue.Channels().Size(), 50u);
    // RowOfChannel skips the pseudo-channel's row: channel 0 is row 0 and channel 1 is row 2.
    EXPECT_EQ(catalogue.RowOfChannel(0), 0u);
    EXPECT_EQ(catalogue.RowOfChannel(1), 2u);

    // The pseudo-channel's own row cannot be removed; a channel's can.
    EXPECT_FALSE(catalogue.Remove(1));
    // A row one past the end is refused as well.
    EXPECT_FALSE(catalogue.Remove(catalogue.Items().Size()));
    // Removing the row before the pseudo-channel moves the pseudo-channel back to row 0.
    EXPECT_TRUE(catalogue.Remove(0));
    EXPECT_EQ(catalogue.AppointmentsRow(), 0u);
    // Row 1 now holds the inserted "000 - Compromissos", which is an ordinary channel and can be
    // removed.
    EXPECT_TRUE(catalogue.Remove(1));
    EXPECT_EQ(catalogue.Items().Items(), DefaultChannelList());
    // Each insert and remove is told twice, before and after, with the same row.
    EXPECT_EQ(recorder.heard, (Items{"+0", "+0.", "+2", "+2.", "-0", "-0.", "-1", "-1."}));

    recorder.heard.clear();
    // Clearing is told as one reset pair rather than one removal per row, and it keeps the
    // pseudo-channel.
    catalogue.RemoveAllChannels();
    EXPECT_EQ(catalogue.Items().Items(), Items{"000 - Compromissos"});
    EXPECT_TRUE(catalogue.Channels().Empty());
    EXPECT_EQ(recorder.heard, (Items{"reset", "reset."}));
    // Once the observer is removed, later inserts add nothing to its log.
    catalogue.RemoveObserver(&recorder);
    catalogue.Insert("005 - Cinco");
    EXPECT_EQ(recorder.heard.size(), 2u);
}

// With no file, Load succeeds and leaves the items as they were, including the inserted 099, so 49
// built-in items plus 1 make 50. It also creates no file.
TEST(ChannelFile, WithoutAFileTheCatalogueStaysTheBuiltInOne) {
    TempDir dir;
    ChannelCatalogue catalogue;
    catalogue.Insert("099 - Novo");
    EXPECT_TRUE(catalogue.Load(dir.Path()));
    EXPECT_EQ(catalogue.Items().Size(), 50u);
    EXPECT_FALSE(FileExists(ChannelFile(dir.Path())));
}

// A count of zero replaces every channel, but the pseudo-channel is still added and stays findable
// as number 0.
TEST(ChannelFile, AnEmptyFileLeavesOnlyTheAppointmentsChannel) {
    TempDir dir;
    WriteBytes(ChannelFile(dir.Path()), "0\r\n");
    ChannelCatalogue catalogue;
    EXPECT_TRUE(catalogue.Load(dir.Path()));
    EXPECT_EQ(catalogue.Items().Items(), Items{"000 - Compromissos"});
    EXPECT_EQ(MaximumChannel(catalogue.Items()), 0);
    EXPECT_EQ(FindChannel(catalogue.Items(), 0), 0u);
}

// Save writes the count 48, which excludes the pseudo-channel, then each item quoted and followed
// by a comma. The last 26 bytes are the 23-character final name plus two quotes and a comma.
TEST(ChannelFile, TheDefaultCatalogueSurvivesSaveAndLoadByteForByte) {
    TempDir dir;
    ChannelCatalogue catalogue;
    catalogue.Save(dir.Path());

    const std::string bytes = ReadBytes(dir.Path() / "Canais.lst");
    const std::string opening =
        "48\r\n\"003 - Record\",\"006 - Manchete\",\"008 - SBT -  Alterosa\",";
    EXPECT_EQ(bytes.substr(0, opening.size()), opening);
    EXPECT_NE(bytes.find("\"022 - SPT - Shoptime \","), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 26), "\"055 - RUR - Canal Rural\",");

    ChannelCatalogue loaded;
    // Gives the catalogue different contents first, so the check shows that Load replaces them
    // instead of merging.
    loaded.RemoveAllChannels();
    loaded.Insert("999 - Antigo");
    EXPECT_TRUE(loaded.Load(dir.Path()));
    EXPECT_EQ(loaded.Items().Items(), DefaultChannelList());
}

// An item that sorts ahead of the pseudo-channel stands first in the list,
// and is kept in the file as it was read: nothing of the user's catalogue is
// lost, and the pseudo-channel is never written.
TEST(ChannelFile, AnItemAheadOfThePseudoChannelIsKeptInTheFile) {
    TempDir dir;
    // The file's items are unsorted; loading sorts them and adds the pseudo-channel after "000 -
    // Abertura".
    WriteBytes(ChannelFile(dir.Path()), "3\r\n\"012 - Doze\",\"005 - Cinco\",\"000 - Abertura\",");
    ChannelCatalogue catalogue;
    EXPECT_TRUE(catalogue.Load(dir.Path()));
    EXPECT_EQ(catalogue.Items().Items(),
              (Items{"000 - Abertura", "000 - Compromissos", "005 - Cinco", "012 - Doze"}));
    EXPECT_EQ(catalogue.AppointmentsRow(), 1u);
    EXPECT_EQ(MaximumChannel(catalogue.Items()), 12);

    catalogue.Save(dir.Path());
    // The save writes the items sorted and keeps the count at 3, because the pseudo-channel is
    // left out.
    EXPECT_EQ(ReadBytes(ChannelFile(dir.Path())),
              "3\r\n\"000 - Abertura\",\"005 - Cinco\",\"012 - Doze\",");
}

// A file written by a version that stored the pseudo-channel among the
// channels reads back with it as a channel, and is written back as it was.
TEST(ChannelFile, APseudoChannelInTheFileIsAChannelOfTheFile) {
    TempDir dir;
    const std::string bytes = "2\r\n\"000 - Compromissos\",\"003 - Record\",";
    WriteBytes(ChannelFile(dir.Path()), bytes);
    ChannelCatalogue catalogue;
    EXPECT_TRUE(catalogue.Load(dir.Path()));
    // The file's copy becomes an ordinary channel next to the pseudo-channel, so the same text
    // appears twice.
    EXPECT_EQ(catalogue.Items().Items(),
              (Items{"000 - Compromissos", "000 - Compromissos", "003 - Record"}));
    catalogue.Save(dir.Path());
    EXPECT_EQ(ReadBytes(ChannelFile(dir.Path())), bytes);
}

}  // namespace
}  // namespace rolmena
