/*
 * Tests PrintListing by running it against a RecordingPrinter and comparing the recorded operation
 * strings with sequences built here. Line builds input lines in Windows-1252, the encoding the
 * listing stores. Heading gives the fixed preamble every document starts with, and EntryLine gives
 * the four operations for each entry. The tests pin down several behaviours: a month is left out
 * when it equals the previous line's month, whatever its case or year; lines whose kind character
 * is E print bold; the column heading lines up over the entries; and owner names come out in
 * UTF-8.
 */
#include "core/print_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win1252.h"
#include "platform/testing/recording_printer.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;
using Operations = std::vector<std::string>;

// A display line (Windows-1252) from its 32 leading columns, the programme and
// the six closing characters (year digits, weekday, kind); the programme field
// is padded to column 80 as the listing does.
std::string Line(std::string_view opening, std::string_view programme, std::string_view closing) {
    // Converting to Windows-1252 makes every character one byte, so resizing to 80 bytes pads to
    // column 80. For example, "Novela" ends at byte 38, gets 42 spaces, and the six closing
    // characters bring the line to 86 bytes.
    std::string line = win1252::FromUtf8Literal(opening) + win1252::FromUtf8Literal(programme);
    line.resize(80, ' ');
    return line + win1252::FromUtf8Literal(closing);
}

// The text is 41 characters plus 31 spaces, 72 in all. Data starts at offset 3, Hora at 15, Ch at
// 25 and Programas at 32, the offsets the column test compares with an entry.
const std::string kColumnHeading =
    "   Data        Hora      Ch     Programas" + std::string(31, ' ');

// What every document prints before its first entry.
Operations Heading(const std::string& owner, const std::string& date) {
    // There are 28 operations, and the count does not depend on owner or date because both sit
    // inside Print strings. Entries relies on that count, and the owner's Print is at index 12.
    return {"PaperSize 9",
            "ResetScale",
            "X 1500",
            "Y 500",
            "FontName Courier New",
            "Bold on",
            "FontSize 14",
            "Underline off",
            "EndLine",
            "X 1500",
            "Print [Programação de:   ]",
            "Underline on",
            "Print [" + owner + "]",
            "EndLine",
            "Underline off",
            "EndLine",
            "X 1500",
            "FontSize 12",
            "Print [Data:   " + date + "]",
            "EndLine",
            "EndLine",
            "Underline on",
            "FontSize 10",
            "X 1500",
            "Print [" + kColumnHeading + "]",
            "EndLine",
            "KeepLineAsPageHeading",
            "Underline off"};
}

// Every entry takes exactly four operations: position, bold state, text and line end. The group
// test indexes entries by 4*i on this basis.
Operations EntryLine(bool bold, const std::string& printed) {
    return {"X 1500", bold ? "Bold on" : "Bold off", "Print [" + printed + "]", "EndLine"};
}

// The owner goes in as Windows-1252, the way names are kept, while the recorded text comes back in
// UTF-8. The date is fixed so the expected heading can match it.
Operations Printed(const std::vector<std::string>& lines, std::string_view owner = "Ana") {
    RecordingPrinter printer;
    PrintListing(printer, win1252::FromUtf8Literal(owner), lines, "13/12/2026");
    return printer.Operations();
}

// The operations after the heading, up to the end of the document.
Operations Entries(const Operations& all) {
    return Operations(all.begin() + static_cast<std::ptrdiff_t>(Heading("", "").size()), all.end());
}

TEST(PrintListing, PrintsHeadingGroupsBoldAndTheEndOfTheDocument) {
    const std::vector<std::string> lines = {
        Line("Fev 14 Sex  -  20:00  -  13  -  ", "Novela", "26SexN"),
        Line("FEV 15 SÁB  -  18:15  -  32  -  ", "JORNAL DA NOITE", "26SÁBE"),
        Line("Fev 15 Sáb  -  21:30  -   0  -  ", "Jantar", "26SábN"),
        Line("Mar 01 Dom  -  08:00  -  55  -  ", "Campo", "26DomN"),
        Line("Mar 02 Seg  -  09:05  - 123  -  ", "Ação", "26SegN"),
    };
    Operations expected = Heading("Ana", "13/12/2026");
    // Each printed text is the line's first 76 columns, with the six closing characters dropped.
    // Padding counts characters, not bytes: "Ação" gets 40 spaces, since 32 + 4 + 40 = 76, even
    // though its UTF-8 form is longer. The second and fifth lines blank their month because the
    // line before has the same month.
    const Operations entries[] = {
        EntryLine(false, "Fev 14 Sex  -  20:00  -  13  -  Novela" + std::string(38, ' ')),
        EntryLine(true, "    15 SÁB  -  18:15  -  32  -  JORNAL DA NOITE" + std::string(29, ' ')),
        EntryLine(false, "    15 Sáb  -  21:30  -   0  -  Jantar" + std::string(38, ' ')),
        EntryLine(false, "Mar 01 Dom  -  08:00  -  55  -  Campo" + std::string(39, ' ')),
        EntryLine(false, "    02 Seg  -  09:05  - 123  -  Ação" + std::string(40, ' ')),
    };
    for (const Operations& entry : entries) {
        expected.insert(expected.end(), entry.begin(), entry.end());
    }
    // A single EndDocument follows the last entry.
    expected.push_back("EndDocument");

    EXPECT_EQ(Printed(lines), expected);
}

TEST(PrintListing, TheColumnHeadingStandsOverTheColumnsOfTheEntries) {
    const Operations ops =
        Printed({Line("Jan 05 Seg  -  10:00  -  32  -  ", "Programa", "27SegN")});
    // The column heading is the second-to-last text printed, the entry the last.
    std::vector<std::string> printed;
    for (const std::string& op : ops) {
        if (op.starts_with("Print [")) {
            // Strips the 7-character "Print [" prefix and the closing bracket.
            printed.push_back(op.substr(7, op.size() - 8));
        }
    }
    ASSERT_GE(printed.size(), 2u);
    const std::string heading = printed[printed.size() - 2];
    const std::string entry = printed.back();
    // The heading and the entry differ in length only in their trailing padding, so only the
    // columns where fields start must agree.
    ASSERT_EQ(heading.size(), 72u);
    ASSERT_EQ(entry.size(), 76u);
    EXPECT_EQ(heading.substr(3, 4), "Data");
    EXPECT_EQ(entry.substr(4, 2), "05");
    EXPECT_EQ(heading.substr(15, 4), "Hora");
    EXPECT_EQ(entry.substr(15, 5), "10:00");
    EXPECT_EQ(heading.substr(25, 2), "Ch");
    EXPECT_EQ(entry.substr(24, 3), " 32");
    EXPECT_EQ(heading.substr(32, 9), "Programas");
    EXPECT_EQ(entry.substr(32, 8), "Programa");
}

TEST(PrintListing, GroupsFollowTheMonthAbbreviationWhateverItsCaseOrYear) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<bool> showsMonth;
        std::vector<bool> bold;
    };
    const Case cases[] = {
        {"special after normal, same month",
         {Line("Fev 14 Sex  -  20:00  -  13  -  ", "a", "26SexN"),
          Line("FEV 15 SÁB  -  18:15  -  32  -  ", "B", "26SÁBE")},
         {true, false},
         {false, true}},
        {"normal after special, same month",
         {Line("FEV 15 SÁB  -  18:15  -  32  -  ", "B", "26SÁBE"),
          Line("Fev 16 Dom  -  20:00  -  13  -  ", "a", "26DomN")},
         {true, false},
         {true, false}},
        {"February of this year, then of the next",
         {Line("Fev 28 Sáb  -  20:00  -  13  -  ", "a", "26SábN"),
          Line("Fev 01 Seg  -  20:00  -  13  -  ", "b", "27SegN")},
         {true, false},
         {false, false}},
        {"a month comes back after another",
         {Line("Jan 31 Sáb  -  20:00  -  13  -  ", "a", "26SábN"),
          Line("Fev 01 Dom  -  20:00  -  13  -  ", "b", "26DomN"),
          Line("Jan 04 Seg  -  20:00  -  13  -  ", "c", "27SegN")},
         {true, true, true},
         {false, false, false}},
    };
    for (const Case& c : cases) {
        const Operations entries = Entries(Printed(c.lines));
        // Each line takes four operations, and EndDocument adds one at the end. Index 4*i+1 is the
        // bold switch and 4*i+2 the Print, whose characters 7 to 9 are the month column: three
        // spaces when the month is left out.
        ASSERT_EQ(entries.size(), 4 * c.lines.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const std::string& bold = entries[4 * i + 1];
            const std::string& print = entries[4 * i + 2];
            EXPECT_EQ(bold, c.bold[i] ? "Bold on" : "Bold off") << c.what << ", line " << i;
            EXPECT_EQ(print.substr(7, 3) == "   ", !c.showsMonth[i]) << c.what << ", line " << i;
        }
        EXPECT_EQ(entries.back(), "EndDocument");
    }
}

TEST(PrintListing, AnEmptyListingPrintsTheHeadingOnlyAndAnEmptyOwnerPrintsNothingUnderlined) {
    Operations expected = Heading("", "13/12/2026");
    expected.push_back("EndDocument");
    // With an empty owner, "Print []" still sits between Underline on and Underline off, so the
    // operation count stays the same.
    EXPECT_EQ(Printed({}, ""), expected);
}

TEST(PrintListing, TheOwnerNameIsPrintedInUtf8) {
    const Operations ops = Printed({}, "José");
    // Index 12 is the owner's Print within the heading sequence; the name went in as Windows-1252
    // and is recorded as UTF-8.
    EXPECT_EQ(ops[12], "Print [José]");
}

TEST(PrintListing, ShortDateIsDayMonthAndFullYear) {
    // Day and month are zero-padded to two digits, and the year has four.
    EXPECT_EQ(ShortDateText(2026y / 12 / 13), "13/12/2026");
    EXPECT_EQ(ShortDateText(2027y / 1 / 5), "05/01/2027");
}

}  // namespace
}  // namespace rolmena
