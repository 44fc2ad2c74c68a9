/*
 * Prints a listing's display lines on A4 through a Printer. It prints a bold heading with the
 * owner's name underlined, then the date text, then the underlined column heading, which is passed
 * to KeepLineAsPageHeading. Then comes one line per entry. Each entry drops its hidden tail, is
 * bold when it is a special entry, and shows its month abbreviation only where the month changes.
 * Windows-1252 texts are converted to UTF-8 before printing.
 */
#include "core/print_listing.h"

#include "core/calendar.h"
#include "core/win1252.h"

namespace rolmena {

namespace {

constexpr int kLeftMargin = 1500;
constexpr int kTopMargin = 500;
// Of an 86-column line this cuts the last 4 programme columns (spaces, since a programme is at
// most 40 characters) and the 6 closing ones, leaving 76.
constexpr std::size_t kHiddenTail = 10;  // padding, year digits, weekday, kind
constexpr std::size_t kMonthWidth = 3;
// The heading's underline runs on past "Programas" for 31 more places.
constexpr std::string_view kColumnHeading =
    "   Data        Hora      Ch     Programas                               ";

std::string_view WithoutTail(std::string_view line) {
    // A line of 10 characters or fewer prints as nothing.
    return line.substr(0, line.size() > kHiddenTail ? line.size() - kHiddenTail : 0);
}

// A special entry's line is in capitals, so its weekday's third letter is one.
bool IsBoldLine(std::string_view line) {
    // Column 9 is the weekday's third letter (LineColumn::kWeekday is 7). A byte at or below 96
    // lies below 'a', so a capital there marks the line bold.
    return line.size() >= 10 && static_cast<unsigned char>(line[9]) <= 96;
}

void BlankLine(Printer& printer) {
    printer.EndLine();
}

}  // namespace

void PrintListing(Printer& printer, std::string_view owner, const std::vector<std::string>& lines,
                  std::string_view dateText) {
    printer.SetPaperSize(PaperSize::A4);
    printer.ResetScale();
    printer.SetX(kLeftMargin);
    printer.SetY(kTopMargin);
    printer.SetFontName("Courier New");
    printer.SetBold(true);
    printer.SetFontSize(14);
    printer.SetUnderline(false);
    BlankLine(printer);

    printer.SetX(kLeftMargin);
    printer.Print("Programação de:   ");
    printer.SetUnderline(true);
    printer.Print(win1252::ToUtf8(owner));
    printer.EndLine();
    printer.SetUnderline(false);
    BlankLine(printer);

    printer.SetX(kLeftMargin);
    printer.SetFontSize(12);
    printer.Print("Data:   " + std::string(dateText));
    printer.EndLine();
    BlankLine(printer);

    printer.SetUnderline(true);
    printer.SetFontSize(10);
    printer.SetX(kLeftMargin);
    printer.Print(kColumnHeading);
    printer.EndLine();
    printer.KeepLineAsPageHeading();
    printer.SetUnderline(false);

    std::string groupMonth;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view month = line.substr(0, kMonthWidth);
        printer.SetX(kLeftMargin);
        printer.SetBold(IsBoldLine(line));
        // Compared in capitals so that a special line's "FEV" continues a "Fev" group. The first
        // line always opens a group, since groupMonth starts empty.
        if (i > 0 && win1252::ToUpper(month) == win1252::ToUpper(groupMonth)) {
            // The month continues: three spaces stand in for it.
            const std::string_view printed = WithoutTail(line);
            // The rest keeps the space before the day, so the day column stays where a full line
            // puts it.
            const std::string_view rest =
                printed.size() > kMonthWidth ? printed.substr(kMonthWidth) : std::string_view();
            printer.Print("   " + win1252::ToUtf8(rest));
        } else {
            printer.Print(win1252::ToUtf8(WithoutTail(line)));
            groupMonth = std::string(month);
        }
        printer.EndLine();
    }
    printer.EndDocument();
}

std::string ShortDateText(std::chrono::year_month_day date) {
    return TwoDigit(static_cast<int>(static_cast<unsigned>(date.day()))) + "/" +
           TwoDigit(static_cast<int>(static_cast<unsigned>(date.month()))) + "/" +
           std::to_string(static_cast<int>(date.year()));
}

}  // namespace rolmena
