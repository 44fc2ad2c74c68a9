#include "core/channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/win1252.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

using Items = std::vector<std::string>;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

SortedTextList DefaultAgendaList() {
    return SortedTextList(DefaultChannelList());
}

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
    const Items& list = DefaultChannelList();
    EXPECT_EQ(list, Items(std::begin(catalogue), std::end(catalogue)));
    // Already in the order a sorted list gives it, and no number twice.
    EXPECT_EQ(DefaultAgendaList().Items(), list);
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_LT(ChannelNumber(list[i - 1]), ChannelNumber(list[i])) << list[i];
    }
}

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

TEST(ChannelCatalogue, FindsTheFirstItemWithANumber) {
    const SortedTextList agenda = DefaultAgendaList();
    EXPECT_EQ(FindChannel(agenda, 0), 0u);
    EXPECT_EQ(FindChannel(agenda, 3), 1u);
    EXPECT_EQ(FindChannel(agenda, 55), 48u);
    EXPECT_EQ(FindChannel(agenda, 1), std::nullopt);
    EXPECT_EQ(FindChannel(agenda, 4), std::nullopt);
    EXPECT_EQ(FindChannel(agenda, 56), std::nullopt);

    const SortedTextList twice(Items{"009 - Beta", "009 - Alfa", "010 - Gama"});
    EXPECT_EQ(FindChannel(twice, 9), 0u);
    EXPECT_EQ(twice[0], "009 - Alfa");
    EXPECT_EQ(FindChannel(SortedTextList(), 0), std::nullopt);
}

TEST(ChannelCatalogue, MaximumIsTheLastItemsNumberInListOrder) {
    EXPECT_EQ(MaximumChannel(DefaultAgendaList()), 55);
    EXPECT_EQ(MaximumChannel(SortedTextList()), 0);
    EXPECT_EQ(MaximumChannel(SortedTextList(Items{"000 - Compromissos"})), 0);
    // "99 - " sorts after "100 - ", so the last item is not the largest number.
    EXPECT_EQ(MaximumChannel(SortedTextList(Items{"100 - Cem", "99 - Noventa"})), 99);
}

TEST(ChannelCatalogue, MiddleIsTheItemBeforeTheHalfOfTheList) {
    struct Case {
        Items editorList;
        int middle;
    };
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

TEST(ChannelCatalogue, EditorListIsTheAgendaListFromItsSecondItemOn) {
    const SortedTextList agenda = DefaultAgendaList();
    const SortedTextList editor = EditorListFrom(agenda);
    ASSERT_EQ(editor.Size(), 48u);
    for (std::size_t i = 0; i < editor.Size(); ++i) {
        EXPECT_EQ(editor[i], agenda[AgendaIndex(i)]);
    }

    // An item that sorts before the pseudo-channel takes its place at index 0;
    // the editor passes over that item and receives the pseudo-channel instead.
    SortedTextList shifted = agenda;
    shifted.Insert("000 - Abertura");
    ASSERT_EQ(shifted[0], "000 - Abertura");
    const SortedTextList editorOfShifted = EditorListFrom(shifted);
    EXPECT_EQ(editorOfShifted[0], "000 - Compromissos");
    EXPECT_EQ(editorOfShifted.Size(), 49u);
}

TEST(ChannelFile, WithoutAFileTheAgendaKeepsTheBuiltInCatalogue) {
    TempDir dir;
    SortedTextList agenda = DefaultAgendaList();
    EXPECT_TRUE(LoadChannels(dir.Path(), agenda));
    EXPECT_EQ(agenda.Items(), DefaultChannelList());
    EXPECT_EQ(MaximumChannel(agenda), 55);
}

TEST(ChannelFile, AnEmptyFileLeavesOnlyTheAppointmentsChannel) {
    TempDir dir;
    WriteBytes(ChannelFile(dir.Path()), "0\r\n");
    SortedTextList agenda = DefaultAgendaList();
    EXPECT_TRUE(LoadChannels(dir.Path(), agenda));
    EXPECT_EQ(agenda.Items(), Items{"000 - Compromissos"});
    EXPECT_EQ(MaximumChannel(agenda), 0);
    EXPECT_EQ(FindChannel(agenda, 0), 0u);
}

TEST(ChannelFile, TheDefaultCatalogueSurvivesSaveAndLoadByteForByte) {
    TempDir dir;
    const SortedTextList editor = EditorListFrom(DefaultAgendaList());
    SaveChannels(dir.Path(), editor);

    const std::string bytes = ReadBytes(dir.Path() / "Canais.lst");
    const std::string opening =
        "48\r\n\"003 - Record\",\"006 - Manchete\",\"008 - SBT -  Alterosa\",";
    EXPECT_EQ(bytes.substr(0, opening.size()), opening);
    EXPECT_NE(bytes.find("\"022 - SPT - Shoptime \","), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 26), "\"055 - RUR - Canal Rural\",");

    SortedTextList agenda;
    agenda.Insert("999 - Antigo");
    EXPECT_TRUE(LoadChannels(dir.Path(), agenda));
    EXPECT_EQ(agenda.Items(), DefaultChannelList());
}

TEST(ChannelFile, ItemsAreSortedOnLoadBehindTheAppointmentsChannel) {
    TempDir dir;
    WriteBytes(ChannelFile(dir.Path()), "3\r\n\"012 - Doze\",\"005 - Cinco\",\"000 - Abertura\",");
    SortedTextList agenda = DefaultAgendaList();
    EXPECT_TRUE(LoadChannels(dir.Path(), agenda));
    // "000 - Abertura" sorts ahead of the pseudo-channel: the one case where
    // editor item i is no longer agenda item i + 1.
    EXPECT_EQ(agenda.Items(),
              (Items{"000 - Abertura", "000 - Compromissos", "005 - Cinco", "012 - Doze"}));
    EXPECT_EQ(MaximumChannel(agenda), 12);
}

}  // namespace
}  // namespace rolmena
