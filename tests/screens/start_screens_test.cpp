// The description screen, the start screen and the names on it.

#include <QMenuBar>
#include <QTextLayout>

#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

// Adds nothing to ScreenTest; it only groups these tests under one name.
class StartScreensTest : public ScreenTest {};

// Refusals are compared whole against dialogs_.Shown(), so text, buttons, icon and title must all
// match. This one alone has no icon and the program's own title, where the other three carry an
// exclamation and a title of their own. The "\r" is the line break inside each text.
const Message kSpaceMessage{"Não pode conter espaços no nome!\rRepetir.", Buttons::Ok, Icon::None,
                            "Rolmena"};
const Message kLengthMessage{"Excesso de caracteres!\rRepetir.", Buttons::Ok, Icon::Exclamation,
                             "Erro de entrada"};
const Message kRepeatedMessage{"Já existe um nome igual na lista!\rEscolha outro.", Buttons::Ok,
                               Icon::Exclamation, "Repetição de nome"};
const Message kBadCharactersMessage{"Caracteres não permitidos no nome!\rRepetir.", Buttons::Ok,
                                    Icon::Exclamation, "Erro de entrada"};

// The lines a label's caption breaks into within the label's width.
QStringList LaidOutLines(QLabel* label) {
    // A line break in a plain caption is a line separator to the layout.
    const QString text = QString(label->text()).replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Lays the caption out in the label's own font so that the breaks fall roughly where the label
    // would wrap it. A test can then name the lines a user sees, not just the raw text.
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // createLine gives an invalid line once the text runs out. Each line gets the label's contents
    // width before its text is read. The trimming drops the spaces at each break, and the leading
    // run of spaces on a first line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// The file holds "Bia" before "Ana", yet the list shows "Ana" first, so the start screen sorts the
// names. Until a name is selected, Excluir and Prosseguir stay disabled.
TEST_F(StartScreensTest, TheProgramStartsOnTheDescriptionAloneAndItsOkOpensTheStartScreen) {
    WriteDataFile("Rolmena.lst", {"Bia", "Ana"});
    StartProgram();
    ASSERT_NE(registro(), nullptr);
    EXPECT_TRUE(registro()->isVisible());
    EXPECT_EQ(registro()->windowTitle(), "TV por assinatura - Descrição");
    EXPECT_EQ(inicio(), nullptr);
    EXPECT_EQ(agenda(), nullptr);

    // OK hides the description and only then creates the start screen. Before it, inicio() is
    // null.
    Click(Button(registro(), Description::kOk));
    EXPECT_FALSE(registro()->isVisible());
    ASSERT_NE(inicio(), nullptr);
    EXPECT_TRUE(inicio()->isVisible());
    EXPECT_EQ(inicio()->windowTitle(), "TV por assinatura - Programação");
    EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Ana", "Bia"}));
    EXPECT_EQ(Control<QListWidget>(inicio(), "Nomes")->selectedItems().size(), 0);
    EXPECT_TRUE(Button(inicio(), StartScreen::kNovo)->isEnabled());
    EXPECT_FALSE(Button(inicio(), StartScreen::kExcluir)->isEnabled());
    EXPECT_FALSE(Button(inicio(), StartScreen::kProsseguir)->isEnabled());
    EXPECT_TRUE(Button(inicio(), StartScreen::kSair)->isEnabled());
}

// Closing the description ends the flow without ever building the start screen.
TEST_F(StartScreensTest, ClosingTheDescriptionBeforeItsOkEndsTheProgram) {
    StartProgram();
    CloseWindow(registro());
    EXPECT_TRUE(flow().Ended());
    EXPECT_EQ(inicio(), nullptr);
}

TEST_F(StartScreensTest, TheDescriptionsRunsOfSpacesBreakItsLabelsIntoTheIntendedLines) {
    // The files' folder is named as its owner knows it, from the home folder.
    const QByteArray home = qgetenv("HOME");
    // HOME points at the temporary folder so that the data folder lies under it and is named from
    // "~". HOME is restored before the label is read, so the caption must be fixed when the screen
    // is built.
    qputenv("HOME", QByteArray::fromStdString(temp_.Path().string()));
    StartProgram();
    qputenv("HOME", home);
    const QStringList files = LaidOutLines(Control<QLabel>(registro(), "Label3"));
    EXPECT_EQ(files, QStringList({"Arquivos criados pelo programa, em ~/data/  :",
                                  "Rolmena.lst - contém as pessoas já listadas;",
                                  "Canais.lst - contém os canais de sua cidade;",
                                  "*.pgl - arquivos com listagens pessoais."}));
    auto* description = Control<QLabel>(registro(), "Label1");
    // The raw caption opens with 17 spaces. After wrapping and trimming, the first line starts at
    // "Este programa".
    EXPECT_TRUE(description->text().startsWith(QString(17, ' ') + "Este programa possibilita"));
    const QStringList lines = LaidOutLines(description);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.front().startsWith("Este programa")) << lines.front().toStdString();
    // The contact paragraph starts a line of its own, below the description.
    const auto contact = std::find_if(
        lines.begin(), lines.end(), [](const QString& line) { return line.contains("horário)."); });
    ASSERT_NE(contact, lines.end());
    EXPECT_TRUE(contact->endsWith("horário).")) << contact->toStdString();
}

// Outside the home folder the whole path is named; however long, it wraps
// within the label, which holds every line.
TEST_F(StartScreensTest, TheDescriptionNamesAFolderOutsideTheHomeInFull) {
    const QByteArray home = qgetenv("HOME");
    // A HOME that is no prefix of the data folder makes the label name the whole path. The lines
    // are joined before searching, because a long path may be split across several lines.
    qputenv("HOME", "/nonexistent-home");
    StartProgram();
    qputenv("HOME", home);
    auto* label = Control<QLabel>(registro(), "Label3");
    const QStringList lines = LaidOutLines(label);
    const QString folder = QString::fromStdString(DataDirectory().string()) + "/";
    EXPECT_TRUE(lines.join("").contains(folder)) << lines.join("|").toStdString();
    EXPECT_EQ(lines.back(), "*.pgl - arquivos com listagens pessoais.");
    // heightForWidth at the label's width must fit in its height, and the label must end inside
    // the window, so no wrapped line is cut off at the bottom.
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    EXPECT_LE(label->geometry().bottom(), registro()->height());
    for (const QString& line : lines) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
            << line.toStdString();
    }
}

// Opening the start screen with no people file shows no names and creates no file.
TEST_F(StartScreensTest, FirstStartHasNoNamesAndNoPeopleFile) {
    OpenStartScreen();
    EXPECT_TRUE(Items(inicio(), "Nomes").isEmpty());
    EXPECT_FALSE(std::filesystem::exists(DataFile("Rolmena.lst")));
}

// The answer "Ana" goes in sorted between the listed names and is left selected. That is why
// Excluir and Prosseguir are enabled right away.
TEST_F(StartScreensTest, NovoListsTheNewNameSelectedAndMakesItTheCurrentUser) {
    WriteDataFile("Rolmena.lst", {"Bia", "Zé"});
    OpenStartScreen();
    AddName("Ana");

    // Exactly one input request is made. Its prompt uses "\r\n" and its title is checked word for
    // word.
    ASSERT_EQ(dialogs_.InputRequests().size(), 1u);
    EXPECT_EQ(dialogs_.InputRequests()[0].prompt,
              "Entre com seu nome;\r\n(máximo de 8 caracteres, sem espaços)");
    EXPECT_EQ(dialogs_.InputRequests()[0].title, "Entrada do nome");
    EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Ana", "Bia", "Zé"}));
    auto* names = Control<QListWidget>(inicio(), "Nomes");
    ASSERT_EQ(names->selectedItems().size(), 1);
    EXPECT_EQ(names->selectedItems().front()->text(), "Ana");
    EXPECT_TRUE(Button(inicio(), StartScreen::kExcluir)->isEnabled());
    EXPECT_TRUE(Button(inicio(), StartScreen::kProsseguir)->isEnabled());
    // "Novo" alone writes nothing.
    EXPECT_EQ(ReadDataFile("Rolmena.lst"), (std::vector<std::string>{"Bia", "Zé"}));
    // The new name is the current user: "Prosseguir" opens its agenda.
    Proceed();
    EXPECT_EQ(Caption(agenda(), "dono"), "Ana");
}

// The messages come in a fixed order: length first, one space message per space, then bad
// characters. For example, "ab cd efgh ij" has 13 characters and three spaces, so it gives one
// length message and three space messages. "a b:cdefghi" has 11 characters, one space and a ':',
// so it gives length, space, then bad characters. An empty answer shows nothing.
TEST_F(StartScreensTest, RefusedNamesShowTheirMessagesInOrderAndChangeNothing) {
    struct Case {
        std::string answer;
        std::vector<Message> messages;
    };
    const Case cases[] = {
        {"abcdefghi", {kLengthMessage}},
        {"a b c", {kSpaceMessage, kSpaceMessage}},
        {"ab cd efgh ij", {kLengthMessage, kSpaceMessage, kSpaceMessage, kSpaceMessage}},
        {"Bia", {kRepeatedMessage}},
        {"a/b", {kBadCharactersMessage}},
        {"a b:cdefghi", {kLengthMessage, kSpaceMessage, kBadCharactersMessage}},
        {"", {}},
    };
    WriteDataFile("Rolmena.lst", {"Bia", "Caio"});
    OpenStartScreen();
    // Caio is selected first so that each case can prove a refused name leaves both the selection
    // and the current user untouched.
    SelectName("Caio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing the record before each case makes Shown() hold only that case's messages.
        dialogs_.ClearRecord();
        AddName(c.answer);
        EXPECT_EQ(dialogs_.Shown(), c.messages);
        EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Bia", "Caio"}));
        auto* names = Control<QListWidget>(inicio(), "Nomes");
        ASSERT_EQ(names->selectedItems().size(), 1);
        EXPECT_EQ(names->selectedItems().front()->text(), "Caio");
    }
    // Caio is still the current user: "Prosseguir" opens his agenda.
    Proceed();
    EXPECT_EQ(Caption(agenda(), "dono"), "Caio");
}

TEST_F(StartScreensTest, ArrowKeysMoveTheCurrentUserFromNameToName) {
    WriteDataFile("Rolmena.lst", {"Ana", "Bia", "Caio"});
    OpenStartScreen();
    SelectName("Ana");
    auto* names = Control<QListWidget>(inicio(), "Nomes");
    // Each step selects the next name, and "Prosseguir" opens the agenda of
    // the name selected last.
    for (const auto& [key, name] :
         {std::pair{Qt::Key_Down, "Bia"}, {Qt::Key_Down, "Caio"}, {Qt::Key_Up, "Bia"}}) {
        // One key press moves the selection one name at a time. Proceed then proves the current
        // user followed it.
        QTest::keyClick(names, key);
        EXPECT_EQ(SelectedTexts(names), QStringList(name));
        Proceed();
        EXPECT_EQ(Caption(agenda(), "dono"), name);
        // Going back through "voltar" and settling deletions returns to the start screen alone
        // before the next key press.
        Click(Button(agenda(), "voltar"));
        SettleDeletions();
    }
}

// Ana.pgl is created only to show that Excluir leaves a person's listing on disk.
TEST_F(StartScreensTest, ExcluirRemovesTheSelectedNameAndWritesThePeopleFile) {
    WriteDataFile("Rolmena.lst", {"Ana", "Bia"});
    WriteDataFile("Ana.pgl", {});
    OpenStartScreen();
    SelectName("Ana");
    Click(Button(inicio(), StartScreen::kExcluir));

    EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Bia"}));
    EXPECT_EQ(Control<QListWidget>(inicio(), "Nomes")->selectedItems().size(), 0);
    // Excluir clears the selection and disables itself, but Prosseguir stays enabled with no
    // current user.
    EXPECT_FALSE(Button(inicio(), StartScreen::kExcluir)->isEnabled());
    EXPECT_TRUE(Button(inicio(), StartScreen::kProsseguir)->isEnabled());
    EXPECT_EQ(ReadDataFile("Rolmena.lst"), (std::vector<std::string>{"Bia"}));
    // The person's listing stays where it was.
    EXPECT_TRUE(std::filesystem::exists(DataFile("Ana.pgl")));
    // No one is the current user: "Prosseguir" opens the agenda of no name.
    Proceed();
    EXPECT_EQ(Caption(agenda(), "dono"), "");
    Click(Button(agenda(), "voltar"));
    SettleDeletions();

    SelectName("Bia");
    Click(Button(inicio(), StartScreen::kExcluir));
    // Removing the last name still writes the file: only the count line "0" remains, ended by
    // "\r\n".
    EXPECT_EQ(testing::ReadBytes(DataFile("Rolmena.lst")), "0\r\n");
}

TEST_F(StartScreensTest, ProsseguirAfterExcluirOpensTheListingOfTheEmptyName) {
    WriteDataFile("Rolmena.lst", {"Ana"});
    OpenStartScreen();
    SelectName("Ana");
    Click(Button(inicio(), StartScreen::kExcluir));
    Proceed();
    EXPECT_EQ(Caption(agenda(), "dono"), "");
    Click(Button(agenda(), "voltar"));
    // An empty owner still gets a listing file. Its name is just the extension, written once the
    // agenda is left.
    EXPECT_TRUE(std::filesystem::exists(DataFile(".pgl")));
}

TEST_F(StartScreensTest, ANameThatCannotNameAFileIsListedButOpensNothing) {
    WriteDataFile("Rolmena.lst", {"../x"});
    OpenStartScreen();
    SelectName("../x");
    Click(Button(inicio(), StartScreen::kProsseguir));
    // The name is listed, but Prosseguir refuses it: no agenda opens and exactly one message
    // explains why.
    EXPECT_EQ(agenda(), nullptr);
    EXPECT_TRUE(inicio()->isVisible());
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].text,
              "O nome \"../x\" não pode ser usado como nome de arquivo.\r"
              "A listagem não foi aberta.");
    // With the data folder under temp_, as the "~/data/" caption shows, "../x" would lead to
    // temp_/x.pgl. That file must not appear.
    EXPECT_FALSE(std::filesystem::exists(temp_.Path() / "x.pgl"));
}

TEST_F(StartScreensTest, TheMenusCarryTheirItems) {
    OpenStartScreen();
    const QList<QAction*> bar = inicio()->menuBar()->actions();
    // The bar has exactly two menus. In the second, the captions keep their leading spaces, and
    // the second item's caption is empty.
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&Ajuda");
    EXPECT_EQ(bar[1]->text(), "&Sôbre");
    const QList<QAction*> about = bar[1]->menu()->actions();
    ASSERT_EQ(about.size(), 7);
    EXPECT_EQ(about[0]->text(), "        Grelmo 1.0");
    EXPECT_EQ(about[1]->text(), "");
    EXPECT_EQ(about[6]->text(), "            Fev/97");
}

}  // namespace
}  // namespace rolmena::testing
