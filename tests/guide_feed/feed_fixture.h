#pragma once

#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "guide_feed/guide_feed.h"

namespace rolmena::testing {

// An XMLTV guide of two channels with `programmes` half-hour programmes from
// 13/12/2026 20:00 UTC, each titled "<title> <number>".
inline std::string GuideXml(int programmes, const std::string& title = "Telejornal") {
    using namespace std::chrono;
    const auto stamp = [](sys_seconds at) {
        const auto day = floor<days>(at);
        const year_month_day date{day};
        const hh_mm_ss time{at - day};
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d00 +0000", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                      int(time.minutes().count()));
        return std::string(text);
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
        "<channel id=\"rtp1.pt\"><display-name>RTP 1</display-name></channel>\n"
        "<channel id=\"sic.pt\"><display-name>SIC</display-name></channel>\n";
    const sys_seconds first = sys_days{2026y / 12 / 13} + 20h;
    for (int at = 0; at < programmes; ++at) {
        const sys_seconds start = first + minutes(30) * (at / 2);
        xml += "<programme start=\"" + stamp(start) + "\" stop=\"" + stamp(start + 30min) +
               "\" channel=\"" + (at % 2 == 0 ? "rtp1.pt" : "sic.pt") + "\"><title lang=\"pt\">" +
               title + " " + std::to_string(at) +
               "</title><desc lang=\"pt\">As notícias do dia, com o tempo e o desporto."
               "</desc></programme>\n";
    }
    return xml + "</tv>\n";
}

inline std::size_t ProgrammesShown(const GuideFeed& feed) {
    return feed.Look().Guide().ProgrammeCount();
}

// Runs the event loop until the condition holds, for at most 30 seconds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace rolmena::testing
