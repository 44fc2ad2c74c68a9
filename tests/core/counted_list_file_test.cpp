/*
 * Tests the counted-list file format: a count, CRLF, then each item in double quotes followed by a
 * comma. They fix the exact bytes written, the lenient parser and the clean flag it reports, and
 * the replacement on write, which keeps the old file whole and leaves no stray file when a write
 * fails. Further tests cover copies kept aside, removal of leftover temporaries, loaders that read
 * their whole file before changing their lists, and the test for which text can be stored.
 * Parameterised tables run each case both in memory and through a real file in a temporary
 * directory. The rlimit, fork and symlink tests build only under __unix__.
 */
#include "core/counted_list_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__unix__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/channels.h"
#include "core/data_files.h"
#include "core/durable_file.h"
#include "core/listing.h"
#include "core/listing_file.h"
#include "core/roster.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::string>;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Builds a byte string that may hold NULs.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N - 1 drops the literal's closing NUL but keeps any embedded ones, which a const char*
    // constructor would stop at.
    return std::string(literal, N - 1);
}

// Sorted names of every entry, so a test can compare the whole directory with a fixed list
// regardless of iteration order.
std::vector<std::string> EntriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// --- Writing ---------------------------------------------------------------

struct FormatCase {
    const char* label;
    Items items;
    std::string bytes;
};

// gtest finds this overload and prints the case label instead of the raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.label;
}

// The last item's comma ends the file with no line break, and an empty list is the count line
// alone. The two-digit count shows that the count is written in decimal at whatever width it
// needs.
const FormatCase kFormatCases[] = {
    {"Empty", {}, "0\r\n"},
    {"ThreeItems", {"A", "B", "C"}, "3\r\n\"A\",\"B\",\"C\","},
    {"SpacesKept", {"022 - SPT - Shoptime ", "  Ana"}, "2\r\n\"022 - SPT - Shoptime \",\"  Ana\","},
    {"CommaInside", {"Silva, Ana"}, "1\r\n\"Silva, Ana\","},
    {"EmptyItem", {""}, "1\r\n\"\","},
    {"Windows1252Bytes",
     {"Jos\xE9", "Concei\xE7\xE3o", "\x80 5"},
     "3\r\n\"Jos\xE9\",\"Concei\xE7\xE3o\",\"\x80 5\","},
    {"TwoDigitCount",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
     "12\r\n\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\","},
};

class CountedListFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CountedListFormatTest, FormatsExactBytes) {
    EXPECT_EQ(FormatCountedList(GetParam().items), GetParam().bytes);
}

TEST_P(CountedListFormatTest, WritesExactBytesToDisk) {
    TempDir dir;
    const fs::path file = dir.Path() / "list.lst";
    WriteCountedList(file, GetParam().items);
    EXPECT_EQ(ReadBytes(file), GetParam().bytes);
}

// Reading back what was written must also count as clean, so the writer never produces a file the
// reader would flag.
TEST_P(CountedListFormatTest, ReadsBackWhatItWrote) {
    TempDir dir;
    const fs::path file = dir.Path() / "list.lst";
    WriteCountedList(file, GetParam().items);
    const CountedListContents contents = ReadCountedListContents(file);
    EXPECT_EQ(contents.items, GetParam().items);
    EXPECT_TRUE(contents.clean);
}

// Names each instantiated test after its label.
INSTANTIATE_TEST_SUITE_P(Cases, CountedListFormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Every byte except '"' survives format then parse, including NUL, CR, LF, commas and blanks
// inside quotes. The quote is left out because formatting refuses it.
TEST(CountedListFileTest, RoundTripKeepsEveryByteButTheQuote) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '"') {
            everyByte += static_cast<char>(byte);
        }
    }
    const Items items = {everyByte, "line\r\nbreak", " \t ", "", "a,b,c"};
    EXPECT_EQ(ParseCountedList(FormatCountedList(items)), items);
}

// Each write replaces the file whole: a shorter list leaves no tail of the longer one, and no
// temporary or backup remains beside it.
TEST(CountedListFileTest, RewritingReplacesTheWholeOldFile) {
    TempDir dir;
    const fs::path file = dir.Path() / "list.lst";
    WriteCountedList(file, {"Alberto", "Bruno", "Carla", "Daniela"});
    WriteCountedList(file, {"Ana"});
    EXPECT_EQ(ReadBytes(file), "1\r\n\"Ana\",");
    WriteCountedList(file, {});
    EXPECT_EQ(ReadBytes(file), "0\r\n");
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"list.lst"});
}

// --- Reading ---------------------------------------------------------------

struct ParseCase {
    const char* label;
    std::string bytes;
    Items items;
    bool clean;  // read back as the program writes: nothing skipped, cut or guessed
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.label;
}

// Clean is false when the count is missing, signed or unparsable, disagrees with the items found,
// or bytes had to be skipped, trimmed or run to the end. A byte order mark before a plain count,
// blank lines, and spaces outside the quotes still read as clean. When a readable count is smaller
// than the items present, only that many items are read, and a count of 0 reads none.
const ParseCase kParseCases[] = {
    {"EmptyInput", "", {}, false},
    {"OnlyBlanks", " \r\n\t\r\n", {}, false},
    {"CountZero", "0\r\n", {}, true},
    {"CountZeroIgnoresItems", "0\r\n\"A\",", {}, false},
    // Without a count that can be read, every item present is read.
    {"NegativeCount", "-2\r\n\"A\",\"B\",", {"A", "B"}, false},
    {"SignedCount", "+2\r\n\"A\",\"B\",", {"A", "B"}, false},
    {"GarbageCount", "x\r\n\"A\",", {"A"}, false},
    {"MissingCount", "\"A\",\"B\",", {"A", "B"}, false},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "2\r\n\"A\",\"B\",",
     {"A", "B"},
     true},
    {"ByteOrderMarkAndSign", "\xEF\xBB\xBF+2\r\n\"A\",\"B\",", {"A", "B"}, false},
    {"CountLargerThanItems", "5\r\n\"A\",\"B\",", {"A", "B"}, false},
    {"HugeCountFewBytes", "99999999999999999999\r\n\"A\",", {"A"}, false},
    {"LargestIntCountNoItems", "2147483647\r\n", {}, false},
    {"CountSmallerThanItems", "1\r\n\"A\",\"B\",", {"A"}, false},
    {"LineBreakAfterCountMissing", "3\"A\",\"B\",\"C\",", {"A", "B", "C"}, false},
    {"CommaAfterCount", "2,\"A\",\"B\",", {"A", "B"}, false},
    {"SpacesInsideQuotesKept",
     "2\r\n\" A \",\"022 - SPT - Shoptime \",",
     {" A ", "022 - SPT - Shoptime "},
     true},
    {"CommaInsideQuotes", "2\r\n\"a, b\",\"c\",", {"a, b", "c"}, true},
    {"EmptyQuotedItem", "2\r\n\"\",\"B\",", {"", "B"}, true},
    {"Windows1252Bytes", "2\r\n\"Jos\xE9\",\"\x80\",", {"Jos\xE9", "\x80"}, true},
    {"NoCommaAfterLastItem", "2\r\n\"A\",\"B\"", {"A", "B"}, true},
    {"LineFeedsOnly", "2\n\"A\",\n\"B\",\n", {"A", "B"}, true},
    {"ItemsSeparatedOnlyByLineBreaks", "3\r\n\"A\"\r\n\"B\"\n\"C\"\r\n", {"A", "B", "C"}, true},
    {"BlankNoise", "\r\n  3 \r\n\r\n \"A\" ,\r\n\t\"B\",\n\"C\"\r\n", {"A", "B", "C"}, true},
    {"TextAfterClosingQuoteSkipped", "2\r\n\"A\"junk,\"B\",", {"A", "B"}, false},
    {"QuoteEndsItem", "2\r\n\"a\"b\",\"c\",", {"a", "c"}, false},
    {"UnquotedOnOneLine", "3\r\nAna,  Bruno  ,Carla\r\n", {"Ana", "Bruno", "Carla"}, false},
    {"UnquotedOnePerLine", "2\r\nAna \t\r\nBruno", {"Ana", "Bruno"}, false},
    {"UnquotedKeepsInnerSpaces",
     "1\r\n022 - SPT - Shoptime  \r\n",
     {"022 - SPT - Shoptime"},
     false},
    {"QuotedAndUnquotedMixed", "3\r\n\"Ana\",Bruno\t,\"Carla\",", {"Ana", "Bruno", "Carla"}, false},
    {"UnclosedQuoteRunsToEnd", "3\r\n\"A\",\"B, C\r\nD", {"A", "B, C\r\nD"}, false},
    {"NulByteInItem", Bytes("1\r\n\"a\0b\","), {Bytes("a\0b")}, true},
    {"BinaryGarbage", Bytes("\x89PNG\r\n\x1A\n\0\0"), {"\x1A", Bytes("\0\0")}, false},
};

class CountedListParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CountedListParseTest, ReadsItems) {
    // Parses from memory; the next test runs the same table through a real file.
    const CountedListContents contents = ParseCountedListContents(GetParam().bytes);
    EXPECT_EQ(contents.items, GetParam().items);
    EXPECT_EQ(contents.clean, GetParam().clean);
}

TEST_P(CountedListParseTest, ReadsTheSameFromDisk) {
    TempDir dir;
    const fs::path file = dir.Path() / "list.lst";
    WriteBytes(file, GetParam().bytes);
    const CountedListContents contents = ReadCountedListContents(file);
    EXPECT_EQ(contents.items, GetParam().items);
    EXPECT_EQ(contents.clean, GetParam().clean);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountedListParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Every prefix of a valid file, as a crash or a full disk may leave it, reads
// as the items complete so far plus at most a cut last one.
TEST(CountedListFileTest, ReadsEveryTruncationOfAFile) {
    const Items items = {"Ana", "Bruno, Jr", "  Carla  "};
    const std::string bytes = FormatCountedList(items);
    // Tries every length from 0 to the full size inclusive, so both the empty prefix and the whole
    // file are covered.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const Items read = ParseCountedList(std::string_view(bytes).substr(0, length));
        ASSERT_LE(read.size(), items.size());
        for (std::size_t i = 0; i + 1 < read.size(); ++i) {
            EXPECT_EQ(read[i], items[i]);
        }
        if (!read.empty()) {
            // rfind(x, 0) == 0 checks that the last item read is a prefix of the item in its
            // place, which allows a cut item.
            EXPECT_EQ(items[read.size() - 1].rfind(read.back(), 0), 0u) << read.back();
        }
    }
    EXPECT_EQ(ParseCountedList(bytes), items);
}

// --- Files that cannot be written or read ---------------------------------

TEST(CountedListFileTest, WritingIntoAMissingDirectoryThrows) {
    // The error carries the target path, a non-empty reason, and a message that names the path;
    // the test also checks that nothing was created in the directory.
    TempDir dir;
    const fs::path target = dir.Path() / "missing" / "Rolmena.lst";
    try {
        WriteCountedList(target, {"Ana"});
        FAIL() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), target);
        EXPECT_FALSE(error.Reason().empty());
        EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos);
    }
    EXPECT_TRUE(EntriesOf(dir.Path()).empty());
}

TEST(CountedListFileTest, WritingBelowARegularFileThrows) {
    TempDir dir;
    const fs::path plain = dir.Path() / "plain";
    WriteBytes(plain, "not a directory");
    EXPECT_THROW(WriteCountedList(plain / "Rolmena.lst", {"Ana"}), FileError);
    // The existing file the path tried to pass through is left unchanged, and nothing else is
    // created.
    EXPECT_EQ(ReadBytes(plain), "not a directory");
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"plain"});
}

TEST(CountedListFileTest, FailedReplaceLeavesTargetAndNoTemporaryFile) {
    TempDir dir;
    // A directory in the file's place cannot be replaced by a file.
    const fs::path target = dir.Path() / "Rolmena.lst";
    fs::create_directory(target);
    WriteBytes(target / "inside", "kept");

    EXPECT_THROW(WriteCountedList(target, {"Ana"}), FileError);

    // The directory and its contents survive, and the failed write leaves no temporary beside it.
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(ReadBytes(target / "inside"), "kept");
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"Rolmena.lst"});
}

#if defined(__unix__)
// Lowers the largest file size this process may write, as a full disk would,
// and puts it back afterwards. Writing past it fails with EFBIG instead of
// raising SIGXFSZ while the signal is ignored.
class FileSizeLimit {
  public:
    // Saves the current limit and SIGXFSZ handler before changing anything, so the destructor can
    // restore both. Applied reports whether the lowered limit actually took effect.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Restores the limit before the handler, so the signal is still ignored while larger writes
    // become possible again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Applied() const { return applied_; }

  private:
    rlimit saved_{};
    // Holds SIG_DFL only until the constructor stores the handler it replaced.
    void (*previousHandler_)(int) = SIG_DFL;
    bool applied_ = false;
};

TEST(CountedListFileTest, WriteFailureKeepsTheOldFileWhole) {
    TempDir dir;
    const fs::path target = dir.Path() / "Rolmena.lst";
    const std::string oldBytes = "2\r\n\"Ana\",\"Bruno\",";
    WriteBytes(target, oldBytes);

    {
        // The 8-byte limit is smaller than the new list's bytes, so the write fails part way. The
        // inner scope lifts the limit before the old file is read back.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.Applied());
        try {
            WriteCountedList(target, {"Alberto", "Bruno", "Carla", "Daniela"});
            FAIL() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), target);
            EXPECT_FALSE(error.Reason().empty());
        }
    }

    // The old bytes are intact and no temporary remains, so the failed write never touched the
    // target.
    EXPECT_EQ(ReadBytes(target), oldBytes);
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"Rolmena.lst"});
}
#endif

TEST(CountedListFileTest, AnItemWithADoubleQuoteIsRefusedAndTheOldFileKept) {
    TempDir dir;
    const fs::path target = dir.Path() / "Canais.lst";
    const std::string oldBytes = "1\r\n\"003 - Record\",";
    WriteBytes(target, oldBytes);
    // Writing refuses a quote with FileError and leaves the old file; formatting alone throws
    // invalid_argument.
    EXPECT_THROW(WriteCountedList(target, {"003 - Record", "004 - A \"B\""}), FileError);
    EXPECT_THROW(FormatCountedList({"a\"b"}), std::invalid_argument);
    EXPECT_EQ(ReadBytes(target), oldBytes);
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"Canais.lst"});
}

#if defined(__unix__)
// The old file is set to owner read and write only; after the save the new file must carry exactly
// those bits.
TEST(CountedListFileTest, ASaveKeepsTheOldFilesPermissions) {
    TempDir dir;
    const fs::path target = dir.Path() / "Ana.pgl";
    WriteBytes(target, "0\r\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);

    WriteCountedList(target, {"Fev 16"});

    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(target), "1\r\n\"Fev 16\",");
}

// A link planted where a fixed temporary name would have been, pointing
// outside the data directory, is never written through.
TEST(CountedListFileTest, ASaveNeverWritesThroughAPlantedLink) {
    TempDir dir;
    TempDir outside;
    const fs::path victim = outside.Path() / "victim";
    WriteBytes(victim, "untouched");
    const fs::path target = dir.Path() / "Rolmena.lst";
    // Links under three names a temporary might use all point at the outside file; the save must
    // go elsewhere and must leave the links in place.
    for (const char* planted : {"Rolmena.lst.tmp", ".Rolmena.lst.tmp", "Rolmena.tmp"}) {
        fs::create_symlink(victim, dir.Path() / planted);
    }

    WriteCountedList(target, {"Ana"});

    EXPECT_EQ(ReadBytes(victim), "untouched");
    EXPECT_EQ(ReadBytes(target), "1\r\n\"Ana\",");
    EXPECT_EQ(EntriesOf(dir.Path()), (std::vector<std::string>{".Rolmena.lst.tmp", "Rolmena.lst",
                                                               "Rolmena.lst.tmp", "Rolmena.tmp"}));
}
#endif

// The first copy is name.bak and a copy of different bytes is name.2.bak; the original is left as
// it is, and a missing file throws.
TEST(CountedListFileTest, ACopyAsideNeverReplacesAnOlderCopy) {
    TempDir dir;
    const fs::path file = dir.Path() / "Ana.pgl";
    WriteBytes(file, "first");
    EXPECT_EQ(KeepCopyAside(file).path, dir.Path() / "Ana.pgl.bak");
    WriteBytes(file, "second");
    EXPECT_EQ(KeepCopyAside(file).path, dir.Path() / "Ana.pgl.2.bak");
    EXPECT_EQ(ReadBytes(dir.Path() / "Ana.pgl.bak"), "first");
    EXPECT_EQ(ReadBytes(dir.Path() / "Ana.pgl.2.bak"), "second");
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_THROW(KeepCopyAside(dir.Path() / "missing.pgl"), FileError);
}

// A file left damaged is found so at every start until it is written over:
// each distinct content gets one copy, whatever its number, and the copy of
// the same bytes is named again.
TEST(CountedListFileTest, TheSameBytesAreKeptAsideOnce) {
    TempDir dir;
    const fs::path file = dir.Path() / "Canais.lst";
    const auto copy = [&](std::string_view name) { return dir.Path() / name; };
    WriteBytes(file, "-5\r\n\"005 - Cinco\",");
    // CopyAside gives the copy's path and madeNow, which is true only when this call wrote the
    // copy.
    const CopyAside first = KeepCopyAside(file);
    EXPECT_EQ(first.path, copy("Canais.lst.bak"));
    EXPECT_TRUE(first.madeNow);
    // Repeating the same bytes returns the existing copy and writes no new one.
    for (int run = 0; run < 3; ++run) {
        const CopyAside again = KeepCopyAside(file);
        EXPECT_EQ(again.path, copy("Canais.lst.bak"));
        EXPECT_FALSE(again.madeNow);
    }

    // Other bytes, another copy; the first bytes again, the first copy.
    WriteBytes(file, "-5\r\n\"005 - Cinco\",\"012 - Doze\",");
    EXPECT_EQ(KeepCopyAside(file).path, copy("Canais.lst.2.bak"));
    WriteBytes(file, "-5\r\n\"005 - Cinco\",");
    EXPECT_FALSE(KeepCopyAside(file).madeNow);

    // A copy the user removed leaves a gap that a later copy of the same
    // bytes does not fill.
    fs::remove(copy("Canais.lst.bak"));
    WriteBytes(file, "-5\r\n\"005 - Cinco\",\"012 - Doze\",");
    // The new bytes equal the ".2.bak" copy's, so that copy is named again even though ".bak" is
    // now free.
    EXPECT_EQ(KeepCopyAside(file).path, copy("Canais.lst.2.bak"));

    // Only the file's own copies count: not another file's, not a longer
    // name, not a link or a different size.
    WriteBytes(file, "garbage");
    WriteBytes(copy("Rolmena.lst.bak"), "garbage");
    WriteBytes(copy("Canais.lst.x.bak"), "garbage");
    WriteBytes(copy("Canais.lst.02.bak"), "garbage");
    fs::create_symlink("Rolmena.lst.bak", copy("Canais.lst.7.bak"));
    // None of the planted names count as this file's copy, even where they hold the same bytes:
    // another file's name, a non-numeric or zero-padded number, or a link. So the new bytes get
    // ".bak" again.
    const CopyAside fresh = KeepCopyAside(file);
    EXPECT_EQ(fresh.path, copy("Canais.lst.bak"));
    EXPECT_TRUE(fresh.madeNow);
    EXPECT_EQ(ReadBytes(fresh.path), "garbage");

    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        // Only this file's "Canais.lst." entries are gathered, so "Rolmena.lst.bak" does not
        // affect the comparison.
        if (entry.path().filename().string().starts_with("Canais.lst.")) {
            copies.push_back(entry.path().filename().string());
        }
    }
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies,
              (std::vector<std::string>{"Canais.lst.02.bak", "Canais.lst.2.bak", "Canais.lst.7.bak",
                                        "Canais.lst.bak", "Canais.lst.x.bak"}));
}

#if defined(__unix__)
// A copy killed during a save leaves its temporary file; the copy that holds
// the lock next removes those, and nothing else.
TEST(CountedListFileTest, LeftoverTemporaryFilesAreRemovedAndNothingElse) {
    TempDir dir;
    const fs::path& data = dir.Path();
    // The leftovers are regular files named ".rolmena-" followed by exactly six letters or digits.
    const std::vector<std::string> leftovers = {".rolmena-AbC123", ".rolmena-000000",
                                                ".rolmena-zzzzzz"};
    for (const std::string& name : leftovers) {
        WriteBytes(data / name, "half a save");
    }
    // Each kept name differs in one way: length five or seven, no leading dot, an underscore, a
    // suffix, a directory, a link, a different name, or a nested directory.
    const std::vector<std::string> kept = {
        "Rolmena.lst",    ".rolmena-AbC12",  ".rolmena-AbC1234",
        "rolmena-AbC123", ".rolmena-AbC12_", ".rolmena-AbC123.bak",
        "Ana.pgl.bak",    ".rolmena-dir123", ".rolmena-link12",
        "outro",
    };
    for (const std::string& name : kept) {
        if (name == ".rolmena-dir123") {
            fs::create_directory(data / name);
            WriteBytes(data / name / ".rolmena-inside", "");
        } else if (name == ".rolmena-link12") {
            fs::create_symlink(data / "outro", data / name);
        } else if (name == "outro") {
            fs::create_directory(data / name);
            WriteBytes(data / name / ".rolmena-AbC123", "another folder");
        } else {
            WriteBytes(data / name, "kept");
        }
    }

    RemoveLeftoverTemporaryFiles(data);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(data)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // The search does not go down into subdirectories, so a matching name inside "outro" stays.
    EXPECT_TRUE(fs::exists(data / "outro" / ".rolmena-AbC123"));
}

// What a save killed half way really leaves is such a leftover: a process
// killed by the file size limit in the middle of its write.
TEST(CountedListFileTest, ASaveKilledHalfWayLeavesALeftoverThatIsRemoved) {
    TempDir dir;
    const fs::path target = dir.Path() / "Rolmena.lst";
    WriteBytes(target, "1\r\n\"Ana\",");
    // The child lowers its own file size limit and restores SIGXFSZ's default action, so the
    // kernel kills it during the write and it never gets to clean up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit lowered{};
        getrlimit(RLIMIT_FSIZE, &lowered);
        lowered.rlim_cur = 8;
        std::signal(SIGXFSZ, SIG_DFL);
        setrlimit(RLIMIT_FSIZE, &lowered);
        WriteCountedList(target, {"Alberto", "Bruno", "Carla", "Daniela"});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die of SIGXFSZ; a normal exit would mean the write ran to completion and left
    // no leftover.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

    const std::vector<std::string> entries = EntriesOf(dir.Path());
    // Exactly one extra entry, the temporary; its leading '.' sorts before 'R', so it is at index
    // 0.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "Rolmena.lst");
    EXPECT_TRUE(IsTemporaryFileName(entries[0])) << entries[0];

    RemoveLeftoverTemporaryFiles(dir.Path());
    EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{"Rolmena.lst"});
    // Removing the leftover leaves only the target, still holding its old bytes.
    EXPECT_EQ(ReadBytes(target), "1\r\n\"Ana\",");
}
#endif

TEST(CountedListFileTest, ReadingWhatCannotBeReadThrows) {
    TempDir dir;
    const fs::path plain = dir.Path() / "plain";
    WriteBytes(plain, "1\r\n\"Ana\",");
    // A missing file, a path below a regular file, and a directory must all throw, each carrying
    // its own path.
    const fs::path unreadable[] = {
        dir.Path() / "missing.lst", plain / "Rolmena.lst",
        dir.Path(),  // a directory is no file, and must not read as an empty list
    };
    for (const fs::path& path : unreadable) {
        SCOPED_TRACE(path);
        try {
            const Items items = ReadCountedList(path);
            ADD_FAILURE() << "no FileError, read " << items.size() << " items";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), path);
            EXPECT_FALSE(error.Reason().empty());
        }
    }
}

// Every loader reads its whole file before it touches its list: a file that
// cannot be read leaves the list as it was, and the next save loses nothing.
TEST(CountedListFileTest, ALoaderLeavesItsListAsItWasWhenItsFileCannotBeRead) {
    using namespace std::chrono_literals;
    TempDir dir;
    const fs::path& data = dir.Path();
    const fs::path listingFile = data / "Ana.pgl";
    const DateTime now = At(2024y / 2 / 15, 18, 17);

    WriteCountedList(PeopleFile(data), {"Ana", "Bia"});
    Roster roster;
    ASSERT_TRUE(roster.Load(data));
    SortedTextList channels(DefaultChannelList());
    Listing listing;
    ScriptedDialogs dialogs;
    ASSERT_EQ(listing.Add({.month = 2, .day = 16, .hour = 8, .channel = 32, .programme = "Jornal"},
                          now, dialogs),
              AddResult::Added);

    struct Loader {
        const char* name;
        fs::path file;
        std::function<void()> load;
        std::function<Items()> list;
    };
    // Each loader pairs its file with a load call and a snapshot of its list; the listing's
    // snapshot joins its lines and its keys, so a change to either is caught.
    const Loader loaders[] = {
        {"people", PeopleFile(data), [&] { (void)roster.Load(data); },
         [&] { return roster.Names().Items(); }},
        {"channels", ChannelFile(data), [&] { (void)LoadChannels(data, channels); },
         [&] { return channels.Items(); }},
        {"listing", listingFile, [&] { (void)LoadListing(listingFile, now, listing); },
         [&] {
             Items both = listing.Lines();
             const Items keys = listing.Keys().Items();
             both.insert(both.end(), keys.begin(), keys.end());
             return both;
         }},
    };
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(loader.name);
        const Items before = loader.list();
        ASSERT_FALSE(before.empty());
        // It exists as a regular file, and reading it fails.
        fs::remove(loader.file);
        // A link to /proc/self/mem is used as the unreadable file; the load must throw and leave
        // the snapshot unchanged.
        fs::create_symlink("/proc/self/mem", loader.file);
        EXPECT_THROW(loader.load(), FileError);
        EXPECT_EQ(loader.list(), before);
    }
}

// FileExists is true for an empty regular file and false for a directory, a missing file, and a
// path below a regular file.
TEST(CountedListFileTest, FileExistsOnlyForRegularFiles) {
    TempDir dir;
    WriteBytes(dir.Path() / "empty.lst", "");
    fs::create_directory(dir.Path() / "folder.lst");
    EXPECT_TRUE(FileExists(dir.Path() / "empty.lst"));
    EXPECT_FALSE(FileExists(dir.Path() / "folder.lst"));
    EXPECT_FALSE(FileExists(dir.Path() / "missing.lst"));
    EXPECT_FALSE(FileExists(dir.Path() / "empty.lst" / "below"));
}

// --- What a data file can hold --------------------------------------------

struct StorableCase {
    const char* label;
    std::string utf8;
    bool storable;
};

void PrintTo(const StorableCase& c, std::ostream* out) {
    *out << c.label;
}

// Text is storable when it is valid UTF-8 and every character has a Windows-1252 byte other than
// the ASCII double quote. Typographic quotes, the euro sign and the ellipsis pass. Truncated,
// overlong or surrogate sequences and raw Windows-1252 bytes fail as invalid UTF-8.
const StorableCase kStorableCases[] = {
    {"Empty", "", true},
    {"Plain", "Ana", true},
    {"Accented", "ção", true},
    {"AccentedCapital", "Álvaro", true},
    {"Euro", "€ 5", true},
    {"Ellipsis", "a…", true},
    {"SpacesAndComma", " a, b ", true},
    {"DoubleQuote", "a\"b", false},
    {"TypographicQuotesAreFine", "“a”", true},
    {"Cjk", "日本", false},
    {"Emoji", "a😀", false},
    {"LatinExtendedOutsideCodePage", "Ł", false},
    {"TruncatedSequence", "a\xC3", false},
    {"LoneContinuationByte", "\x80", false},
    {"OverlongSlash", "\xC0\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"Windows1252ByteNotUtf8", "Jos\xE9", false},
};

class StorableTextTest : public ::testing::TestWithParam<StorableCase> {};

TEST_P(StorableTextTest, Decides) {
    EXPECT_EQ(IsStorableText(GetParam().utf8), GetParam().storable);
}

INSTANTIATE_TEST_SUITE_P(Cases, StorableTextTest, ::testing::ValuesIn(kStorableCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StorableCharacterTest, AcceptsWhatWindows1252HoldsExceptTheQuote) {
    for (char32_t accepted : {U'A', U' ', U',', U'ç', U'Á', U'ÿ', U'€', U'Ÿ', U'\'', U'“'}) {
        EXPECT_TRUE(IsStorableCharacter(accepted)) << static_cast<unsigned>(accepted);
    }
    // 0x110000 lies past the last Unicode code point, so it is refused along with characters that
    // have no Windows-1252 byte.
    for (char32_t refused : {U'"', U'日', U'😀', U'Ł', char32_t{0x110000}}) {
        EXPECT_FALSE(IsStorableCharacter(refused)) << static_cast<unsigned>(refused);
    }
}

}  // namespace
}  // namespace rolmena
