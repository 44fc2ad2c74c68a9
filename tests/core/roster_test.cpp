/*
 * Tests Roster and the NameProblems rules. The fixture pairs a temporary directory with a roster:
 * LoadFileOf writes a counted-list people file and loads it, and Add adds a name only after
 * checking that it has no problems. The parameterised cases fix both which problems a typed name
 * has and the order they are reported in. The other tests check that adding sorts without writing
 * the file, that Save writes a count line followed by quoted names, that a missing file loads as
 * empty, and that Remove refuses indexes out of range.
 */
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
#include "support/temp_dir.h"

namespace rolmena {

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testing::ReadBytes;
using testing::WriteBytes;

// Short aliases keep each row of the case table on one line.
constexpr NameProblem kTooLong = NameProblem::TooLong;
constexpr NameProblem kSpace = NameProblem::Space;
constexpr NameProblem kRepeated = NameProblem::AlreadyListed;
constexpr NameProblem kBadCharacters = NameProblem::NotAFileName;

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
        // Names are written in the order given, unsorted, so any sorting seen afterwards comes
        // from Load. The load must report a clean read.
        WriteCountedList(PeopleFile(dir_.Path()), Windows1252(utf8Names));
        ASSERT_TRUE(roster_.Load(dir_.Path()));
    }

    // Adds a name typed as `answer` (UTF-8), as the start screen does when
    // it has no problem.
    void Add(const std::string& answer) {
        // Streaming the answer names it in the failure message; an assertion failure here returns
        // only from this helper.
        ASSERT_EQ(NameProblems(answer, roster_.Names()), std::vector<NameProblem>{}) << answer;
        roster_.Add(win1252::FromUtf8Literal(answer));
    }

    testing::TempDir dir_;
    Roster roster_;
};

// --- The name rules --------------------------------------------------------

struct NameCase {
    const char* label;
    Names listed;  // the people file, UTF-8
    std::string answer;
    std::vector<NameProblem> problems;  // none: the name may be added
};

// GoogleTest prints a parameter through PrintTo, so failure output shows the label instead of a
// dump of the case.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

// Problems come in a fixed order. TooLong applies past eight characters, counted as characters,
// since eight accented ones pass. One Space is reported per space, and one AlreadyListed per
// listed name equal byte for byte, so case matters. NotAFileName is reported at most once, however
// many bad characters there are.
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

// Combines the fixture, for its directory and roster, with the case parameter.
class RosterNameRulesTest : public RosterTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RosterNameRulesTest, GivesEveryProblemInOrder) {
    const NameCase& c = GetParam();
    // The listed names go in through a file because Add would refuse names that break the rules,
    // such as the hand-written long one.
    LoadFileOf(c.listed);
    EXPECT_EQ(NameProblems(c.answer, roster_.Names()), c.problems);
}

// Each label becomes a test name, so labels must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RosterNameRulesTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RosterTest, AddsAtSortedPositionWithoutWritingTheFile) {
    for (const char* answer : {"Bruno", "ana", "Álvaro", "Ana", "Alberto"}) {
        Add(answer);
    }
    // Accents sort beside their plain letter; of two names equal but for case,
    // the later one goes after.
    EXPECT_EQ(roster_.Names().Items(), Windows1252({"Alberto", "Álvaro", "ana", "Ana", "Bruno"}));
    // Add changes only the names in memory; the file appears only once Save runs.
    EXPECT_FALSE(FileExists(PeopleFile(dir_.Path())));

    roster_.Save(dir_.Path());
    // The file holds the count, CRLF, then each name in double quotes followed by a comma, in
    // Windows-1252 bytes.
    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())),
              "5\r\n\"Alberto\",\"\xC1lvaro\",\"ana\",\"Ana\",\"Bruno\",");
}

// --- Loading, saving, removing ---------------------------------------------

TEST_F(RosterTest, NoPeopleFileLeavesTheRosterEmpty) {
    EXPECT_TRUE(roster_.Load(dir_.Path()));
    // A missing file counts as a successful load of nothing, and loading does not create it.
    EXPECT_TRUE(roster_.Names().Empty());
    EXPECT_FALSE(FileExists(PeopleFile(dir_.Path())));
}

TEST_F(RosterTest, LoadKeepsHandWrittenNamesAsReadAndSortsThem) {
    WriteBytes(PeopleFile(dir_.Path()),
               "7\r\nZeca,\"abcdefghij\",\"a b\",\"Ana\",\"../x\",\"Ana\",\"Jos\xE9\",");
    // The unquoted name is a guess: the file did not read back cleanly.
    EXPECT_FALSE(roster_.Load(dir_.Path()));
    // Names that break the rules, and duplicates, are kept byte for byte; only their order
    // changes.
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
    // With no names, nothing follows the line break.
    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())), "0\r\n");
}

TEST_F(RosterTest, SaveIntoAMissingDirectoryThrows) {
    LoadFileOf({"Ana"});
    // The failure shows up as a FileError exception, not as a return value.
    EXPECT_THROW(roster_.Save(dir_.Path() / "missing"), FileError);
}

TEST_F(RosterTest, RemoveOnlyInRange) {
    LoadFileOf({"Ana", "Bruno", "Carla"});
    // Both the first index past the end and the largest size_t are refused, and the names stay
    // unchanged.
    for (std::size_t outside : {std::size_t{3}, std::numeric_limits<std::size_t>::max()}) {
        EXPECT_FALSE(roster_.Remove(outside));
    }
    EXPECT_EQ(roster_.Names().Items(), (Names{"Ana", "Bruno", "Carla"}));

    EXPECT_TRUE(roster_.Remove(1));
    EXPECT_EQ(roster_.Names().Items(), (Names{"Ana", "Carla"}));
}

TEST_F(RosterTest, RemovingTheLastNameSavesAnEmptyList) {
    LoadFileOf({"Ana"});
    // A listing file for the name exists so the test can show that removing the name leaves that
    // file in place.
    WriteBytes(ListingFile(dir_.Path(), "Ana"), "0\r\n");

    EXPECT_TRUE(roster_.Remove(0));
    // After the only name is gone, index 0 is out of range.
    EXPECT_FALSE(roster_.Remove(0));
    roster_.Save(dir_.Path());

    EXPECT_EQ(ReadBytes(PeopleFile(dir_.Path())), "0\r\n");
    EXPECT_TRUE(FileExists(ListingFile(dir_.Path(), "Ana")));  // the listing is not the roster's
    // A removed name is free to be added again.
    Add("Ana");
    EXPECT_EQ(roster_.Names().Items(), Names{"Ana"});
}

}  // namespace
}  // namespace rolmena
