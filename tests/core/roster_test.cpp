#include "core/roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/win1252.h"
#include "platform/testing/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace rolmena {

// Readable failure output for the recorded boxes. It sits in the namespace of
// Message so that GoogleTest finds it, and is static so it stays in this file.
static void PrintTo(const Message& message, std::ostream* out) {
    *out << "{\"" << message.text << "\", buttons " << static_cast<int>(message.buttons)
         << ", icon " << static_cast<int>(message.icon) << ", \"" << message.title << "\"}";
}

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testing::ReadBytes;
using testing::WriteBytes;

const Message kTooLong{"Excesso de caracteres!\rRepetir.", Buttons::Ok, Icon::Exclamation,
                       "Erro de entrada"};
const Message kSpace{"Não pode conter espaços no nome!\rRepetir.", Buttons::Ok, Icon::None,
                     "Rolmena"};
const Message kRepeated{"Já existe um nome igual na lista!\rEscolha outro.", Buttons::Ok,
                        Icon::Exclamation, "Repetição de nome"};
const Message kBadCharacters{"Caracteres não permitidos no nome!\rRepetir.", Buttons::Ok,
                             Icon::Exclamation, "Erro de entrada"};

const ScriptedDialogs::InputRequest kNameRequest{
    "Entre com seu nome;\r\n(m\xC3\xA1ximo de 8 caracteres, sem espa\xC3\xA7os)",
    "Entrada do nome"};

// The names as the roster keeps them: Windows-1252 bytes.
Names Windows1252(const Names& utf8) {
    Names names;
    for (const std::string& name : utf8) {
        names.push_back(win1252::FromUtf8Literal(name));
    }
    return names;
}

class RosterTest : public ::testing::Test {
  protected:
    // Fills the roster from a people file holding `utf8Names` in that order,
    // the way a hand-edited file would hold them.
    void LoadFileOf(const Names& utf8Names) {
        WriteCountedList(PeopleFile(dir_.Path()), Windows1252(utf8Names));
        ASSERT_TRUE(roster_.Load(dir_.Path()));
    }

    std::optional<std::string> Add(std::string answer) {
        dialogs_.QueueInput(std::move(answer));
        return roster_.AddName(dialogs_);
    }

    testing::TempDir dir_;
    ScriptedDialogs dialogs_;
    Roster roster_;
};

// --- The name rules --------------------------------------------------------

struct NameCase {
    const char* label;
    Names listed;  // the people file, UTF-8
    std::string answer;
    std::vector<Message> shown;  // none: the name is added
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

const NameCase kNameCases[] = {
    {"FirstName", {}, "Ana", {}},
    {"EightCharacters", {}, "abcdefgh", {}},
    {"EightAccentedCharacters", {}, "Joãozinh", {}},
    {"NineCharacters", {}, "abcdefghi", {kTooLong}},
    {"SpaceMessagePerSpace", {}, "a b c", {kSpace, kSpace}},
    {"LengthThenEverySpace", {}, "ab cd efgh ij", {kTooLong, kSpace, kSpace, kSpace}},
    {"OnlyASpace", {}, " ", {kSpace}},
    {"AnswerIsNotTrimmed", {"Ana"}, " Ana ", {kSpace, kSpace}},
    {"Repeated", {"Bruno", "Ana"}, "Ana", {kRepeated}},
    {"OtherCaseIsAnotherName", {"Ana"}, "ana", {}},
    {"RepeatedAccented", {"José"}, "José", {kRepeated}},
    {"RepeatedOncePerEqualName", {"Ana", "ana", "Ana"}, "Ana", {kRepeated, kRepeated}},
    {"HandWrittenLongName", {"abcdefghij"}, "abcdefghij", {kTooLong, kRepeated}},
    {"HandWrittenNameWithSpace", {"a b"}, "a b", {kSpace, kRepeated}},
    {"Slash", {}, "a/b", {kBadCharacters}},
    {"Backslash", {}, "a\\b", {kBadCharacters}},
    {"Colon", {}, "x:y", {kBadCharacters}},
    {"Dot", {}, ".", {kBadCharacters}},
    {"DotDot", {}, "..", {kBadCharacters}},
    {"DoubleQuotesOnce", {}, "\"a\"", {kBadCharacters}},
    {"Tab", {}, "a\tb", {kBadCharacters}},
    {"OutsideWindows1252Once", {}, "日本", {kBadCharacters}},
    {"LongAndOutsideWindows1252", {}, "日本日本日本日本日", {kTooLong, kBadCharacters}},
    {"SpacesThenBadCharacters", {}, "a/ b c", {kSpace, kSpace, kBadCharacters}},
    {"RepeatedThenBadCharacters", {"a:b"}, "a:b", {kRepeated, kBadCharacters}},
    {"EveryRuleInOrder",
     {"a/ b:cdefghij"},
     "a/ b:cdefghij",
     {kTooLong, kSpace, kRepeated, kBadCharacters}},
};

class RosterNameRulesTest : public RosterTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RosterNameRulesTest, ShowsEveryRefusalInOrder) {
    const NameCase& c = GetParam();
    LoadFileOf(c.listed);
    const Names before = roster_.Names().Items();

    const std::optional<std::string> added = Add(c.answer);

    EXPECT_EQ(dialogs_.InputRequests(), std::vector{kNameRequest});
    EXPECT_EQ(dialogs_.Shown(), c.shown);
    if (c.shown.empty()) {
        const std::string name = win1252::FromUtf8Literal(c.answer);
        EXPECT_EQ(added, name);
        EXPECT_EQ(roster_.Names().Size(), before.size() + 1);
        EXPECT_NE(std::find(roster_.Names().begin(), roster_.Names().end(), name),
                  roster_.Names().end());
    } else {
        EXPECT_EQ(added, std::nullopt);
        EXPECT_EQ(roster_.Names().Items(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RosterNameRulesTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RosterTest, EmptyAnswerOrCancelEndsSilently) {
    LoadFileOf({"Ana"});
    // The scripted input box gives the empty text for Cancel too.
    EXPECT_EQ(Add(""), std::nullopt);
    EXPECT_EQ(dialogs_.InputRequests(), std::vector{kNameRequest});
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(roster_.Names().Items(), Names{"Ana"});
}

TEST_F(RosterTest, AddsAtSortedPositionWithoutWritingTheFile) {
    for (const char* answer : {"Bruno", "ana", "Álvaro", "Ana", "Alberto"}) {
        EXPECT_EQ(Add(answer), win1252::FromUtf8Literal(answer));
    }
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
    // Accents sort beside their plain letter; of two names equal but for case,
    // the later one goes after.
    EXPECT_EQ(roster_.Names().Items(), Windows1252({"Alberto", "Álvaro", "ana", "Ana", "Bruno"}));
    EXPECT_FALSE(FileExists(PeopleFile(dir_.Path())));

    roster_.Save(dir_.Path());
    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())),
              "5\r\n\"Alberto\",\"\xC1lvaro\",\"ana\",\"Ana\",\"Bruno\",");
}

// --- Loading, saving, removing ---------------------------------------------

TEST_F(RosterTest, NoPeopleFileLeavesTheRosterEmpty) {
    EXPECT_TRUE(roster_.Load(dir_.Path()));
    EXPECT_TRUE(roster_.Names().Empty());
    EXPECT_FALSE(FileExists(PeopleFile(dir_.Path())));
}

TEST_F(RosterTest, LoadKeepsHandWrittenNamesAsReadAndSortsThem) {
    WriteBytes(PeopleFile(dir_.Path()),
               "7\r\nZeca,\"abcdefghij\",\"a b\",\"Ana\",\"../x\",\"Ana\",\"Jos\xE9\",");
    // The unquoted name is a guess: the file did not read back cleanly.
    EXPECT_FALSE(roster_.Load(dir_.Path()));
    EXPECT_EQ(roster_.Names().Items(),
              (Names{"../x", "a b", "abcdefghij", "Ana", "Ana", "Jos\xE9", "Zeca"}));
}

TEST_F(RosterTest, SaveWritesEveryNameInOrder) {
    LoadFileOf({"José", "Ana"});
    roster_.Save(dir_.Path());
    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())), "2\r\n\"Ana\",\"Jos\xE9\",");
}

TEST_F(RosterTest, EmptyRosterSavesACountOfZero) {
    roster_.Save(dir_.Path());
    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())), "0\r\n");
}

TEST_F(RosterTest, SaveIntoAMissingDirectoryThrows) {
    LoadFileOf({"Ana"});
    EXPECT_THROW(roster_.Save(dir_.Path() / "missing"), FileError);
}

TEST_F(RosterTest, RemoveOnlyInRange) {
    LoadFileOf({"Ana", "Bruno", "Carla"});
    for (std::size_t outside : {std::size_t{3}, std::numeric_limits<std::size_t>::max()}) {
        EXPECT_FALSE(roster_.Remove(outside));
    }
    EXPECT_EQ(roster_.Names().Items(), (Names{"Ana", "Bruno", "Carla"}));

    EXPECT_TRUE(roster_.Remove(1));
    EXPECT_EQ(roster_.Names().Items(), (Names{"Ana", "Carla"}));
}

TEST_F(RosterTest, RemovingTheLastNameSavesAnEmptyList) {
    LoadFileOf({"Ana"});
    WriteBytes(ListingFile(dir_.Path(), "Ana"), "0\r\n");

    EXPECT_TRUE(roster_.Remove(0));
    EXPECT_FALSE(roster_.Remove(0));
    roster_.Save(dir_.Path());

    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())), "0\r\n");
    EXPECT_TRUE(FileExists(ListingFile(dir_.Path(), "Ana")));  // the listing is not the roster's
    // A removed name is free to be added again.
    EXPECT_EQ(Add("Ana"), "Ana");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

}  // namespace
}  // namespace rolmena
