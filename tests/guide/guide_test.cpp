// The guide's own checks, apart from reading files.
#include "guide/guide.h"

#include <gtest/gtest.h>

#include <limits>

namespace rolmena::testing {
namespace {

using namespace std::chrono;

guide::Guide TwoProgrammes() {
    guide::Guide guide;
    for (const char* title : {"Jornal", "Novela"}) {
        guide::NewProgramme programme;
        programme.channelId = "globo.br";
        programme.start = guide::Instant(sys_days(2024y / 3 / 10) + hours(20));
        programme.title = title;
        EXPECT_TRUE(guide.AddProgramme(programme));
    }
    guide.Settle();
    return guide;
}

// A programme's number may come from elsewhere (a guide read before this
// one): the checked look-ups say when this guide has no such programme.
TEST(GuideTest, FindsAProgrammeByNumberOnlyWhenTheGuideHasIt) {
    const guide::Guide guide = TwoProgrammes();
    ASSERT_NE(guide.FindRecord(1), nullptr);
    EXPECT_EQ(guide.Text(guide.FindRecord(1)->title), "Novela");
    ASSERT_TRUE(guide.FindProgramme(0).has_value());
    EXPECT_EQ(guide.FindProgramme(0)->title, "Jornal");
    for (const std::size_t missing :
         {std::size_t{2}, std::size_t{40000}, std::numeric_limits<std::size_t>::max()}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(guide.FindRecord(missing), nullptr);
        EXPECT_FALSE(guide.FindProgramme(missing).has_value());
    }
}

TEST(GuideDeathTest, TheUncheckedLookUpsStopADebugBuildOnAMissingProgramme) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const guide::Guide guide = TwoProgrammes();
    EXPECT_DEATH(static_cast<void>(guide.RecordAt(2)), "index < programmes_.size()");
    EXPECT_DEATH(static_cast<void>(guide.ProgrammeAt(2)), "index < programmes_.size()");
#endif
}

}  // namespace
}  // namespace rolmena::testing
