// "Impressão": the listing through PrintListing to the default printer, or to
// a PDF file when there is none.

#include "core/print_listing.h"
#include "core/win1252.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

class PrintingTest : public ScreenTest {
  protected:
    void OpenListingWithTwoEntries() {
        clock_.Set(At(2026y / 12 / 13, 14, 7));
        OpenAgendaFor("Ana");
        AddEntry({12, 20, 10, 0, "Filme"});
        dialogs_.QueueAnswer(Answer::Yes);  // 2 January is next year's
        AddEntry({1, 2, 21, 0, "Show", true});
        dialogs_.ClearRecord();
    }
    // What PrintListing itself sends for the agenda's listing.
    std::vector<std::string> ExpectedOperations() const {
        RecordingPrinter expected;
        PrintListing(expected, "Ana", agenda()->CurrentListing().Lines(), "13/12/2026");
        return expected.Operations();
    }
};

TEST_F(PrintingTest, ImpressaoPrintsTheListingOnTheDefaultPrinter) {
    OpenListingWithTwoEntries();
    const QStringList before = ListingLines();
    Click(Button(agenda(), "Impressão"));

    ASSERT_EQ(printers_.Documents().size(), 1u);
    EXPECT_EQ(printers_.Documents()[0].destination, "default");
    const std::vector<std::string>& operations = printers_.Documents()[0].printer->Operations();
    EXPECT_EQ(operations, ExpectedOperations());
    EXPECT_NE(std::find(operations.begin(), operations.end(), "Print [Data:   13/12/2026]"),
              operations.end());
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(ListingLines(), before);
}

TEST_F(PrintingTest, TheDateFollowsTheSystemsShortFormAndIsDayMonthYearWithoutOne) {
    OpenListingWithTwoEntries();
    const std::pair<QLocale, std::string> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Print [Data:   12/13/26]"},
        {QLocale::c(), "Print [Data:   13/12/2026]"},
    };
    for (const auto& [locale, dateLine] : cases) {
        SCOPED_TRACE(dateLine);
        QLocale::setDefault(locale);
        Click(Button(agenda(), "Impressão"));
        const std::vector<std::string>& operations =
            printers_.Documents().back().printer->Operations();
        EXPECT_NE(std::find(operations.begin(), operations.end(), dateLine), operations.end());
    }
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

TEST_F(PrintingTest, WithNoPrinterTheListingCanBeSavedAsAPdfFile) {
    printers_.SetHasDefaultPrinter(false);
    OpenListingWithTwoEntries();

    // No: nothing is printed and nothing asked further.
    dialogs_.QueueAnswer(Answer::No);
    Click(Button(agenda(), "Impressão"));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0], (Message{"Não há impressora instalada neste computador.\r"
                                            "Deseja salvar a listagem como um arquivo PDF?",
                                            Buttons::YesNo, Icon::Question, "Impressão"}));
    EXPECT_TRUE(printers_.Documents().empty());

    // Yes, then Cancel in the file box: still nothing.
    dialogs_.QueueAnswer(Answer::Yes);
    dialogs_.QueueFileName(std::nullopt);
    Click(Button(agenda(), "Impressão"));
    EXPECT_TRUE(printers_.Documents().empty());

    // Yes and a file: the listing goes to it.
    const std::filesystem::path pdf = temp_.Path() / "Ana.pdf";
    dialogs_.QueueAnswer(Answer::Yes);
    dialogs_.QueueFileName(pdf);
    Click(Button(agenda(), "Impressão"));
    ASSERT_EQ(printers_.Documents().size(), 1u);
    EXPECT_EQ(printers_.Documents()[0].destination, pdf.string());
    EXPECT_EQ(printers_.Documents()[0].printer->Operations(), ExpectedOperations());
    ASSERT_EQ(dialogs_.FileRequests().size(), 2u);
    EXPECT_TRUE(dialogs_.FileRequests()[0].starts_with("Salvar a listagem como PDF | "));
    EXPECT_TRUE(dialogs_.FileRequests()[0].ends_with("/Ana.pdf | Arquivos PDF (*.pdf)"))
        << dialogs_.FileRequests()[0];
    // Which folder it is suggested in: CalendarMenuTest.SaveBoxesSuggest...
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

TEST_F(PrintingTest, AFailingPrinterIsReportedAndTheScreenGoesOn) {
    printers_.FailDocumentsWith("A impressora não respondeu.");
    OpenListingWithTwoEntries();
    Click(Button(agenda(), "Impressão"));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0],
              (Message{"A listagem não foi impressa.\rA impressora não respondeu.", Buttons::Ok,
                       Icon::Exclamation, "Impressão"}));
    AddEntry({12, 21, 10, 0, "Depois"});
    EXPECT_EQ(ListingLines().size(), 3);
    EXPECT_TRUE(Button(agenda(), "Impressão")->isEnabled());
}

}  // namespace
}  // namespace rolmena::testing
