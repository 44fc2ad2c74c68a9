#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guide_feed/version_rule.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;

// A guide with one programme on each channel named.
guide::Guide GuideOn(const std::vector<std::string>& channels) {
    guide::Guide guide;
    for (const std::string& channel : channels) {
        guide.DescribeChannel(channel, {channel});
        guide::NewProgramme programme{};
        programme.channelId = channel;
        programme.start = guide::Instant(std::chrono::sys_days{2026y / 12 / 13});
        programme.title = "Jornal";
        guide.AddProgramme(programme);
    }
    // A channel described without programmes counts for nothing.
    guide.DescribeChannel("vazio", {"Vazio"});
    guide.Settle();
    return guide;
}

TEST(VersionRuleTest, TakesWhatKeepsMostChannelsAndRefusesWhatIsCutOrLostThem) {
    const guide::Guide inUse = GuideOn({"a", "b", "c", "d"});
    const guide::GuideReport clean;
    guide::GuideReport cut;
    cut.status = guide::ReadStatus::WithProblems;
    cut.failure = "\"guia.xml\", linha 40: o arquivo termina antes do fim do guia.";
    guide::GuideReport unreadable;
    unreadable.status = guide::ReadStatus::Unreadable;
    unreadable.failure = "\"guia.xml\", linha 1: não é um guia XMLTV.";
    guide::GuideReport skipped;
    skipped.status = guide::ReadStatus::WithProblems;
    skipped.skipped.push_back({"programa sem título", 3, 12, true});

    struct Case {
        const char* what;
        std::vector<std::string> channels;
        const guide::GuideReport& report;
        std::string refusal;  // empty: taken
    };
    const Case cases[] = {
        {"the same channels", {"a", "b", "c", "d"}, clean, ""},
        {"half of them, and others", {"a", "b", "x", "y", "z"}, clean, ""},
        {"programmes left out here and there", {"a", "b", "c"}, skipped, ""},
        {"fewer than half",
         {"a", "x"},
         clean,
         "só 1 dos 4 canais com programas no guia em uso tem programas nela"},
        {"other channel ids",
         {"A", "B", "C", "D"},
         clean,
         "nenhum dos 4 canais com programas no guia em uso tem programas nela"},
        {"cut",
         {"a", "b", "c", "d"},
         cut,
         "está incompleta (\"guia.xml\", linha 40: o arquivo termina antes do fim do guia)"},
        {"unreadable",
         {},
         unreadable,
         "não é um guia que se possa ler (\"guia.xml\", linha 1: não é um guia XMLTV)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::optional<VersionRefusal> refusal =
            RefuseNewVersion(inUse, GuideOn(test.channels), test.report);
        EXPECT_EQ(refusal ? DescribeRefusal(*refusal) : std::string(), test.refusal);
    }

    const std::optional<VersionRefusal> two =
        RefuseNewVersion(GuideOn({"a", "b", "c", "d", "e"}), GuideOn({"a", "b"}), clean);
    ASSERT_TRUE(two);
    EXPECT_EQ(DescribeRefusal(*two),
              "só 2 dos 5 canais com programas no guia em uso têm programas nela");

    // With nothing in use, nothing is lost.
    EXPECT_FALSE(RefuseNewVersion(guide::Guide(), GuideOn({"x"}), clean));
}

}  // namespace
}  // namespace rolmena
