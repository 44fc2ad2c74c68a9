/*
 * Provides the names and date arithmetic behind the agenda's selectors: month and weekday names in
 * Windows-1252, the label of a chosen date, the clamp of the day selector to the month's length,
 * and the rule that a day already past means next year. DateCaption puts together WeekdayIndex,
 * WeekdayName, TwoDigit and MonthAbbreviation, and SelectedDate picks its year through IsNextYear.
 */
#include "core/calendar.h"

#include <stdexcept>

#include "core/win1252.h"

namespace rolmena {

namespace chr = std::chrono;

const std::array<std::string, 12>& MonthAbbreviations() {
    static const std::array<std::string, 12> months = {
        "Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez",
    };
    return months;
}

const std::string& MonthAbbreviation(int index) {
    // Indexes 13..24 wrap around: 14 gives (14 - 1) % 12 = 1, which is "Fev".
    if (index < 1 || index > 24) {
        throw std::out_of_range("month index " + std::to_string(index));
    }
    return MonthAbbreviations()[(index - 1) % 12];
}

const std::array<std::string, 7>& WeekdayNames() {
    // The names are converted to Windows-1252 once, on the first call, and kept in the
    // function-local static.
    static const std::array<std::string, 7> names = {
        win1252::FromUtf8Literal("Domingo"), win1252::FromUtf8Literal("Segunda"),
        win1252::FromUtf8Literal("Terça"),   win1252::FromUtf8Literal("Quarta"),
        win1252::FromUtf8Literal("Quinta"),  win1252::FromUtf8Literal("Sexta"),
        win1252::FromUtf8Literal("Sábado"),
    };
    return names;
}

const std::string& WeekdayName(int index) {
    if (index < 1 || index > 7) {
        throw std::out_of_range("weekday index " + std::to_string(index));
    }
    return WeekdayNames()[index - 1];
}

int WeekdayIndex(chr::year_month_day date) {
    // c_encoding gives 0 for Sunday, so adding 1 yields 1 = Sunday through 7 = Saturday.
    return static_cast<int>(chr::weekday(chr::sys_days(date)).c_encoding()) + 1;
}

std::string WeekdayAbbreviation(chr::year_month_day date) {
    // This takes three bytes, and in Windows-1252 each character is one byte, so "Sábado" gives
    // "Sáb".
    return WeekdayName(WeekdayIndex(date)).substr(0, 3);
}

std::string TwoDigit(int value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

int RoundDownToFive(int minute) {
    // For example, minute 37 gives 37 - 2 = 35.
    return minute - minute % 5;
}

DayRange ApplyMonthLength(int month, int day, int currentYear) {
    int maximum = 31;
    if (month == 2) {
        // For example, currentYear 2023 gives 28, so month 2 with day 30 gives {28, 28}; 2024
        // gives 29.
        maximum = currentYear % 4 == 0 ? 29 : 28;
    } else if (month == 4 || month == 6 || month == 9 || month == 11) {
        maximum = 30;
    }
    return {maximum, day > maximum ? maximum : day};
}

bool IsNextYear(int month, int day, const DateTime& now) {
    const int nowMonth = static_cast<int>(static_cast<unsigned>(now.date.month()));
    const int nowDay = static_cast<int>(static_cast<unsigned>(now.date.day()));
    // With today being 10 March, 9 March gives true (next year), while 10 March gives false and
    // stays this year.
    return month < nowMonth || (month == nowMonth && day < nowDay);
}

chr::year_month_day SelectedDate(int month, int day, const DateTime& now) {
    // The day is not checked against the year, so 29 February in a year without it makes a date
    // whose ok() is false.
    const chr::year year = now.date.year() + chr::years(IsNextYear(month, day, now) ? 1 : 0);
    return chr::year_month_day(year, chr::month(static_cast<unsigned>(month)),
                               chr::day(static_cast<unsigned>(day)));
}

DateCaptionText DateCaption(chr::year_month_day date) {
    if (!date.ok()) {
        return {"Data inexistente", kWeekendRed};
    }
    const int weekday = WeekdayIndex(date);
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    const int day = static_cast<int>(static_cast<unsigned>(date.day()));
    // Only the last two digits of the year are kept: 1997 gives 97, and 2005 gives 5, which
    // TwoDigit pads to "05".
    const int yearDigits = static_cast<int>(date.year()) % 100;
    std::string text = WeekdayName(weekday) + ", " + TwoDigit(day) + " " +
                       MonthAbbreviation(month) + " " + TwoDigit(yearDigits);
    const bool weekend = weekday == 1 || weekday == 7;
    return {std::move(text), weekend ? kWeekendRed : kWeekdayBlue};
}

}  // namespace rolmena
