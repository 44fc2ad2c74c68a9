// Writing a file the user named: through links, into pipes, over regular
// files only by replacing them whole.

#include "core/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

#if defined(__unix__)

// A calendar kept in a synced folder behind a link: the file it names gets
// the bytes, and the link stays a link.
TEST(OutputFileTest, WritesThroughLinksAndKeepsThem) {
    TempDir dir;
    const fs::path synced = dir.Path() / "synced";
    fs::create_directory(synced);
    fs::create_directory(dir.Path() / "home");
    WriteBytes(synced / "Ana.ics", "old calendar");
    const struct {
        const char* what;
        fs::path link;
        fs::path linkTarget;  // as the link holds it
        fs::path written;     // the file that gets the bytes
    } cases[] = {
        {"relative", dir.Path() / "home" / "Ana.ics", "../synced/Ana.ics", synced / "Ana.ics"},
        {"absolute", dir.Path() / "home" / "abs.ics", synced / "Ana.ics", synced / "Ana.ics"},
        {"a link to a link", dir.Path() / "home" / "chain.ics", "abs.ics", synced / "Ana.ics"},
        {"to a file not made yet", dir.Path() / "home" / "new.ics", "../synced/Bia.ics",
         synced / "Bia.ics"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_symlink(c.linkTarget, c.link);
        const std::string bytes = "BEGIN:VCALENDAR " + std::to_string(++run);
        WriteOutputFile(c.link, bytes);
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.linkTarget);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written)));
        EXPECT_EQ(ReadBytes(c.written), bytes);
        EXPECT_TRUE(fs::equivalent(FollowLinks(c.link), c.written));
    }
    // Nothing was left beside the files: no temporary file, no plain file in
    // a link's place.
    EXPECT_EQ(std::distance(fs::directory_iterator(synced), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "home"), fs::directory_iterator()),
              4);
}

// A FIFO is written into, for the reader at its other end; it stays a FIFO.
TEST(OutputFileTest, WritesIntoAFifo) {
    TempDir dir;
    const fs::path fifo = dir.Path() / "calendar.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    WriteOutputFile(fifo, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");

    char buffer[256] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? std::size_t(got) : 0),
              "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

TEST(OutputFileTest, WhatCannotTakeACalendarIsRefusedAndLeftAsItWas) {
    TempDir dir;
    const fs::path folder = dir.Path() / "folder";
    fs::create_directory(folder);
    WriteBytes(folder / "inside", "kept");
    fs::create_symlink("loop-b", dir.Path() / "loop-a");
    fs::create_symlink("loop-a", dir.Path() / "loop-b");
    for (const fs::path& path :
         {folder, dir.Path() / "loop-a", dir.Path() / "missing-folder" / "Ana.ics"}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW(WriteOutputFile(path, "BEGIN:VCALENDAR"), FileError);
    }
    EXPECT_EQ(ReadBytes(folder / "inside"), "kept");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "loop-a"));
    EXPECT_FALSE(fs::exists(dir.Path() / "missing-folder"));
}

// The program's data directory, spelt any way, and what is below it.
TEST(OutputFileTest, LiesWithinKnowsAFolderByWhatItIs) {
    TempDir dir;
    const fs::path data = dir.Path() / "data" / "Rolmena";
    fs::create_directories(data / "below");
    fs::create_directories(dir.Path() / "other");
    fs::create_directory_symlink(data, dir.Path() / "other" / "to-data");
    fs::create_symlink(data / "Ana.pgl", dir.Path() / "other" / "Ana.ics");
    const struct {
        fs::path file;
        bool within;
    } cases[] = {
        {data / "Ana.pgl", true},
        {data / "Rolmena.lock", true},
        {data / "below" / "x.ics", true},
        {dir.Path() / "data" / "Rolmena" / ".." / "Rolmena" / "Canais.lst", true},
        {dir.Path() / "other" / "to-data" / "Rolmena.lst", true},
        {FollowLinks(dir.Path() / "other" / "Ana.ics"), true},
        {dir.Path() / "other" / "Ana.ics", false},
        {dir.Path() / "data" / "Rolmena.ics", false},
        {dir.Path() / "missing" / "Ana.pgl", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LiesWithin(c.file, data), c.within) << c.file;
    }
}

#endif

}  // namespace
}  // namespace rolmena
