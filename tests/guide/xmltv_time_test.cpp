/*
 * Tests ParseXmltvTime, which reads an XMLTV date-time text into an instant or gives nothing. One
 * table lists texts with the UTC second count each must give, and one list holds texts it must
 * refuse. Utc and Seconds from guide_files.h turn calendar fields and instants into plain second
 * counts, so both sides compare as numbers.
 */
#include "guide/xmltv_time.h"

#include <gtest/gtest.h>

#include <optional>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

using guide::ParseXmltvTime;

TEST(XmltvTimeTest, ReadsEveryFormAndZoneAsAnInstant) {
    // Shorter forms fill the missing fields with their lowest value, so "200209" is 1 September
    // 2002 at midnight. An offset is taken off the local time: 08:30 at +0300 is 05:30 UTC, and
    // 22:00 at -0300 is 01:00 the next day.
    const struct {
        const char* text;
        std::int64_t utc;
    } cases[] = {
        {"20000603163312", Utc(2000, 6, 3, 16, 33, 12)},
        {"200006031633", Utc(2000, 6, 3, 16, 33)},
        {"2000060316", Utc(2000, 6, 3, 16, 0)},
        {"20000603", Utc(2000, 6, 3, 0, 0)},
        {"200209", Utc(2002, 9, 1, 0, 0)},
        {"2002", Utc(2002, 1, 1, 0, 0)},
        // An offset, east or west, with or without a colon.
        {"19880523083000 +0300", Utc(1988, 5, 23, 5, 30)},
        {"20240310220000 -0300", Utc(2024, 3, 11, 1, 0)},
        {"20240310220000 +05:30", Utc(2024, 3, 10, 16, 30)},
        {"20240310220000+0100", Utc(2024, 3, 10, 21, 0)},
        {"20240310220000 +01", Utc(2024, 3, 10, 21, 0)},
        // Named zones, in any letter case.
        {"200007281733 BST", Utc(2000, 7, 28, 16, 33)},
        {"20240310220000 UTC", Utc(2024, 3, 10, 22, 0)},
        {"20240310220000 gmt", Utc(2024, 3, 10, 22, 0)},
        {"20240110220000 WET", Utc(2024, 1, 10, 22, 0)},
        {"20240710220000 WEST", Utc(2024, 7, 10, 21, 0)},
        {"20240110220000 CET", Utc(2024, 1, 10, 21, 0)},
        {"20240710220000 CEST", Utc(2024, 7, 10, 20, 0)},
        {"20240110220000 EET", Utc(2024, 1, 10, 20, 0)},
        {"20240710220000 EEST", Utc(2024, 7, 10, 19, 0)},
        {"20240310220000 BRT", Utc(2024, 3, 11, 1, 0)},
        // No zone is UTC; spaces around are not significant.
        {"  20240310220000  ", Utc(2024, 3, 10, 22, 0)},
        {"20240229120000", Utc(2024, 2, 29, 12, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<guide::Instant> instant = ParseXmltvTime(c.text);
        // ASSERT rather than EXPECT, so *instant is never read from an empty optional.
        ASSERT_TRUE(instant.has_value());
        EXPECT_EQ(Seconds(*instant), c.utc);
    }
}

// Refused in turn: digit counts that are no form (3, 5, 13 and 15 digits), separators, month 13,
// 29 February of the non-leap 2023, hour 25, minute 60, an unknown zone name, an offset of 25
// hours, a one-digit offset, and two zones at once.
TEST(XmltvTimeTest, RefusesWhatIsNoTime) {
    for (const char* text :
         {"", "200", "20000", "2000060316331", "202403102200000", "2024-03-10 22:00",
          "20241310220000", "20230229120000", "20240310250000", "20240310226000",
          "20240310220000 XYZ", "20240310220000 +2500", "20240310220000 +1",
          "20240310220000 +0100 BST", "amanhã"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseXmltvTime(text).has_value());
    }
}

}  // namespace
}  // namespace rolmena::testing
