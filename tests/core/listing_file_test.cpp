#include "core/listing_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/counted_list_file.h"
#include "core/listing.h"
#include "core/win1252.h"
#include "platform/testing/fixed_clock.h"
#include "support/adding_entries.h"
#include "support/temp_dir.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadBytes;
using testing::WriteBytes;
using win1252::FromUtf8Literal;

// The text of an entry from its pieces: the opening ("Fev 15 Qui" for a
// display line, "02 15" for a key), the time, the channel's three columns, the
// programme (padded to its 48 columns) and the closing year, weekday and kind.
std::string Entry(std::string_view opening, std::string_view time, std::string_view channel,
                  std::string_view programme, std::string_view closing) {
    std::string field(programme);
    field.resize(48, ' ');
    return std::string(opening) + "  -  " + std::string(time) + "  - " + std::string(channel) +
           "  -  " + field + std::string(closing);
}

// An entry on channel 32 called "Jornal", in capitals when special.
std::string Jornal(std::string_view opening, std::string_view time, std::string_view closing) {
    const bool special = closing.ends_with('E');
    return Entry(opening, time, " 32", special ? "JORNAL" : "Jornal", closing);
}

class ListingFile : public ::testing::Test {
  protected:
    void WriteLines(const std::vector<std::string>& lines) {
        WriteBytes(file_, FormatCountedList(lines));
    }

    rolmena::testing::TempDir dir_;
    fs::path file_ = dir_.Path() / "Ana.pgl";
};

TEST_F(ListingFile, SavesTheDisplayLinesAsACountedList) {
    Listing listing;
    const DateTime now = At(2024y / 2 / 15, 18, 17);
    ASSERT_TRUE(testing::AddAnsweringYes(
        listing, {.month = 2, .day = 16, .hour = 8, .channel = 32, .programme = "Jornal"}, now));
    ASSERT_TRUE(testing::AddAnsweringYes(listing,
                                         {.month = 2,
                                          .day = 17,
                                          .hour = 21,
                                          .minute = 15,
                                          .channel = 5,
                                          .programme = FromUtf8Literal("ação"),
                                          .kind = EntryKind::Special},
                                         now));

    SaveListing(file_, listing);

    EXPECT_EQ(ReadBytes(file_),
              FromUtf8Literal("2\r\n"
                              "\"Fev 16 Sex  -  08:00  -  32  -  Jornal                     "
                              "                     24SexN\","
                              "\"FEV 17 SÁB  -  21:15  -   5  -  AÇÃO                       "
                              "                     24SÁBE\","));
}

TEST_F(ListingFile, SavesAnEmptyListingAsACountOfNought) {
    SaveListing(file_, Listing());
    EXPECT_EQ(ReadBytes(file_), "0\r\n");
}

TEST(ExpiryTable, RetainsALineOnlyWhileItsTimeIsToCome) {
    struct Case {
        const char* label;
        DateTime now;
        std::string line;
        std::string key;  // empty when the line is dropped
    };
    const DateTime at1817 = At(2024y / 2 / 15, 18, 17);  // rounded to 18:15
    const Case cases[] = {
        {"today at the current five-minute mark", at1817, Jornal("Fev 15 Qui", "18:15", "24QuiN"),
         Jornal("02 15", "18:15", "24QuiN")},
        {"today, the mark before", at1817, Jornal("Fev 15 Qui", "18:10", "24QuiN"), ""},
        {"today, the next mark", at1817, Jornal("Fev 15 Qui", "18:20", "24QuiN"),
         Jornal("02 15", "18:20", "24QuiN")},
        {"today at hour 24", at1817, Jornal("Fev 15 Qui", "24:00", "24QuiN"),
         Jornal("02 15", "24:00", "24QuiN")},
        {"yesterday late", at1817, Jornal("Fev 14 Qua", "23:55", "24QuaN"), ""},
        {"tomorrow early", at1817, Jornal("Fev 16 Sex", "08:00", "24SexN"),
         Jornal("02 16", "08:00", "24SexN")},
        {"last month", at1817, Jornal("Jan 31 Qua", "23:55", "24QuaN"), ""},
        {"next month", at1817, Jornal("Mar 01 Sex", "00:00", "24SexN"),
         Jornal("03 01", "00:00", "24SexN")},
        {"at 18:15, the line for 18:15", At(2024y / 2 / 15, 18, 15),
         Jornal("Fev 15 Qui", "18:15", "24QuiN"), Jornal("02 15", "18:15", "24QuiN")},
        {"at 18:14, the line for 18:10", At(2024y / 2 / 15, 18, 14),
         Jornal("Fev 15 Qui", "18:10", "24QuiN"), Jornal("02 15", "18:10", "24QuiN")},

        // A hand-edited month in small letters is still recognised, and the
        // line is kept as it was read.
        {"month in small letters", at1817, Jornal("fev 16 Sex", "08:00", "24SexN"),
         Jornal("02 16", "08:00", "24SexN")},

        // A special line is in capitals throughout; so is its key from the
        // sixth column on.
        {"special, the current mark", at1817, Jornal("FEV 15 QUI", "18:15", "24QUIE"),
         Jornal("02 15", "18:15", "24QUIE")},
        {"special, the mark before", at1817, Jornal("FEV 15 QUI", "18:10", "24QUIE"), ""},
        {"special with accents", at1817,
         Entry("FEV 17 " + FromUtf8Literal("SÁB"), "21:15", "  5", FromUtf8Literal("AÇÃO"),
               "24" + FromUtf8Literal("SÁB") + "E"),
         Entry("02 17", "21:15", "  5", FromUtf8Literal("AÇÃO"),
               "24" + FromUtf8Literal("SÁB") + "E")},

        // Next year's line, and the same line once its year has come.
        {"next year's line, seen this year", at1817, Jornal("Fev 14 Sex", "20:00", "25SexN"),
         Jornal("14 14", "20:00", "25SexN")},
        {"next January, seen in December", At(2024y / 12 / 20, 10, 0),
         Jornal("Jan 09 Qui", "09:00", "25QuiN"), Jornal("13 09", "09:00", "25QuiN")},
        {"that January line, seen in January after its day", At(2025y / 1 / 10, 9, 0),
         Jornal("Jan 09 Qui", "09:00", "25QuiN"), ""},
        {"a January line, its own day and mark", At(2025y / 1 / 10, 9, 0),
         Jornal("Jan 10 Sex", "09:00", "25SexN"), Jornal("01 10", "09:00", "25SexN")},
        {"a January line, its own day, the mark before", At(2025y / 1 / 10, 9, 0),
         Jornal("Jan 10 Sex", "08:55", "25SexN"), ""},

        // A line is only ever written for its own year or the next, so the
        // digits of any other year mean a year that has passed.
        {"last year's line", at1817, Jornal("Jan 05 Qui", "10:00", "23QuiN"), ""},
        {"last December, seen on New Year's Day", At(2025y / 1 / 1, 0, 0),
         Jornal("Dez 31 Ter", "23:55", "24TerN"), ""},
        {"next year's first minute, seen on New Year's Eve", At(2024y / 12 / 31, 23, 59),
         Jornal("Jan 01 Qua", "00:00", "25QuaN"), Jornal("13 01", "00:00", "25QuaN")},
        {"the same line at midnight", At(2025y / 1 / 1, 0, 0),
         Jornal("Jan 01 Qua", "00:00", "25QuaN"), Jornal("01 01", "00:00", "25QuaN")},
        {"next year's line after a year unopened", At(2026y / 6 / 15, 12, 0),
         Jornal("Dez 24 Qua", "20:00", "25QuaN"), ""},
        {"a line two years ahead is no next year's", at1817,
         Jornal("Dez 24 Qua", "20:00", "26QuaN"), ""},
        {"the century: 00 is next year in '99", At(2099y / 12 / 20, 10, 0),
         Jornal("Jan 05 Seg", "10:00", "00SegN"), Jornal("13 05", "10:00", "00SegN")},
        {"the century: 99 has passed in '00", At(2100y / 1 / 2, 10, 0),
         Jornal("Dez 24 Qui", "20:00", "99QuiN"), ""},
        {"the century: 01 is next year in '00", At(2100y / 1 / 2, 10, 0),
         Jornal("Jan 05 Qua", "10:00", "01QuaN"), Jornal("13 05", "10:00", "01QuaN")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.line.size(), kDisplayLineLength);
        rolmena::testing::TempDir dir;
        const fs::path file = dir.Path() / "Ana.pgl";
        WriteBytes(file, FormatCountedList({c.line}));

        Listing listing;
        EXPECT_TRUE(LoadListing(file, c.now, listing));

        if (c.key.empty()) {
            EXPECT_TRUE(listing.Empty());
            EXPECT_TRUE(listing.Keys().Empty());
        } else {
            EXPECT_EQ(listing.Lines(), std::vector<std::string>{c.line});
            EXPECT_EQ(listing.Keys().Items(), std::vector<std::string>{c.key});
        }
    }
}

TEST_F(ListingFile, PassesOverLinesThatAreNotDisplayLines) {
    const std::string valid = Jornal("Fev 16 Sex", "08:00", "24SexN");
    WriteLines({
        "",
        "Fev",
        "Fev 16 Sex",  // ten characters
        "Fev 16 Sex  -  08:00",
        valid.substr(0, kDisplayLineLength - 1),  // the kind cut off: no year digits at the end
        Jornal("Xyz 16 Sex", "08:00", "24SexN"),
        Jornal("16 Fev Sex", "08:00", "24SexN"),
        Jornal(" Fe 16 Sex", "08:00", "24SexN"),
        Jornal("Fev 16 Sex", "08:00", "xxSexN"),
        valid,
    });

    Listing listing;
    EXPECT_FALSE(LoadListing(file_, At(2024y / 2 / 15, 18, 17), listing));

    EXPECT_EQ(listing.Lines(), std::vector<std::string>{valid});
    EXPECT_EQ(listing.Keys().Items(), std::vector<std::string>{Jornal("02 16", "08:00", "24SexN")});
}

// A hand edit that made the programme field wider or narrower leaves the
// year, weekday and kind at the end of the line: they are read from there, and
// the line goes back into its columns.
TEST_F(ListingFile, TakesBackALineWhoseProgrammeFieldChangedWidth) {
    const std::string head = "Fev 16 Sex  -  08:00  -  32  -  ";
    const std::string longProgramme(55, 'x');
    struct Case {
        const char* label;
        std::string line;
        std::string kept;
    };
    const Case cases[] = {
        {"one space short", head + std::string("Jornal") + std::string(41, ' ') + "24SexN",
         Jornal("Fev 16 Sex", "08:00", "24SexN")},
        {"no spaces at all", head + "Jornal24SexN", Jornal("Fev 16 Sex", "08:00", "24SexN")},
        {"spaces added", head + "Jornal" + std::string(60, ' ') + "24SexN",
         Jornal("Fev 16 Sex", "08:00", "24SexN")},
        {"a programme wider than its field", head + longProgramme + "24SexN",
         head + std::string(48, 'x') + "24SexN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteLines({c.line});
        Listing listing;
        EXPECT_FALSE(LoadListing(file_, At(2024y / 2 / 15, 18, 17), listing));
        ASSERT_EQ(listing.Lines(), std::vector<std::string>{c.kept});
        ASSERT_EQ(c.kept.size(), kDisplayLineLength);
        // The key is the one the kept line gives, with the weekday and kind in
        // their own columns.
        EXPECT_EQ(listing.Keys()[0].size(), kEntryKeyLength);
        EXPECT_EQ(listing.Keys()[0].substr(75), c.kept.substr(80));
    }
}

// Lines out of key order (a hand edit, or a file written in December and
// read in January) are shown in key order, each with its own key, so that
// deleting line i deletes that entry and no other.
TEST_F(ListingFile, PutsLinesInKeyOrderWithTheirKeys) {
    const std::string tomorrow = Entry("Fev 16 Sex", "08:00", " 32", "Manha", "24SexN");
    const std::string nextYear = Entry("Fev 14 Sex", "10:00", "  5", "Daqui a um ano", "25SexN");
    const std::string past = Entry("Fev 15 Qui", "10:00", " 32", "Passou", "24QuiN");
    const std::string tonight = Entry("FEV 15 QUI", "20:00", "123", "HOJE", "24QUIE");
    WriteLines({tomorrow, nextYear, past, tonight});

    Listing listing;
    EXPECT_TRUE(LoadListing(file_, At(2024y / 2 / 15, 18, 17), listing));

    EXPECT_EQ(listing.Lines(), (std::vector<std::string>{tonight, tomorrow, nextYear}));
    EXPECT_EQ(listing.Keys().Items(),
              (std::vector<std::string>{
                  Entry("02 15", "20:00", "123", "HOJE", "24QUIE"),
                  Entry("02 16", "08:00", " 32", "Manha", "24SexN"),
                  Entry("14 14", "10:00", "  5", "Daqui a um ano", "25SexN"),
              }));
}

// Written on 20 December 2024, read on 2 January 2025: the December line
// has passed, and deleting the first line shown deletes the January one.
TEST_F(ListingFile, ATurnOfTheYearFileDeletesWhatIsSelected) {
    Listing written;
    const DateTime december = At(2024y / 12 / 20, 10, 0);
    ASSERT_TRUE(testing::AddAnsweringYes(
        written, {.month = 12, .day = 24, .hour = 20, .programme = "Ceia"}, december));
    ASSERT_TRUE(testing::AddAnsweringYes(
        written, {.month = 1, .day = 5, .hour = 9, .programme = "Dentista"}, december));
    ASSERT_TRUE(testing::AddAnsweringYes(
        written, {.month = 1, .day = 3, .hour = 9, .programme = "Consulta"}, december));
    SaveListing(file_, written);

    const DateTime january = At(2025y / 1 / 2, 10, 0);
    Listing listing;
    EXPECT_TRUE(LoadListing(file_, january, listing));
    ASSERT_EQ(listing.Size(), 2u);
    EXPECT_EQ(listing.Lines()[0].substr(0, 6), "Jan 03");
    EXPECT_EQ(listing.Lines()[1].substr(0, 6), "Jan 05");

    ASSERT_TRUE(listing.Delete(0));
    ASSERT_TRUE(testing::AddAnsweringYes(
        listing, {.month = 2, .day = 1, .hour = 9, .programme = "Novo"}, january));
    ASSERT_EQ(listing.Size(), 2u);
    EXPECT_EQ(listing.Lines()[0].substr(0, 6), "Jan 05");
    EXPECT_NE(listing.Lines()[0].find("Dentista"), std::string::npos);
    EXPECT_EQ(listing.Lines()[1].substr(0, 6), "Fev 01");
}

TEST_F(ListingFile, NoFileAddsNothing) {
    Listing listing;
    EXPECT_TRUE(LoadListing(file_, At(2024y / 2 / 15, 18, 17), listing));

    EXPECT_TRUE(listing.Empty());
    EXPECT_TRUE(listing.Keys().Empty());
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ListingFile, RoundTripDropsWhatPassedOvernight) {
    Listing listing;
    const DateTime evening = At(2024y / 2 / 15, 23, 50);
    ASSERT_TRUE(testing::AddAnsweringYes(
        listing, {.month = 2, .day = 15, .hour = 23, .minute = 55, .programme = "Tarde"}, evening));
    ASSERT_TRUE(testing::AddAnsweringYes(listing,
                                         {.month = 2,
                                          .day = 16,
                                          .channel = 7,
                                          .programme = FromUtf8Literal("ação"),
                                          .kind = EntryKind::Special},
                                         evening));
    ASSERT_TRUE(testing::AddAnsweringYes(
        listing, {.month = 2, .day = 16, .hour = 8, .channel = 32, .programme = "Manha"}, evening));
    ASSERT_TRUE(testing::AddAnsweringYes(
        listing, {.month = 2, .day = 14, .hour = 10, .programme = "Daqui a um ano"}, evening));
    ASSERT_EQ(listing.Size(), 4u);
    SaveListing(file_, listing);

    Listing reopened;
    EXPECT_TRUE(LoadListing(file_, At(2024y / 2 / 16, 0, 2), reopened));

    // 23:55 of the day before has passed; midnight is the current mark.
    const std::vector<std::string> lines = {listing.Lines()[1], listing.Lines()[2],
                                            listing.Lines()[3]};
    EXPECT_EQ(reopened.Lines(), lines);
    EXPECT_EQ(reopened.Keys().Items(),
              (std::vector<std::string>{
                  Entry("02 16", "00:00", "  7", FromUtf8Literal("AÇÃO"), "24SEXE"),
                  Entry("02 16", "08:00", " 32", "Manha", "24SexN"),
                  Entry("14 14", "10:00", "  0", "Daqui a um ano", "25SexN"),
              }));
    EXPECT_EQ(lines[0].substr(0, 10), "FEV 16 SEX");

    // The restored keys give back the very lines that were saved.
    reopened.RebuildDisplay();
    EXPECT_EQ(reopened.Lines(), lines);
}

// A special entry whose line a hand edit left in small letters keeps the key
// it was read with when its line is put back in capitals: the line changes
// its form, the entry stays where it was. An entry added meanwhile keeps the
// key it was typed with.
TEST_F(ListingFile, KeysStayAsTheyWereWhenTheirLinesAreRewritten) {
    const std::string handEdited = Entry("Fev 16 Sex", "08:00", " 32", "jornal", "24SexE");
    const std::string later = Jornal("Fev 16 Sex", "09:00", "24SexN");
    WriteLines({later, handEdited});
    Listing listing;
    const DateTime now = At(2024y / 2 / 15, 18, 17);
    EXPECT_TRUE(LoadListing(file_, now, listing));
    const std::vector<std::string> keys = {Entry("02 16", "08:00", " 32", "jornal", "24SexE"),
                                           Jornal("02 16", "09:00", "24SexN")};
    EXPECT_EQ(listing.Keys().Items(), keys);
    EXPECT_EQ(listing.Lines(), (std::vector<std::string>{handEdited, later}));
    // What the lines gave for the keys' dates and times, read from the keys.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(listing.Times()[i] == ReadKeyTime(keys[i])) << "row " << i;
    }

    ASSERT_TRUE(testing::AddAnsweringYes(listing,
                                         {.month = 2,
                                          .day = 16,
                                          .hour = 8,
                                          .minute = 30,
                                          .channel = 5,
                                          .programme = "Novo",
                                          .kind = EntryKind::Special},
                                         now));
    EXPECT_EQ(listing.Keys().Items(),
              (std::vector<std::string>{keys[0], Entry("02 16", "08:30", "  5", "Novo", "24SexE"),
                                        keys[1]}));
    EXPECT_EQ(listing.Lines(), (std::vector<std::string>{
                                   Entry("FEV 16 SEX", "08:00", " 32", "JORNAL", "24SEXE"),
                                   Entry("FEV 16 SEX", "08:30", "  5", "NOVO", "24SEXE"), later}));
    ASSERT_TRUE(listing.Delete(0));
    EXPECT_EQ(listing.Keys()[0], Entry("02 16", "08:30", "  5", "Novo", "24SexE"));
}

}  // namespace
}  // namespace rolmena
