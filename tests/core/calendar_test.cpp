/*
 * Table-driven tests of the calendar helpers: two-digit padding, rounding minutes down to five and
 * mapping them to and from the scroll bar, and month lengths that pull the day into range. They
 * also cover placing a month and day in this year or the next, the coloured date caption, and the
 * month and weekday tables. Expected Portuguese texts are written in UTF-8 and converted with
 * FromUtf8Literal before they are compared with the helpers' one-byte-per-character output.
 */
#include "core/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/win1252.h"
#include "platform/testing/fixed_clock.h"

namespace rolmena {
namespace {

namespace chr = std::chrono;
using namespace std::chrono_literals;
using win1252::FromUtf8Literal;

// Caption colours: red for Saturday, Sunday and a missing date, blue for weekdays.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// Values from 0 to 9 get a leading zero, and two-digit values pass through as they are.
TEST(CalendarTwoDigit, PadsOnlyTheValuesBelowTen) {
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {
        {0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {13, "13"}, {24, "24"}, {55, "55"}, {99, "99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwoDigit(c.value), c.text) << c.value;
    }
}

// Rounds down to a multiple of five: 17 gives 15 and 59 gives 55.
TEST(CalendarMinutes, RoundDownToFive) {
    struct Case {
        int minute;
        int rounded;
    };
    const Case cases[] = {
        {0, 0}, {1, 0}, {4, 0}, {5, 5}, {9, 5}, {15, 15}, {17, 15}, {54, 50}, {55, 55}, {59, 55},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundDownToFive(c.minute), c.rounded) << c.minute;
    }
}

// The minute follows the scroll value rounded down to five, so scroll values 1 to 4 all select
// minute 00.
TEST(CalendarMinutes, ScrollValueSelectsItsMinuteRoundedDownToFive) {
    struct Case {
        int scroll;
        int minute;
    };
    const Case cases[] = {
        {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 5}, {6, 5}, {10, 10}, {11, 10}, {55, 55}, {56, 55},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MinuteFromScroll(c.scroll), c.minute) << "scroll " << c.scroll;
    }
}

// Every multiple of five from 0 to 55 makes a round trip, and its ends are the scroll bar's
// minimum and maximum.
TEST(CalendarMinutes, EveryMinuteOfTheSelectorHasAScrollValueInRange) {
    EXPECT_EQ(ScrollFromMinute(0), kMinuteScrollMinimum);
    EXPECT_EQ(ScrollFromMinute(55), kMinuteScrollMaximum);
    for (int minute = 0; minute <= 55; minute += 5) {
        EXPECT_EQ(MinuteFromScroll(ScrollFromMinute(minute)), minute) << minute;
    }
    // Opening at 18:03: minute 00, the scroll bar at its first value.
    EXPECT_EQ(ScrollFromMinute(RoundDownToFive(3)), 1);
}

// DayRange holds the month's length and the day pulled into it; e.g. 31 April gives a maximum of
// 30 and day 30.
TEST(CalendarMonthLength, SetsTheMaximumAndPullsTheDayIntoIt) {
    struct Case {
        int month;
        int day;
        int currentYear;
        DayRange expected;
    };
    const Case cases[] = {
        // February follows the current year, leap when divisible by 4 (2100 too).
        {2, 15, 2024, {29, 15}},
        {2, 29, 2024, {29, 29}},
        {2, 31, 2024, {29, 29}},
        {2, 30, 2100, {29, 29}},
        {2, 29, 2023, {28, 28}},
        {2, 31, 2023, {28, 28}},
        {2, 28, 2023, {28, 28}},
        {2, 29, 2025, {28, 28}},
        // Thirty-day months.
        {4, 31, 2024, {30, 30}},
        {6, 31, 2024, {30, 30}},
        {9, 31, 2024, {30, 30}},
        {11, 31, 2024, {30, 30}},
        {4, 30, 2024, {30, 30}},
        {11, 1, 2024, {30, 1}},
        // The rest have 31 days.
        {1, 31, 2023, {31, 31}},
        {3, 31, 2023, {31, 31}},
        {7, 31, 2023, {31, 31}},
        {8, 31, 2023, {31, 31}},
        {12, 31, 2023, {31, 31}},
        {10, 5, 2023, {31, 5}},
    };
    for (const Case& c : cases) {
        const DayRange range = ApplyMonthLength(c.month, c.day, c.currentYear);
        EXPECT_EQ(range.maximum, c.expected.maximum)
            << c.month << "/" << c.day << " in " << c.currentYear;
        EXPECT_EQ(range.day, c.expected.day) << c.month << "/" << c.day << " in " << c.currentYear;
    }
}

// A month and day before today's date fall in the next year, while today itself stays in this
// year.
TEST(CalendarSelectedDate, DaysBeforeTodayBelongToNextYear) {
    struct Case {
        DateTime now;
        int month;
        int day;
        bool nextYear;
        chr::year_month_day date;
    };
    const DateTime tenthOfMarch = At(2024y / 3 / 10, 12, 0);
    const Case cases[] = {
        {tenthOfMarch, 3, 9, true, 2025y / 3 / 9},
        {tenthOfMarch, 3, 10, false, 2024y / 3 / 10},
        {tenthOfMarch, 3, 11, false, 2024y / 3 / 11},
        {tenthOfMarch, 2, 28, true, 2025y / 2 / 28},
        {tenthOfMarch, 1, 31, true, 2025y / 1 / 31},
        {tenthOfMarch, 4, 1, false, 2024y / 4 / 1},
        {tenthOfMarch, 12, 31, false, 2024y / 12 / 31},
        {At(2024y / 12 / 31, 23, 59), 1, 1, true, 2025y / 1 / 1},
        {At(2024y / 12 / 31, 23, 59), 12, 30, true, 2025y / 12 / 30},
        {At(2024y / 1 / 1, 0, 0), 1, 1, false, 2024y / 1 / 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << " seen on "
                                        << static_cast<unsigned>(c.now.date.month()) << "/"
                                        << static_cast<unsigned>(c.now.date.day()));
        // IsNextYear and SelectedDate must agree on every case.
        EXPECT_EQ(IsNextYear(c.month, c.day, c.now), c.nextYear);
        EXPECT_EQ(SelectedDate(c.month, c.day, c.now), c.date);
    }
}

// Whether February 29 exists depends on the year it is placed in: on 10 March 2023 it is already
// past, so it lands in 2024, a leap year. Unlike ApplyMonthLength's table above, 2100 here is not
// a leap year.
TEST(CalendarSelectedDate, TwentyNinthOfFebruaryExistsOnlyInALeapYear) {
    struct Case {
        DateTime now;
        bool exists;
    };
    const Case cases[] = {
        {At(2024y / 1 / 10, 9, 0), true},   // this year, a leap year
        {At(2023y / 3 / 10, 9, 0), true},   // placed in 2024
        {At(2024y / 3 / 10, 9, 0), false},  // placed in 2025
        {At(2025y / 3 / 10, 9, 0), false},  // placed in 2026
        {At(2100y / 1 / 10, 9, 0), false},  // divisible by 4, yet no leap year
        {At(2099y / 12 / 1, 9, 0), false},  // placed in 2100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "now in " << static_cast<int>(c.now.date.year()));
        EXPECT_EQ(SelectedDate(2, 29, c.now).ok(), c.exists);
    }
}

// The caption reads weekday, two-digit day, month abbreviation and two-digit year.
TEST(CalendarDateCaption, NamesTheWeekdayInRedAtTheWeekendAndBlueOtherwise) {
    struct Case {
        chr::year_month_day date;
        const char* text;  // UTF-8
        Rgb colour;
    };
    const Case cases[] = {
        {1997y / 2 / 15, "Sábado, 15 Fev 97", kRed},
        // One whole week.
        {2024y / 3 / 10, "Domingo, 10 Mar 24", kRed},
        {2024y / 3 / 11, "Segunda, 11 Mar 24", kBlue},
        {2024y / 3 / 12, "Terça, 12 Mar 24", kBlue},
        {2024y / 3 / 13, "Quarta, 13 Mar 24", kBlue},
        {2024y / 3 / 14, "Quinta, 14 Mar 24", kBlue},
        {2024y / 3 / 15, "Sexta, 15 Mar 24", kBlue},
        {2024y / 3 / 16, "Sábado, 16 Mar 24", kRed},
        // The day and the year always take two digits.
        {2005y / 1 / 3, "Segunda, 03 Jan 05", kBlue},
        {2000y / 12 / 31, "Domingo, 31 Dez 00", kRed},
        {2024y / 2 / 29, "Quinta, 29 Fev 24", kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DateCaptionText caption = DateCaption(c.date);
        EXPECT_EQ(caption.text, FromUtf8Literal(c.text));
        EXPECT_EQ(caption.colour, c.colour);
    }
}

TEST(CalendarDateCaption, DayThatTheYearDoesNotHaveReadsInexistentInRed) {
    // The first two dates fall on 29 February 2026 and 29 February 2100; the third is written
    // directly.
    const chr::year_month_day missing[] = {
        SelectedDate(2, 29, At(2025y / 3 / 10, 9, 0)),
        SelectedDate(2, 29, At(2100y / 1 / 10, 9, 0)),
        2023y / 2 / 29,
    };
    for (const chr::year_month_day& date : missing) {
        const DateCaptionText caption = DateCaption(date);
        EXPECT_EQ(caption.text, "Data inexistente");
        EXPECT_EQ(caption.colour, kRed);
    }
}

// Months 13 to 24 repeat the names of 1 to 12, so the month of a next-year entry, as in a key
// month of 14, still has a name.
TEST(CalendarTables, MonthAbbreviationsRepeatForNextYear) {
    const std::vector<std::string> months = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                             "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(MonthAbbreviation(month), months[month - 1]) << month;
        EXPECT_EQ(MonthAbbreviation(month + 12), months[month - 1]) << month + 12;
    }
    EXPECT_EQ(MonthAbbreviation(13), "Jan");
    EXPECT_EQ(MonthAbbreviation(14), "Fev");
    EXPECT_EQ(MonthAbbreviation(24), "Dez");
}

// Index 1 is Sunday, matching the weekday of each date in the table.
TEST(CalendarTables, WeekdayNamesStartOnSundayAndAbbreviateToThreeCharacters) {
    struct Case {
        const char* name;          // UTF-8
        const char* abbreviation;  // UTF-8
        chr::year_month_day date;
    };
    const Case week[] = {
        {"Domingo", "Dom", 2024y / 3 / 10}, {"Segunda", "Seg", 2024y / 3 / 11},
        {"Terça", "Ter", 2024y / 3 / 12},   {"Quarta", "Qua", 2024y / 3 / 13},
        {"Quinta", "Qui", 2024y / 3 / 14},  {"Sexta", "Sex", 2024y / 3 / 15},
        {"Sábado", "Sáb", 2024y / 3 / 16},
    };
    for (int index = 1; index <= 7; ++index) {
        const Case& c = week[index - 1];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WeekdayName(index), FromUtf8Literal(c.name));
        EXPECT_EQ(WeekdayIndex(c.date), index);
        // Abbreviations are one byte per character, so "Sáb" takes three bytes where UTF-8 takes
        // four.
        EXPECT_EQ(WeekdayAbbreviation(c.date), FromUtf8Literal(c.abbreviation));
    }
    // One byte per character: the abbreviation is an entry's three columns.
    EXPECT_EQ(WeekdayAbbreviation(1997y / 2 / 15).size(), 3u);
}

}  // namespace
}  // namespace rolmena
