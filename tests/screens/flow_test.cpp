// Moves between the screens, every way out, and what is on disk after each.

#include <QCoreApplication>

#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

class FlowTest : public ScreenTest {
  protected:
    // The listing file's lines, UTF-8.
    std::vector<std::string> ListingFileOf(std::string_view name) const {
        return ReadDataFile(std::string(name) + ".pgl");
    }
    static bool Mentions(const std::vector<std::string>& lines, std::string_view what) {
        return std::any_of(lines.begin(), lines.end(), [what](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    }
};

// Writes down, in one sequence, when a screen is shown or hidden and when a
// box is shown: a box saying that a data file was damaged marks the moment
// that file was read.
class Journal : public QObject, public Dialogs {
  public:
    explicit Journal(Dialogs& answers) : answers_(answers) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Journal() override { QCoreApplication::instance()->removeEventFilter(this); }

    Answer MessageBox(const Message& message) override {
        std::string file = "?";
        for (const char* name : {"Rolmena.lst", "Ana.pgl", "Canais.lst"}) {
            if (message.text.find(name) != std::string::npos) {
                file = name;
            }
        }
        entries_.push_back("read " + file);
        return answers_.MessageBox(message);
    }
    std::string InputBox(std::string_view prompt, std::string_view title) override {
        return answers_.InputBox(prompt, title);
    }
    std::optional<std::filesystem::path> SaveFileName(std::string_view title,
                                                      const std::filesystem::path& suggested,
                                                      std::string_view filter) override {
        return answers_.SaveFileName(title, suggested, filter);
    }
    std::optional<std::filesystem::path> OpenFileName(std::string_view title,
                                                      const std::filesystem::path& folder,
                                                      std::string_view filter) override {
        return answers_.OpenFileName(title, folder, filter);
    }
    std::optional<std::size_t> ChooseFromList(std::string_view prompt, std::string_view title,
                                              const std::vector<std::string>& items,
                                              std::size_t current) override {
        return answers_.ChooseFromList(prompt, title, items, current);
    }

    // What happened since the last look.
    std::vector<std::string> Take() { return std::exchange(entries_, {}); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->isWindow() &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            const QString name = widget->objectName();
            if (name == "Registro" || name == QString::fromUtf8("Início") || name == "Agenda" ||
                name == "Editcanais") {
                entries_.push_back((event->type() == QEvent::Show ? "show " : "hide ") +
                                   name.toStdString());
            }
        }
        return false;
    }

  private:
    Dialogs& answers_;
    std::vector<std::string> entries_;
};

// Each move loads, shows and hides the screens in one order: the screen that
// is left goes after the next one has read its files, and "Voltar" brings the
// start screen back before the agenda goes.
TEST_F(FlowTest, EachMoveReadsShowsAndHidesTheScreensInItsOrder) {
    std::filesystem::create_directories(DataDirectory());
    // Damaged files: each is reported the moment it is read.
    WriteBytes(DataFile("Rolmena.lst"), "+1\r\n\"Ana\",");
    WriteBytes(DataFile("Ana.pgl"), "x");
    WriteBytes(DataFile("Canais.lst"), "-1\r\n\"005 - Cinco\",");
    Journal journal(dialogs_);
    flow_ = std::make_unique<ScreenFlow>(Services{journal, clock_, printers_, DataDirectory()});
    using Seen = std::vector<std::string>;

    flow_->Start();
    EXPECT_EQ(journal.Take(), Seen({"show Registro"}));
    Click(Button(registro(), Description::kOk));
    EXPECT_EQ(journal.Take(), Seen({"hide Registro", "read Rolmena.lst", "show Início"}));
    SelectName("Ana");
    Click(Button(inicio(), StartScreen::kProsseguir));
    EXPECT_EQ(journal.Take(),
              Seen({"read Ana.pgl", "read Canais.lst", "hide Início", "show Agenda"}));
    Click(Button(agenda(), AgendaScreen::kEditarCanais));
    EXPECT_EQ(journal.Take(), Seen({"hide Agenda", "show Editcanais"}));
    Click(Button(flow().EditorScreen(), ChannelEditor::kVoltar));
    EXPECT_EQ(journal.Take(), Seen({"hide Editcanais", "show Agenda"}));
    Click(Button(agenda(), "voltar"));
    EXPECT_EQ(journal.Take(), Seen({"show Início", "hide Agenda"}));
    SettleDeletions();
    Click(Button(inicio(), StartScreen::kProsseguir));
    EXPECT_EQ(journal.Take(), Seen({"hide Início", "show Agenda"}));
    Click(Button(agenda(), "sair"));
    EXPECT_EQ(journal.Take(), Seen({"hide Agenda"}));
    EXPECT_TRUE(flow().Ended());
    StopProgram();
}

TEST_F(FlowTest, VoltarSavesTheListingAndTheNextProsseguirDropsWhatExpired) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    AddEntry({12, 13, 20, 0, "Hoje"});
    AddEntry({12, 14, 8, 0, "Amanha cedo", true});
    AddEntry({12, 20, 10, 0, "Semana"});
    const QStringList shown = ListingLines();

    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    EXPECT_EQ(agenda(), nullptr);
    EXPECT_TRUE(inicio()->isVisible());
    // The start screen is as it was left, and the program goes on.
    EXPECT_EQ(SelectedTexts(Control<QAbstractItemView>(inicio(), "Nomes")), QStringList("Ana"));
    EXPECT_TRUE(Button(inicio(), StartScreen::kProsseguir)->isEnabled());
    EXPECT_FALSE(flow().Ended());

    const std::vector<std::string> saved = ListingFileOf("Ana");
    ASSERT_EQ(saved.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QString::fromStdString(saved[std::size_t(i)]), shown[i]);
    }
    // The file is the counted list of the lines, in Windows-1252.
    const std::string bytes = ReadBytes(DataFile("Ana.pgl"));
    EXPECT_TRUE(bytes.starts_with("3\r\n\"Dez 13 Dom  -  20:00  -   0  -  Hoje")) << bytes;
    EXPECT_EQ(bytes.size(), 3u + 3u * (1 + 86 + 2));  // "line", for each line

    // The next morning "Hoje" has passed; the next "Prosseguir" builds a new screen.
    clock_.Set(At(2026y / 12 / 14, 7, 30));
    Proceed();
    EXPECT_EQ(Caption(agenda(), "dono"), "Ana");
    EXPECT_EQ(Caption(agenda(), "dia"), "14");
    EXPECT_EQ(Caption(agenda(), "hora"), "07");
    EXPECT_EQ(ListingLines(), shown.mid(1));
    EXPECT_TRUE(Button(agenda(), "Impressão")->isEnabled());
    EXPECT_FALSE(Button(agenda(), AgendaScreen::kExcluir)->isEnabled());
    EXPECT_EQ(ReadDataFile("Rolmena.lst"), std::vector<std::string>{"Ana"});
}

TEST_F(FlowTest, AListingWhoseEntriesAllExpiredOpensEmpty) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    AddEntry({12, 13, 20, 0, "Hoje"});
    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    clock_.Set(At(2026y / 12 / 13, 20, 5));
    Proceed();
    EXPECT_TRUE(ListingLines().isEmpty());
    EXPECT_FALSE(Button(agenda(), "Impressão")->isEnabled());
    EXPECT_FALSE(Button(agenda(), AgendaScreen::kExcluir)->isEnabled());
}

TEST_F(FlowTest, SairOnTheAgendaSavesTheListingAndEnds) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 10, 0, "Filme"});
    Click(Button(agenda(), "sair"));
    EXPECT_TRUE(flow().Ended());
    EXPECT_FALSE(agenda()->isVisible());
    EXPECT_TRUE(Mentions(ListingFileOf("Ana"), "Filme"));
}

TEST_F(FlowTest, ClosingTheAgendaWindowKeepsTheListingAndEnds) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 10, 0, "Filme"});
    CloseWindow(agenda());
    EXPECT_TRUE(flow().Ended());

    // Afresh: the name and the entry are both there.
    OpenStartScreen();
    EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Ana"}));
    SelectName("Ana");
    Proceed();
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_TRUE(ListingLines()[0].contains("Filme"));
}

TEST_F(FlowTest, ClosingTheAgendaAfterSeveralVisitsStillEndsTheProgram) {
    OpenAgendaFor("Ana");
    for (int visit = 0; visit < 2; ++visit) {
        Click(Button(agenda(), "voltar"));
        SettleDeletions();
        Proceed();
    }
    CloseWindow(agenda());
    EXPECT_TRUE(flow().Ended());
}

TEST_F(FlowTest, SairOrClosingTheStartScreenKeepsANameAddedWithNovo) {
    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "Sair");
        std::filesystem::remove_all(DataDirectory());
        OpenStartScreen();
        AddName("Ana");
        if (byCloseBox) {
            CloseWindow(inicio());
        } else {
            Click(Button(inicio(), StartScreen::kSair));
        }
        EXPECT_TRUE(flow().Ended());
        EXPECT_FALSE(inicio()->isVisible());
        EXPECT_EQ(ReadDataFile("Rolmena.lst"), std::vector<std::string>{"Ana"});
        OpenStartScreen();
        EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Ana"}));
    }
}

TEST_F(FlowTest, TheEndOfTheSessionSavesWhatIsOpen) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 10, 0, "Filme"});
    flow().SessionEnding();
    EXPECT_TRUE(flow().Ended());
    EXPECT_TRUE(Mentions(ListingFileOf("Ana"), "Filme"));

    OpenStartScreen();
    AddName("Bia");
    flow().SessionEnding();
    EXPECT_EQ(ReadDataFile("Rolmena.lst"), (std::vector<std::string>{"Ana", "Bia"}));
}

TEST_F(FlowTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLost) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 10, 0, "Filme"});
    // A directory where the listing file should be: no file can replace it.
    std::filesystem::create_directories(DataFile("Ana.pgl") / "x");

    Click(Button(agenda(), "voltar"));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Erro de arquivo");
    EXPECT_TRUE(dialogs_.Shown()[0].text.starts_with("Não foi possível gravar o arquivo \""))
        << dialogs_.Shown()[0].text;
    EXPECT_NE(dialogs_.Shown()[0].text.find("Ana.pgl"), std::string::npos);
    ASSERT_NE(agenda(), nullptr);
    EXPECT_TRUE(agenda()->isVisible());
    EXPECT_EQ(ListingLines().size(), 1);

    // Leaving asks whether to leave without the file; No stays.
    dialogs_.QueueAnswer(Answer::No);
    Click(Button(agenda(), "sair"));
    EXPECT_FALSE(flow().Ended());
    EXPECT_EQ(dialogs_.Shown().back().buttons, Buttons::YesNo);
    dialogs_.QueueAnswer(Answer::Yes);
    CloseWindow(agenda());
    EXPECT_TRUE(flow().Ended());
}

TEST_F(FlowTest, AListingThatCannotBeReadIsNotOpened) {
    WriteDataFile("Rolmena.lst", {"Ana"});
    // A file that exists but fails when read, whoever reads it.
    std::filesystem::create_symlink("/proc/self/mem", DataFile("Ana.pgl"));
    OpenStartScreen();
    SelectName("Ana");
    Click(Button(inicio(), StartScreen::kProsseguir));
    EXPECT_EQ(agenda(), nullptr);
    EXPECT_TRUE(inicio()->isVisible());
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_TRUE(dialogs_.Shown()[0].text.starts_with("Não foi possível ler o arquivo \""));
}

TEST_F(FlowTest, APeopleFileThatCannotBeReadIsNeverWrittenOver) {
    std::filesystem::create_directories(DataDirectory());
    std::filesystem::create_symlink("/proc/self/mem", DataFile("Rolmena.lst"));
    OpenStartScreen();
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_TRUE(dialogs_.Shown()[0].text.starts_with("Não foi possível ler o arquivo \""));

    AddName("Ana");
    Proceed();
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_TRUE(dialogs_.Shown()[1].text.starts_with("Não foi possível gravar o arquivo \""));
    EXPECT_TRUE(std::filesystem::is_symlink(DataFile("Rolmena.lst")));
    EXPECT_EQ(Caption(agenda(), "dono"), "Ana");
}

TEST_F(FlowTest, TheChannelFileReplacesTheBuiltInList) {
    WriteDataFile("Canais.lst", {"005 - Cinco", "012 - Doze"});
    OpenAgendaFor("Ana");
    EXPECT_EQ(Items(agenda(), AgendaScreen::kChooser),
              QStringList({"000 - Compromissos", "005 - Cinco", "012 - Doze"}));
    EXPECT_EQ(Bar("canais")->maximum(), 12);
}

}  // namespace
}  // namespace rolmena::testing
