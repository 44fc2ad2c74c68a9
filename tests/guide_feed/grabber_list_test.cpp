// The grabbers installed: found on a PATH of the test's own, asked what they
// are, and remembered.
#include "guide_feed/grabber_list.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "feed_fixture.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

class GrabberListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"a", "b", "c"}) {
            std::filesystem::create_directories(folder_.Path() / folder);
        }
    }
    std::filesystem::path In(const char* folder, const char* name) const {
        return folder_.Path() / folder / name;
    }
    void Install(const char* script, const std::filesystem::path& where) {
        std::filesystem::copy_file(std::filesystem::path(ROLMENA_STAND_IN_GRABBERS) / script,
                                   where);
    }
    QString SearchPath() const {
        // A relative folder is never looked in.
        return QStringLiteral("c:") + QString::fromStdString((folder_.Path() / "a").string()) +
               ":" + QString::fromStdString((folder_.Path() / "b").string()) + ":" +
               QString::fromStdString((folder_.Path() / "c").string());
    }
    QString CacheFile() const {
        return QString::fromStdString((folder_.Path() / "cache" / "grabbers.json").string());
    }
    // The questions asked, one "name question" a line, sorted.
    std::vector<std::string> Asked() const {
        std::vector<std::string> lines;
        std::istringstream text(ReadBytes(folder_.Path() / "asked.log"));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Lists the grabbers with a fresh list, as a new run of the program would.
    QList<GrabberInfo> List(int* started = nullptr,
                            std::chrono::milliseconds timeLimit = std::chrono::seconds(30)) {
        GrabberList list(CacheFile());
        list.SetSearchPath(SearchPath());
        list.SetTimeLimit(timeLimit);
        QSignalSpy listed(&list, &GrabberList::Listed);
        list.Start();
        EXPECT_TRUE(WaitUntil([&] { return listed.count() > 0; }));
        EXPECT_FALSE(list.Listing());
        if (started != nullptr) {
            *started = list.ProcessesStarted();
        }
        return list.Grabbers();
    }

    TempDir folder_;
};

TEST_F(GrabberListTest, AsksEachGrabberOnceAndRemembersTheAnswers) {
    Install("describes.sh", In("a", "tv_grab_pt_meo"));
    WriteBytes(In("a", "tv_grab_pt_meo.description"), "Portugal (MEO)\nmais texto\n");
    Install("describes.sh", In("b", "tv_grab_fr"));
    WriteBytes(In("b", "tv_grab_fr.capabilities"), "baseline\napiconfig\n");
    // The same program again: by a link of another name, and later on the PATH.
    std::filesystem::create_symlink(In("a", "tv_grab_pt_meo"), In("b", "tv_grab_pt_meo_2"));
    Install("describes.sh", In("c", "tv_grab_pt_meo"));
    std::filesystem::remove(In("c", "tv_grab_pt_meo"));
    std::filesystem::create_symlink(In("a", "tv_grab_pt_meo"), In("c", "tv_grab_pt_meo"));
    // What is no grabber, or not executable, or in a relative folder.
    Install("describes.sh", In("a", "tv_find_grabbers"));
    Install("describes.sh", In("b", "xtv_grab_fr"));
    WriteBytes(In("b", "tv_grab_notes"), "#!/bin/sh\necho oi\n");
    std::filesystem::create_directories("c");
    Install("describes.sh", std::filesystem::path("c") / "tv_grab_here");

    int started = 0;
    const QList<GrabberInfo> first = List(&started);

    std::filesystem::remove_all("c");
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].name, "tv_grab_fr");
    EXPECT_EQ(first[0].description, "Stand-in");
    EXPECT_EQ(first[0].capabilities, (QStringList{"baseline", "apiconfig"}));
    EXPECT_TRUE(first[0].Has("apiconfig"));
    EXPECT_EQ(first[1].name, "tv_grab_pt_meo");
    EXPECT_EQ(first[1].path, QString::fromStdString(In("a", "tv_grab_pt_meo").string()));
    EXPECT_EQ(first[1].description, "Portugal (MEO)");
    EXPECT_EQ(first[1].capabilities, (QStringList{"baseline", "manualconfig"}));
    EXPECT_TRUE(first[1].answered);
    EXPECT_EQ(started, 4);
    EXPECT_EQ(Asked(), (std::vector<std::string>{
                           "tv_grab_fr --capabilities", "tv_grab_fr --description",
                           "tv_grab_pt_meo --capabilities", "tv_grab_pt_meo --description"}));

    // The second listing starts no process at all.
    const QList<GrabberInfo> second = List(&started);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Asked().size(), 4u);

    // A grabber updated since is asked again, and it alone.
    WriteBytes(In("b", "tv_grab_fr.description"), "França\n");
    QFile program(QString::fromStdString(In("b", "tv_grab_fr").string()));
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    ASSERT_TRUE(program.setFileTime(QDateTime::currentDateTime().addDays(1),
                                    QFileDevice::FileModificationTime));
    program.close();
    const QList<GrabberInfo> third = List(&started);
    EXPECT_EQ(started, 2);
    ASSERT_EQ(third.size(), 2);
    EXPECT_EQ(third[0].description, "França");
}

TEST_F(GrabberListTest, GivesUpOnAGrabberThatDoesNotAnswerInTime) {
    Install("describes.sh", In("a", "tv_grab_pt_meo"));
    Install("never_answers.sh", In("b", "tv_grab_hangs"));
    Install("describes.sh", In("b", "tv_grab_eu_fails"));
    WriteBytes(In("b", "tv_grab_eu_fails.fails"), "");

    // Long enough for a busy machine to start the scripts that answer.
    const auto limit = std::chrono::seconds(3);
    int started = 0;
    const QList<GrabberInfo> first = List(&started, limit);

    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0].name, "tv_grab_eu_fails");
    EXPECT_FALSE(first[0].answered);
    EXPECT_EQ(first[1].name, "tv_grab_hangs");
    EXPECT_FALSE(first[1].answered);
    EXPECT_EQ(first[1].description, "");
    EXPECT_TRUE(first[2].answered);
    // One question was enough to give up on each.
    EXPECT_EQ(started, 4);
    // Its child went with it.
    const pid_t child = std::stoi(ReadBytes(In("b", "tv_grab_hangs.child")));
    EXPECT_TRUE(WaitUntil([&] { return ::kill(child, 0) == -1 && errno == ESRCH; }));

    // The one out of time is asked again next time; the ones that answered
    // or failed are not.
    std::filesystem::remove(In("b", "tv_grab_hangs.child"));
    const QList<GrabberInfo> second = List(&started, limit);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(std::filesystem::exists(In("b", "tv_grab_hangs.child")));
}

}  // namespace
}  // namespace rolmena::testing
