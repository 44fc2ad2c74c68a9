#pragma once

#include <array>
#include <chrono>
#include <string>

#include "core/date_time.h"

// The calendar behind the agenda's date and time selectors.
namespace rolmena {

// "Jan" .. "Dez", Windows-1252. Indexes 1..24: 13..24 repeat 1..12 and stand
// for the months of next year.
const std::array<std::string, 12>& MonthAbbreviations();
const std::string& MonthAbbreviation(int index);

// "Domingo" .. "Sábado", Windows-1252, indexed 1..7 with 1 = Sunday.
const std::array<std::string, 7>& WeekdayNames();
const std::string& WeekdayName(int index);
// The weekday's 1..7 index, and its name's first three characters ("Sáb").
int WeekdayIndex(std::chrono::year_month_day date);
std::string WeekdayAbbreviation(std::chrono::year_month_day date);

// 0..99 as two digits: "07", "24".
std::string TwoDigit(int value);
int RoundDownToFive(int minute);

// The minute selector runs from 1 to 56 in steps of 5; a value selects its
// minute rounded down to five, and minute m is selected by the value m + 1.
inline constexpr int kMinuteScrollMinimum = 1;
inline constexpr int kMinuteScrollMaximum = 56;
inline constexpr int kMinuteScrollStep = 5;
inline int MinuteFromScroll(int value) {
    return RoundDownToFive(value);
}
inline int ScrollFromMinute(int minute) {
    return minute + 1;
}

// The day selector's maximum for the month, and the selected day pulled into
// it. Leap years are the current calendar years divisible by 4.
struct DayRange {
    int maximum;
    int day;
    friend bool operator==(const DayRange&, const DayRange&) = default;
};
DayRange ApplyMonthLength(int month, int day, int currentYear);

// Whether a day and month before today's mean that day of next year.
bool IsNextYear(int month, int day, const DateTime& now);
// The date of the day and month in this year or the next. Check ok(): 29
// February of a year without it is not a date.
std::chrono::year_month_day SelectedDate(int month, int day, const DateTime& now);

struct Rgb {
    int red;
    int green;
    int blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kWeekendRed{255, 0, 0};
inline constexpr Rgb kWeekdayBlue{0, 0, 255};

// The date label: "Sábado, 15 Fev 97" (Windows-1252), red on Saturday and
// Sunday, blue on the other days; "Data inexistente" in red for a day that the
// year does not have.
struct DateCaptionText {
    std::string text;
    Rgb colour;
    friend bool operator==(const DateCaptionText&, const DateCaptionText&) = default;
};
DateCaptionText DateCaption(std::chrono::year_month_day date);

}  // namespace rolmena
