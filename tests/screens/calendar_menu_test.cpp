// The agenda's calendar menu, and the same export from the command line.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <ctime>

#include "calendar/ical_reading.h"
#include "core/calendar.h"
#include "core/listing_file.h"
#include "core/win1252.h"
#include "platform/qt/system_clock.h"
#include "screens/screen_fixture.h"
#include "support/adding_entries.h"
#include "support/running_program.h"

namespace rolmena::testing {
namespace {

// The system's time zone is Lisbon's while a test runs, one with summer time.
class LisbonTime {
  public:
    LisbonTime() : before_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "Europe/Lisbon");
        tzset();
    }
    ~LisbonTime() {
        if (had_) {
            qputenv("TZ", before_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

  private:
    QByteArray before_;
    bool had_;
};

class CalendarMenuTest : public ScreenTest {
  protected:
    QAction* Item(const char* name) {
        auto* item = agenda()->findChild<QAction*>(QString::fromUtf8(name));
        if (item == nullptr) {
            ADD_FAILURE() << "no menu item " << name;
            throw std::runtime_error("missing menu item");
        }
        return item;
    }
    // Ana's listing on Sunday 13 December 2026: an appointment today and a
    // special programme in March, after the clocks have gone forward.
    void OpenAnasListing() {
        OpenAgendaFor("Ana");
        AddEntry({12, 13, 20, 0, "Consulta médica"});
        Bar("canais")->setValue(32);
        dialogs_.QueueAnswer(Answer::Yes);  // 30 March has passed: next year's
        AddEntry({3, 30, 21, 15, "Cosmos, episódio 1; estreia", true});
        dialogs_.ClearRecord();
    }

    LisbonTime lisbon_;
};

// HOME names another folder while this lives.
class HomeFolder {
  public:
    explicit HomeFolder(const std::filesystem::path& home) : saved_(qgetenv("HOME")) {
        qputenv("HOME", QByteArray::fromStdString(home.string()));
    }
    ~HomeFolder() { qputenv("HOME", saved_); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

  private:
    QByteArray saved_;
};

// The calendar's and the printed listing's save boxes suggest the file in
// the Documents folder, or in the home folder where there is none: never in
// the folder the program was started from.
TEST_F(CalendarMenuTest, SaveBoxesSuggestTheDocumentsOrElseTheHomeFolder) {
    printers_.SetHasDefaultPrinter(false);
    OpenAnasListing();
    for (const bool hasDocuments : {true, false}) {
        SCOPED_TRACE(hasDocuments ? "a Documents folder" : "no Documents folder");
        TempDir home;
        const HomeFolder homeFolder(home.Path());
        if (hasDocuments) {
            std::filesystem::create_directory(home.Path() / "Documents");
        }
        const std::string folder =
            (hasDocuments ? home.Path() / "Documents" : home.Path()).string();
        dialogs_.ClearRecord();

        dialogs_.QueueFileName(std::nullopt);
        Item("ExportarCalendario")->trigger();
        dialogs_.QueueAnswer(Answer::Yes);  // no printer: a PDF file instead
        dialogs_.QueueFileName(std::nullopt);
        Click(Button(agenda(), "Impressão"));

        ASSERT_EQ(dialogs_.FileRequests().size(), 2u);
        EXPECT_NE(dialogs_.FileRequests()[0].find(" | " + folder + "/Ana.ics | "),
                  std::string::npos)
            << dialogs_.FileRequests()[0];
        EXPECT_NE(dialogs_.FileRequests()[1].find(" | " + folder + "/Ana.pdf | "),
                  std::string::npos)
            << dialogs_.FileRequests()[1];
        EXPECT_TRUE(dialogs_.ScriptUsedUp());
    }
}

TEST_F(CalendarMenuTest, CalendarFollowsHelpOnTheMenuBar) {
    OpenAgendaFor("Ana");
    const QList<QAction*> bar = agenda()->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&Ajuda");
    EXPECT_EQ(bar[1]->text(), "&Calendário");
    // The programme guide's menu comes after it.
    EXPECT_EQ(bar[2]->text(), "&Guia");
    const QList<QAction*> guide = bar[2]->menu()->actions();
    ASSERT_EQ(guide.size(), 2);
    EXPECT_EQ(guide[0]->text(), "Guia de programação...");
    EXPECT_EQ(guide[1]->text(), "Escolher a origem do guia...");
    const QList<QAction*> items = bar[1]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Exportar para calendário (.ics)...");
    EXPECT_FALSE(items[0]->isCheckable());
    EXPECT_EQ(items[1]->text(), "Publicar num servidor de calendário...");
    EXPECT_FALSE(items[1]->isCheckable());
    EXPECT_EQ(items[2]->text(), "Lembretes na área de trabalho");
    EXPECT_TRUE(items[2]->isCheckable());
}

TEST_F(CalendarMenuTest, ExportWritesTheListingWhereTheUserChooses) {
    OpenAnasListing();
    const std::filesystem::path file = temp_.Path() / "agenda.ics";
    dialogs_.QueueFileName(file);
    Item("ExportarCalendario")->trigger();

    // The file box suggests the owner's name (the folder: below).
    ASSERT_EQ(dialogs_.FileRequests().size(), 1u);
    EXPECT_TRUE(dialogs_.FileRequests()[0].starts_with("Exportar para calendário | "));
    EXPECT_TRUE(dialogs_.FileRequests()[0].ends_with("/Ana.ics | Arquivos iCalendar (*.ics)"))
        << dialogs_.FileRequests()[0];
    EXPECT_TRUE(dialogs_.Shown().empty());

    const ReadCalendar calendar = ReadICalendar(ReadBytes(file));
    EXPECT_TRUE(calendar.problems.empty()) << ::testing::PrintToString(calendar.problems);
    EXPECT_EQ(calendar.name, "Rolmena - Ana");
    EXPECT_EQ(calendar.zoneIds, std::vector<std::string>{"Europe/Lisbon"});
    ASSERT_EQ(calendar.events.size(), 2u);
    EXPECT_EQ(calendar.events[0].summary, "Consulta médica");
    EXPECT_EQ(calendar.events[0].description, "Compromissos");
    EXPECT_EQ(calendar.events[0].utcSeconds, UtcSeconds(2026, 12, 13, 20, 0));
    EXPECT_EQ(calendar.events[1].summary, "COSMOS, EPISÓDIO 1; ESTREIA");
    EXPECT_EQ(calendar.events[1].description, "Canal 32 - DCY - Discovery");
    EXPECT_EQ(calendar.events[1].utcSeconds, UtcSeconds(2027, 3, 30, 20, 15));
    EXPECT_EQ(calendar.events[1].categories, std::vector<std::string>{"Especial"});

    // Exported again, the file holds the same events by the same identifiers.
    dialogs_.QueueFileName(file);
    Item("ExportarCalendario")->trigger();
    const ReadCalendar again = ReadICalendar(ReadBytes(file));
    ASSERT_EQ(again.events.size(), 2u);
    EXPECT_EQ(again.events[0].uid, calendar.events[0].uid);
    EXPECT_EQ(again.events[1].uid, calendar.events[1].uid);
}

TEST_F(CalendarMenuTest, CancelWritesNothingAndAFailureIsReported) {
    OpenAnasListing();
    dialogs_.QueueFileName(std::nullopt);
    Item("ExportarCalendario")->trigger();
    EXPECT_TRUE(dialogs_.Shown().empty());

    const std::filesystem::path nowhere = temp_.Path() / "sem-pasta" / "Ana.ics";
    dialogs_.QueueFileName(nowhere);
    Item("ExportarCalendario")->trigger();
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Erro de arquivo");
    EXPECT_TRUE(dialogs_.Shown()[0].text.starts_with("Não foi possível gravar o arquivo \"" +
                                                     nowhere.string() + "\":\r"))
        << dialogs_.Shown()[0].text;
    EXPECT_FALSE(std::filesystem::exists(nowhere.parent_path()));
    // The listing is as it was.
    EXPECT_EQ(ListingLines().size(), 2);
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

// The command line's export, run as a timer would run it: no display to
// reach, the listing file as the program last saved it.
class CommandLineExportTest : public ::testing::Test {
  protected:
    CommandLineExportTest() {
        std::filesystem::create_directories(RunningProgram::DataDirectory(home_.Path()));
    }

    // Two entries from tomorrow on, by the real clock the program reads.
    void SaveAnasListing() {
        const DateTime now = SystemClock().Now();
        const std::chrono::year_month_day tomorrow{std::chrono::sys_days(now.date) +
                                                   std::chrono::days(1)};
        Listing listing;
        for (const char* programme : {"Jornal", "Novela, capítulo 3"}) {
            const int month = int(unsigned(tomorrow.month()));
            const int day = int(unsigned(tomorrow.day()));
            ASSERT_TRUE(testing::AddAnsweringYes(listing,
                                                 {.month = month,
                                                  .day = day,
                                                  .hour = 21,
                                                  .minute = 0,
                                                  .channel = 13,
                                                  .programme = win1252::FromUtf8Literal(programme)},
                                                 now));
        }
        SaveListing(RunningProgram::DataDirectory(home_.Path()) / "Ana.pgl", listing);
    }

    // Runs `rolmena --export-ics ...` where no window system can be reached.
    RunningProgram& Run(const QStringList& arguments) {
        program_ = std::make_unique<RunningProgram>(home_.Path());
        program_->SetEnvironment("QT_QPA_PLATFORM", "xcb");
        program_->UnsetEnvironment("DISPLAY");
        program_->UnsetEnvironment("WAYLAND_DISPLAY");
        program_->SetEnvironment("TZ", "Europe/Lisbon");
        EXPECT_TRUE(program_->Start(arguments));
        EXPECT_TRUE(program_->WaitForEnd());
        EXPECT_EQ(program_->ExitStatus(), QProcess::NormalExit);
        return *program_;
    }

    static QString Path(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }

    TempDir home_;
    std::unique_ptr<RunningProgram> program_;
};

TEST_F(CommandLineExportTest, WritesTheListingAndEndsWithoutAWindow) {
    SaveAnasListing();
    const std::filesystem::path file = home_.Path() / "Ana.ics";
    RunningProgram& program = Run({"--export-ics", "Ana", Path(file)});
    EXPECT_EQ(program.ExitCode(), 0) << program.Stderr().toStdString();
    EXPECT_TRUE(program.Stderr().isEmpty()) << program.Stderr().toStdString();

    const ReadCalendar calendar = ReadICalendar(ReadBytes(file));
    EXPECT_TRUE(calendar.problems.empty()) << ::testing::PrintToString(calendar.problems);
    EXPECT_EQ(calendar.zoneIds, std::vector<std::string>{"Europe/Lisbon"});
    ASSERT_EQ(calendar.events.size(), 2u);
    EXPECT_EQ(calendar.events[0].summary, "Jornal");
    EXPECT_EQ(calendar.events[1].summary, "Novela, capítulo 3");
    EXPECT_EQ(calendar.events[1].description, "Canal 13 - Rede Globo");
    EXPECT_EQ(calendar.events[1].tzid, "Europe/Lisbon");
    EXPECT_EQ(calendar.events[1].wallClock.hour, 21);

    // Run again from a timer, the events keep their identifiers.
    Run({"--export-ics", "Ana", Path(file)});
    const ReadCalendar again = ReadICalendar(ReadBytes(file));
    ASSERT_EQ(again.events.size(), 2u);
    EXPECT_EQ(again.events[0].uid, calendar.events[0].uid);
    EXPECT_EQ(again.events[1].uid, calendar.events[1].uid);
    // Nothing else was written: no lock, no copy aside, no people file.
    std::vector<std::string> dataFiles;
    for (const auto& entry :
         std::filesystem::directory_iterator(RunningProgram::DataDirectory(home_.Path()))) {
        dataFiles.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(dataFiles, std::vector<std::string>{"Ana.pgl"});
}

TEST_F(CommandLineExportTest, SaysWhatIsWrongAndEndsWithAnErrorCode) {
    SaveAnasListing();
    const std::filesystem::path data = RunningProgram::DataDirectory(home_.Path());
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {"no such person",
         {"--export-ics", "Bia", Path(home_.Path() / "Bia.ics")},
         1,
         "Não há listagem de \"Bia\" em \"" + data.string() + "\".\n"},
        {"a folder that does not exist",
         {"--export-ics", "Ana", Path(home_.Path() / "sem-pasta" / "Ana.ics")},
         1,
         "Não foi possível gravar o arquivo \"" +
             (home_.Path() / "sem-pasta" / "Ana.ics").string() +
             "\": a pasta onde ele deve ficar não existe\n"},
        {"no file named", {"--export-ics", "Ana"}, 2, "Uso: rolmena --export-ics NOME ARQUIVO\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningProgram& program = Run(c.arguments);
        EXPECT_EQ(program.ExitCode(), c.exitCode);
        EXPECT_EQ(program.Stderr().toStdString(), c.message);
    }
    EXPECT_FALSE(std::filesystem::exists(home_.Path() / "Bia.ics"));
}

}  // namespace
}  // namespace rolmena::testing
