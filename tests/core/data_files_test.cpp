/*
 * Checks how data-file paths are built from a data directory. The people and channel files have
 * fixed names. A listing file is the name plus ".pgl", converted from Windows-1252 to UTF-8. One
 * table of names feeds two parameterised tests, so IsPlainFileName and ListingFile must agree:
 * every accepted name makes a file directly inside the directory, and every refused name throws
 * UnsafeNameError. PrepareDataDirectory must create missing parents, accept a directory that
 * already exists, and throw FileError when a regular file occupies the path.
 */
#include "core/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "core/counted_list_file.h"
#include "core/win1252.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;

TEST(DataFilesTest, PeopleAndChannelFilesSitInTheDataDirectory) {
    const fs::path dir = "/data/dir";
    EXPECT_EQ(PeopleFile(dir), dir / "Rolmena.lst");
    EXPECT_EQ(ChannelFile(dir), dir / "Canais.lst");
}

// One row of the shared table. The label names the generated test and is what failures print,
// since the name itself may hold control bytes or a NUL.
struct PlainNameCase {
    const char* label;
    std::string name;  // Windows-1252
    bool plain;
};

// Googletest calls this overload to print a parameter, so failure messages show the label instead
// of raw Windows-1252 bytes.
void PrintTo(const PlainNameCase& c, std::ostream* out) {
    *out << c.label;
}

// The length limit is counted after conversion. 251 plain letters plus ".pgl" make 255 bytes. 125
// accented letters at two UTF-8 bytes each plus one letter make 251, again 255 with the extension.
// 126 accented letters make 252, and 256 with the extension.
const PlainNameCase kPlainNameCases[] = {
    {"Simple", "Ana", true},
    {"Empty", "", true},
    {"Accented", "Jos\xE9", true},
    {"EuroSign", "\x80", true},
    {"NoBreakSpace",
     "a\xA0"
     "b",
     true},
    {"Space", "a b", true},
    {"InnerDot", "a.b", true},
    {"LeadingDot", ".a", true},
    {"ThreeDots", "...", true},
    {"Dot", ".", false},
    {"DotDot", "..", false},
    {"Slash", "a/b", false},
    {"Backslash", "a\\b", false},
    {"DriveColon", "c:x", false},
    {"Star", "a*", false},
    {"QuestionMark", "a?", false},
    {"DoubleQuote", "a\"b", false},
    {"LessThan", "<a", false},
    {"GreaterThan", "a>", false},
    {"Bar", "a|b", false},
    {"Tab", "a\tb", false},
    {"LineBreak", "a\r\n", false},
    {"Nul", std::string("a\0b", 3), false},
    {"Delete", "a\x7F", false},
    {"C1Control81", "\x81", false},
    {"C1Control8D", "\x8D", false},
    {"C1Control8F", "\x8F", false},
    {"C1Control90", "\x90", false},
    {"C1Control9D", "\x9D", false},
    // The listing file's name, the name and ".pgl" in UTF-8, fits 255 bytes.
    {"LongestName", std::string(251, 'a'), true},
    {"OneByteTooLong", std::string(252, 'a'), false},
    {"AccentsCountTwice", std::string(125, '\xE9') + "a", true},
    {"AccentsTooLong", std::string(126, '\xE9'), false},
};

class PlainFileNameTest : public ::testing::TestWithParam<PlainNameCase> {};

TEST_P(PlainFileNameTest, Decides) {
    EXPECT_EQ(IsPlainFileName(GetParam().name), GetParam().plain);
}

// Whatever IsPlainFileName accepts makes a listing file directly inside the
// data directory; whatever it refuses never makes a path at all.
TEST_P(PlainFileNameTest, ListingFileFollowsIt) {
    const fs::path dir = "/data/dir";
    if (GetParam().plain) {
        const fs::path file = ListingFile(dir, GetParam().name);
        // An equal parent shows that no separator or dot segment in the name moved the file out of
        // the directory.
        EXPECT_EQ(file.parent_path(), dir);
        EXPECT_EQ(file.filename().string(), win1252::ToUtf8(GetParam().name) + ".pgl");
    } else {
        EXPECT_THROW(ListingFile(dir, GetParam().name), UnsafeNameError);
    }
}

// The fourth argument turns each label into the test's name, so labels must stay unique and valid
// as test names.
INSTANTIATE_TEST_SUITE_P(Cases, PlainFileNameTest, ::testing::ValuesIn(kPlainNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DataFilesTest, ListingFileIsTheNameWithItsExtension) {
    const fs::path dir = "/data/dir";
    EXPECT_EQ(ListingFile(dir, "Ana"), dir / "Ana.pgl");
    // An empty name is accepted and gives a file name that is only the extension.
    EXPECT_EQ(ListingFile(dir, ""), dir / ".pgl");
}

TEST(DataFilesTest, AccentedNameMakesAUtf8FileName) {
    testing::TempDir dir;
    // FromUtf8Literal yields the Windows-1252 bytes ListingFile takes; the expected file name
    // holds the accent in its two-byte UTF-8 form.
    const fs::path file = ListingFile(dir.Path(), win1252::FromUtf8Literal("Jos\u00E9"));
    EXPECT_EQ(file.filename().string(), "Jos\xC3\xA9.pgl");

    WriteCountedList(file, {});
    // The fresh temporary directory holds only the file just written, so its first entry shows the
    // name as the filesystem stored it.
    const fs::directory_iterator entry(dir.Path());
    ASSERT_NE(entry, fs::directory_iterator());
    EXPECT_EQ(entry->path().filename().string(), "Jos\xC3\xA9.pgl");
}

TEST(DataFilesTest, UnsafeNameIsRefusedWithTheNameAsRead) {
    const std::string unsafe[] = {"../x", "a/b",         "..",        ".",        "c:x",
                                  "a\\b", "/etc/passwd", "..\\..\\x", "Jos\xE9/x"};
    for (const std::string& name : unsafe) {
        SCOPED_TRACE(name);
        try {
            const fs::path path = ListingFile("/data/dir", name);
            ADD_FAILURE() << "made " << path;
        } catch (const UnsafeNameError& error) {
            // The error keeps the refused name byte for byte, including the last case's
            // Windows-1252 accent, so messages show the name as it was read.
            EXPECT_EQ(error.Name(), name);
        }
    }
}

TEST(DataFilesTest, PrepareDataDirectoryCreatesMissingParentsAndRefusesAFile) {
    testing::TempDir temp;
    const std::filesystem::path nested = temp.Path() / "a" / "Rolmena";
    PrepareDataDirectory(nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    PrepareDataDirectory(nested);  // already there: nothing to do

    testing::WriteBytes(temp.Path() / "file", "x");
    // A regular file at the path is refused with FileError rather than replaced or used.
    EXPECT_THROW(PrepareDataDirectory(temp.Path() / "file"), FileError);
}

}  // namespace
}  // namespace rolmena
