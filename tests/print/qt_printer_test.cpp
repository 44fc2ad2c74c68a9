/*
 * Prints listings through QtPrintDevices into PDF files and reads them back with the poppler
 * helpers. The tests check the text lines and their order, and the underline of the column
 * heading. They also check that page breaks repeat the heading, and the error raised when the file
 * cannot be written. PrintToPdf is the single printing path. ManyEntries generates a long listing
 * together with the text expected back from it.
 */
#include "platform/qt/qt_printer.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "core/print_listing.h"
#include "core/win1252.h"
#include "print/pdf_reading.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

using testing::ListingLine;
using testing::PdfPageCount;
using testing::PdfTextLines;

// The heading as pdftotext gives it after runs of spaces collapse; the page-break test takes each
// page's entries from after it.
const std::string kColumnHeading = "Data Hora Ch Programas";

// Prints the listing into a PDF file as the program does.
void PrintToPdf(const std::filesystem::path& pdf, std::string_view ownerUtf8,
                const std::vector<std::string>& lines) {
    QtPrintDevices devices;
    const std::unique_ptr<Printer> printer = devices.PdfFile(pdf);
    // An ASSERT in a helper returns only from this function; the calling test goes on and fails
    // later when it reads the file.
    ASSERT_NE(printer, nullptr);
    // The date is fixed so the expected "Data:" line stays the same.
    PrintListing(*printer, win1252::FromUtf8Literal(ownerUtf8), lines, "13/12/2026");
}

TEST(QtPrinter, APdfListingReadsAsPrinted) {
    const testing::TempDir dir;
    const auto pdf = dir.Path() / "listing.pdf";
    PrintToPdf(pdf, "João Conceição",
               {
                   ListingLine("Fev 14 Sex  -  20:00  -  13  -  ", "Novela das Oito", "26SexN"),
                   ListingLine("FEV 15 SÁB  -  18:15  -  32  -  ", "JORNAL DA NOITE", "26SÁBE"),
                   ListingLine("Fev 15 Sáb  -  21:30  -   0  -  ", "Ação e Coração", "26SábN"),
                   ListingLine("Mar 01 Dom  -  08:00  -  55  -  ", "Campo & Cidade", "26DomN"),
               });

    EXPECT_EQ(PdfPageCount(pdf), 1);
    // pdftotext gives each line with its runs of spaces made one.
    const std::vector<std::string> expected = {
        "Programação de: João Conceição",
        "Data: 13/12/2026",
        kColumnHeading,
        "Fev 14 Sex - 20:00 - 13 - Novela das Oito",
        "15 SÁB - 18:15 - 32 - JORNAL DA NOITE",
        "15 Sáb - 21:30 - 0 - Ação e Coração",
        "Mar 01 Dom - 08:00 - 55 - Campo & Cidade",
    };
    EXPECT_EQ(PdfTextLines(pdf), expected);
}

TEST(QtPrinter, TheColumnHeadingIsUnderlinedToItsEndIncludingTheSpaces) {
    const testing::TempDir dir;
    const auto pdf = dir.Path() / "listing.pdf";
    PrintToPdf(pdf, "Ana", {ListingLine("Jan 05 Seg  -  10:00  -  32  -  ", "Programa", "27SegN")});

    // The heading is 72 characters of a face 0.6 of its size wide: at 10
    // points, a rule of 432 points. Stopping at "Programas" would make it 246.
    const int rule = testing::LongestDarkRunInPoints(pdf, 1);
    // The bounds allow six points either side of the 432-point rule.
    EXPECT_GE(rule, 426);
    EXPECT_LE(rule, 438);
}

// Entries of four months, `count` of them, each one different.
struct LongListing {
    std::vector<std::string> lines;
    std::vector<std::string> printed;  // as read back from the paper
};

LongListing ManyEntries(int count) {
    const char* const months[] = {"Jan", "Fev", "Mar", "Abr"};
    const char* const weekdays[] = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sáb", "Dom"};
    // Rounds up so four months cover every entry: 170 gives 43 per month, indexes 0 to 42 Jan and
    // 129 to 169 Abr; rounding down could index past months.
    const int perMonth = (count + 3) / 4;
    LongListing listing;
    for (int i = 0; i < count; ++i) {
        const std::string month = months[i / perMonth];
        const std::string weekday = weekdays[i % 7];
        // Days cycle 01 to 28, zero-padded: i 8 gives "09", i 9 gives "10".
        const std::string day = (i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        const std::string hour = (i % 24 < 10 ? "0" : "") + std::to_string(i % 24);
        std::string channel = std::to_string(i % 120);
        // Right-aligns the channel in three columns, so 7 becomes "  7"; i % 120 never needs more
        // than three digits.
        channel.insert(0, 3 - channel.size(), ' ');
        const std::string programme = "Programa nº " + std::to_string(i + 1);
        // With the month and its trailing separator, this makes the 32-column opening:
        // 3+1+2+1+3+5+2+3+4+3+5.
        const std::string rest = day + " " + weekday + "  -  " + hour + ":30  - " + channel;
        listing.lines.push_back(
            ListingLine(month + " " + rest + "  -  ", programme, "26" + weekday + "N"));
        // Only the first entry of each month shows the month's name, since the listing leaves out
        // a repeated month.
        const std::string shownMonth = i % perMonth == 0 ? month + " " : "";
        // simplified collapses runs of spaces as PdfTextLines does, so the expected text compares
        // directly.
        listing.printed.push_back(QString::fromStdString(shownMonth + rest + "  -  " + programme)
                                      .simplified()
                                      .toStdString());
    }
    return listing;
}

TEST(QtPrinter, ALongListingGoesOnNewPagesEachUnderTheColumnHeading) {
    const testing::TempDir dir;
    const auto pdf = dir.Path() / "listing.pdf";
    // 170 entries need more than one page, which the page count below asserts.
    const LongListing listing = ManyEntries(170);
    PrintToPdf(pdf, "Ana", listing.lines);

    const int pages = PdfPageCount(pdf);
    ASSERT_GE(pages, 2);
    std::vector<std::string> entries;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::vector<std::string> lines = PdfTextLines(pdf, page, page);
        const auto heading = std::find(lines.begin(), lines.end(), kColumnHeading);
        ASSERT_NE(heading, lines.end());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kColumnHeading), 1);
        // Page one has the owner and date lines above the heading, so only later pages must start
        // with it.
        if (page > 1) {
            EXPECT_EQ(heading, lines.begin()) << "the heading stands at the top";
            EXPECT_GE(testing::LongestDarkRunInPoints(pdf, page), 426) << "and is underlined";
        }
        // Only lines after the heading are kept, so titles and headings stay out of the comparison
        // and any lost or doubled entry shows.
        entries.insert(entries.end(), heading + 1, lines.end());
    }
    // Every entry once, in order, none lost at a page's end.
    EXPECT_EQ(entries, listing.printed);
}

TEST(QtPrinter, APdfThatCannotBeWrittenIsReportedWithItsPath) {
    const testing::TempDir dir;
    // The parent folder does not exist, so the file cannot be created.
    const auto pdf = dir.Path() / "no such folder" / "listing.pdf";
    try {
        PrintToPdf(pdf, "Ana", {ListingLine("Jan 05 Seg  -  10:00  -  32  -  ", "Prog", "27SegN")});
        // Reached only when printing returns without throwing.
        ADD_FAILURE() << "no PrinterError";
    } catch (const PrinterError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Não foi possível gravar o arquivo \"" + pdf.string() + "\".");
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace rolmena
