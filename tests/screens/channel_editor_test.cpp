// The channel editor: its list, its two groups, the deletes, and the way back
// to the agenda screen with the channel file written.

#include <algorithm>
#include <array>
#include <optional>

#include "core/channels.h"
#include "core/win1252.h"
#include "screens/editcanais.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

// "Novo", "Modificar", "Um", "Todos".
using ButtonStates = std::array<bool, 4>;

class ChannelEditorTest : public ScreenTest {
  protected:
    Editcanais* editor() const { return flow().EditorScreen(); }

    Editcanais& OpenEditor() {
        Click(Button(agenda(), AgendaScreen::kEditarCanais));
        if (editor() == nullptr) {
            ADD_FAILURE() << "the channel editor did not open";
            throw std::runtime_error("no editor");
        }
        return *editor();
    }
    Editcanais& OpenEditorFor(const std::string& name) {
        OpenAgendaFor(name);
        return OpenEditor();
    }

    QStringList EditorList() const { return Items(editor(), ChannelEditor::kChannels); }
    QStringList AgendaList() const { return Items(agenda(), AgendaScreen::kChooser); }
    QLineEdit* Field(const char* name) const { return Control<QLineEdit>(editor(), name); }

    void SelectChannel(const QString& item) {
        auto* list = Control<QAbstractItemView>(editor(), ChannelEditor::kChannels);
        const std::vector<int> found = RowsOf(list, item);
        ASSERT_EQ(found.size(), 1u) << item.toStdString();
        ClickItem(list, found.front());
    }
    // Empties the field as the user would, then types the text.
    void Retype(const char* field, const QString& text) {
        QLineEdit* edit = Field(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        Type(edit, text);
    }
    // "Novo", the two fields, the group's "OK".
    void AddChannel(const QString& number, const QString& name) {
        Click(Button(editor(), ChannelEditor::kNovo));
        Retype(ChannelEditor::kNewNumber, number);
        Retype(ChannelEditor::kNewName, name);
        Click(Button(editor(), ChannelEditor::kNewOk));
    }

    ButtonStates States() const {
        return {Button(editor(), ChannelEditor::kNovo)->isEnabled(),
                Button(editor(), ChannelEditor::kModificar)->isEnabled(),
                Button(editor(), ChannelEditor::kUm)->isEnabled(),
                Button(editor(), ChannelEditor::kTodos)->isEnabled()};
    }
    bool NewGroupOpen() const {
        return GroupOpen({ChannelEditor::kNewNumberHeading, ChannelEditor::kNewNameHeading,
                          ChannelEditor::kNewNumber, ChannelEditor::kNewName,
                          ChannelEditor::kNewOk});
    }
    bool ModifyGroupOpen() const {
        return GroupOpen({ChannelEditor::kChangedNumberHeading, ChannelEditor::kChangedNameHeading,
                          ChannelEditor::kChangedNumber, ChannelEditor::kChangedName,
                          ChannelEditor::kChangedOk});
    }

    static QStringList DefaultChannels() {
        QStringList items;
        for (const std::string& item : DefaultChannelList()) {
            items.append(QString::fromStdString(win1252::ToUtf8(item)));
        }
        return items;
    }

  private:
    // A group shows and hides as a whole.
    bool GroupOpen(std::initializer_list<const char*> controls) const {
        std::optional<bool> open;
        for (const char* name : controls) {
            const bool visible = Control<QWidget>(editor(), name)->isVisible();
            EXPECT_TRUE(!open || *open == visible) << name << " apart from its group";
            open = visible;
        }
        return open.value_or(false);
    }
};

constexpr ButtonStates kAfterCreation = {true, false, false, false};
constexpr ButtonStates kAfterSelection = {true, true, true, true};
constexpr ButtonStates kAfterNovo = {true, false, false, false};
constexpr ButtonStates kAfterModificar = {false, true, false, false};

TEST_F(ChannelEditorTest, OpensInPlaceOfTheAgendaWithTheChannelsButThePseudoChannel) {
    OpenEditorFor("Ana");
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_FALSE(agenda()->isVisible());
    EXPECT_FALSE(inicio()->isVisible());
    EXPECT_EQ(editor()->windowTitle(), "TV por assinatura - Editor de canais");

    const QStringList defaults = DefaultChannels();
    EXPECT_EQ(EditorList(), defaults.mid(1));
    EXPECT_EQ(EditorList().size(), 48);
    EXPECT_EQ(AgendaList(), defaults);

    EXPECT_EQ(States(), kAfterCreation);
    EXPECT_FALSE(NewGroupOpen());
    EXPECT_FALSE(ModifyGroupOpen());
    EXPECT_TRUE(
        SelectedTexts(Control<QAbstractItemView>(editor(), ChannelEditor::kChannels)).isEmpty());
    EXPECT_EQ(editor()->focusWidget(), Control<QWidget>(editor(), ChannelEditor::kChannels));
    EXPECT_EQ(Field(ChannelEditor::kNewNumber)->maxLength(), 3);
    EXPECT_EQ(Field(ChannelEditor::kChangedNumber)->maxLength(), 3);
    EXPECT_EQ(Button(editor(), ChannelEditor::kUm)->parentWidget()->objectName(), "Frame1");
}

TEST_F(ChannelEditorTest, ANewChannelGoesIntoBothListsAtItsSortedPlace) {
    OpenEditorFor("Ana");
    SelectChannel("003 - Record");
    EXPECT_EQ(States(), kAfterSelection);
    EXPECT_EQ(editor()->focusWidget(), Control<QWidget>(editor(), ChannelEditor::kUm));

    Click(Button(editor(), ChannelEditor::kNovo));
    EXPECT_TRUE(NewGroupOpen());
    EXPECT_EQ(States(), kAfterNovo);
    EXPECT_EQ(editor()->focusWidget(), Field(ChannelEditor::kNewNumber));
    Type(Field(ChannelEditor::kNewNumber), "7");
    Type(Field(ChannelEditor::kNewName), QString::fromUtf8("Canal Sete"));
    Click(Button(editor(), ChannelEditor::kNewOk));

    EXPECT_FALSE(NewGroupOpen());
    EXPECT_EQ(Field(ChannelEditor::kNewNumber)->text(), "");
    EXPECT_EQ(Field(ChannelEditor::kNewName)->text(), "");
    EXPECT_EQ(EditorList().indexOf("007 - Canal Sete"), 2);
    EXPECT_EQ(AgendaList().indexOf("007 - Canal Sete"), 3);
    EXPECT_EQ(EditorList().size(), 49);
    EXPECT_EQ(AgendaList().size(), 50);
    // Nothing is enabled again until a channel is selected.
    EXPECT_EQ(States(), kAfterNovo);
    EXPECT_TRUE(dialogs_.Shown().empty());

    // Back on the agenda, the new channel can be chosen by its name.
    Click(Button(editor(), ChannelEditor::kVoltar));
    Click(Button(agenda(), AgendaScreen::kChooseByName));
    ClickItem(Control<QAbstractItemView>(agenda(), AgendaScreen::kChooser), 3);
    EXPECT_EQ(Caption(agenda(), "canal"), "7");
}

TEST_F(ChannelEditorTest, TheNewChannelGroupRefusesAZeroAndHalfFilledFields) {
    const std::string zero = "Não existe o 'Canal 0'; modifique-o!";
    const std::string incomplete = "Está incompleto;\ré obrigatório ter um número e um nome!";
    struct Case {
        const char* number;
        const char* name;
        std::optional<std::string> message;  // none: closed without a word
        bool staysOpen;
    };
    const Case cases[] = {
        {"0", "", zero, true},           {"0", "Zero", zero, true},     {"5", "", incomplete, true},
        {"", "Cinco", incomplete, true}, {"", "", std::nullopt, false},
    };
    OpenEditorFor("Ana");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + c.name);
        dialogs_.ClearRecord();
        AddChannel(QString::fromUtf8(c.number), QString::fromUtf8(c.name));
        if (c.message) {
            ASSERT_EQ(dialogs_.Shown().size(), 1u);
            const Message& shown = dialogs_.Shown()[0];
            EXPECT_EQ(shown.text, *c.message);
            EXPECT_EQ(shown.title, "Atenção");
            EXPECT_EQ(shown.icon, Icon::Exclamation);
            EXPECT_EQ(shown.buttons, Buttons::Ok);
        } else {
            EXPECT_TRUE(dialogs_.Shown().empty());
        }
        EXPECT_EQ(NewGroupOpen(), c.staysOpen);
        // A refused channel keeps what was typed.
        EXPECT_EQ(Field(ChannelEditor::kNewNumber)->text(), QString::fromUtf8(c.number));
        EXPECT_EQ(EditorList().size(), 48);
        EXPECT_EQ(AgendaList().size(), 49);
    }
}

TEST_F(ChannelEditorTest, ModifyReplacesTheChannelItLoadedInBothLists) {
    OpenEditorFor("Ana");
    SelectChannel("006 - Manchete");
    // Selecting another channel and pressing "Modificar" again retargets the group.
    Click(Button(editor(), ChannelEditor::kModificar));
    EXPECT_EQ(Field(ChannelEditor::kChangedNumber)->text(), "006");
    SelectChannel("008 - SBT -  Alterosa");
    Click(Button(editor(), ChannelEditor::kModificar));
    EXPECT_TRUE(ModifyGroupOpen());
    EXPECT_EQ(States(), kAfterModificar);
    EXPECT_EQ(editor()->focusWidget(), Field(ChannelEditor::kChangedNumber));
    EXPECT_EQ(Field(ChannelEditor::kChangedNumber)->text(), "008");
    EXPECT_EQ(Field(ChannelEditor::kChangedName)->text(), "SBT -  Alterosa");

    Retype(ChannelEditor::kChangedNumber, "60");
    Retype(ChannelEditor::kChangedName, "Alterosa");
    Click(Button(editor(), ChannelEditor::kChangedOk));

    EXPECT_FALSE(ModifyGroupOpen());
    EXPECT_EQ(States(), (ButtonStates{true, false, false, false}));
    EXPECT_FALSE(EditorList().contains("008 - SBT -  Alterosa"));
    EXPECT_FALSE(AgendaList().contains("008 - SBT -  Alterosa"));
    EXPECT_TRUE(EditorList().contains("006 - Manchete"));
    EXPECT_EQ(EditorList().back(), "060 - Alterosa");
    EXPECT_EQ(AgendaList().back(), "060 - Alterosa");
    EXPECT_EQ(EditorList().size(), 48);
    EXPECT_EQ(AgendaList(), QStringList("000 - Compromissos") + EditorList());
}

TEST_F(ChannelEditorTest, ModifyWithEmptiedFieldsStaysOpenAndSaysSo) {
    OpenEditorFor("Ana");
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kModificar));
    Retype(ChannelEditor::kChangedNumber, "");
    Retype(ChannelEditor::kChangedName, "");
    Click(Button(editor(), ChannelEditor::kChangedOk));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].text, "Está incompleto;\ré obrigatório ter um número e um nome!");
    EXPECT_TRUE(ModifyGroupOpen());
    EXPECT_EQ(States(), kAfterModificar);

    Retype(ChannelEditor::kChangedNumber, "0");
    Retype(ChannelEditor::kChangedName, "Nada");
    Click(Button(editor(), ChannelEditor::kChangedOk));
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_EQ(dialogs_.Shown()[1].text, "Não existe o 'Canal 0'; modifique-o!");
    EXPECT_TRUE(EditorList().contains("003 - Record"));
}

TEST_F(ChannelEditorTest, UmDeletesTheSelectedChannelOnceFromBothLists) {
    OpenEditorFor("Ana");
    SelectChannel("010 - Bandeirantes");
    Click(Button(editor(), ChannelEditor::kUm));
    EXPECT_FALSE(EditorList().contains("010 - Bandeirantes"));
    EXPECT_FALSE(AgendaList().contains("010 - Bandeirantes"));
    EXPECT_EQ(EditorList().size(), 47);
    EXPECT_TRUE(
        SelectedTexts(Control<QAbstractItemView>(editor(), ChannelEditor::kChannels)).isEmpty());
    EXPECT_EQ(States(), kAfterSelection);

    // Nothing is selected any more: the second press deletes nothing.
    Click(Button(editor(), ChannelEditor::kUm));
    EXPECT_EQ(EditorList().size(), 47);
    EXPECT_EQ(AgendaList(), QStringList("000 - Compromissos") + EditorList());
}

TEST_F(ChannelEditorTest, TodosAsksFirstAndEmptiesBothListsOnOk) {
    OpenEditorFor("Ana");
    SelectChannel("003 - Record");
    dialogs_.QueueAnswer(Answer::Cancel);
    Click(Button(editor(), ChannelEditor::kTodos));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    const Message& question = dialogs_.Shown()[0];
    EXPECT_EQ(question.text,
              "              ! ! !    ATENÇÃO    ! ! !\r\r"
              "Se EXCLUIR TODOS, sua lista será ZERADA\r\r"
              "e você terá que refazê-la toda!\r\r"
              "             ? ?  CONTINUA  ? ?");
    EXPECT_EQ(question.title, "Atenção");
    EXPECT_EQ(question.icon, Icon::Question);
    EXPECT_EQ(question.buttons, Buttons::OkCancel);
    EXPECT_EQ(EditorList().size(), 48);
    EXPECT_EQ(AgendaList().size(), 49);

    dialogs_.QueueAnswer(Answer::Ok);
    Click(Button(editor(), ChannelEditor::kTodos));
    EXPECT_TRUE(EditorList().isEmpty());
    EXPECT_EQ(AgendaList(), QStringList("000 - Compromissos"));
    EXPECT_EQ(States(), kAfterSelection);
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

// The channel file the agenda opened with, and where the editor's "Voltar"
// puts the channel selector.
struct ReturnCase {
    const char* title;
    std::optional<std::vector<std::string>> channelFile;  // none: the built-in list
    bool deleteAll;
    int maximum;
    int value;
};

class ChannelEditorReturnTest : public ChannelEditorTest,
                                public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ChannelEditorReturnTest, VoltarWritesTheFileAndPlacesTheChannelSelector) {
    const ReturnCase& c = GetParam();
    if (c.channelFile) {
        WriteDataFile("Canais.lst", *c.channelFile);
    }
    OpenEditorFor("Ana");
    if (c.deleteAll) {
        SelectChannel("003 - Record");
        dialogs_.QueueAnswer(Answer::Ok);
        Click(Button(editor(), ChannelEditor::kTodos));
    }
    const QStringList expected = EditorList();
    Click(Button(editor(), ChannelEditor::kVoltar));

    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(agenda()->isVisible());
    EXPECT_TRUE(agenda()->isMaximized());
    EXPECT_EQ(Bar("canais")->maximum(), c.maximum);
    EXPECT_EQ(Bar("canais")->value(), c.value);
    EXPECT_EQ(Caption(agenda(), "canal"), QString::number(c.value));
    QStringList written;
    for (const std::string& item : ReadDataFile("Canais.lst")) {
        written.append(QString::fromStdString(item));
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(States(), kAfterCreation);
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, ChannelEditorReturnTest,
    ::testing::Values(
        ReturnCase{"TheBuiltInList", std::nullopt, false, 55, 31},
        ReturnCase{"OneChannel", std::vector<std::string>{"012 - Doze"}, false, 12, 0},
        ReturnCase{"ThreeChannels",
                   std::vector<std::string>{"004 - Quatro", "009 - Nove", "021 - Vinte e um"},
                   false, 21, 4},
        ReturnCase{"NoChannelsInTheFile", std::vector<std::string>{}, false, 0, 0},
        // The last item's number field has no digits: its number, 0, is the
        // maximum, and the middle number 50 is held down to it.
        ReturnCase{"NumberFieldsThatAreNotDigits",
                   std::vector<std::string>{"050 - A", "070 - B", "X10 - C"}, false, 0, 0},
        ReturnCase{"AllDeleted", std::nullopt, true, 0, 0}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.title); });

TEST_F(ChannelEditorTest, TheEditorIsKeptAsItWasLeftAcrossAgendaScreens) {
    OpenEditorFor("Ana");
    Editcanais* first = editor();
    AddChannel("77", QString::fromUtf8("Canal Setenta e Sete"));
    SelectChannel("003 - Record");
    // A group left open stays open, with its fields emptied.
    Click(Button(editor(), ChannelEditor::kNovo));
    Type(Field(ChannelEditor::kNewNumber), "9");
    Click(Button(editor(), ChannelEditor::kVoltar));
    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    SelectName("Ana");
    Proceed();
    EXPECT_TRUE(AgendaList().contains("077 - Canal Setenta e Sete"));

    OpenEditor();
    EXPECT_EQ(editor(), first);
    EXPECT_TRUE(EditorList().contains("077 - Canal Setenta e Sete"));
    EXPECT_EQ(EditorList().size(), 49);
    EXPECT_TRUE(NewGroupOpen());
    EXPECT_EQ(Field(ChannelEditor::kNewNumber)->text(), "");
    EXPECT_EQ(States(), kAfterCreation);
    EXPECT_EQ(AgendaList(), QStringList("000 - Compromissos") + EditorList());
}

TEST_F(ChannelEditorTest, TheAgendaChannelIsFoundByItsTextNotByItsPlace) {
    OpenEditorFor("Ana");
    AddChannel("000", "Abertura");
    EXPECT_EQ(EditorList().front(), "000 - Abertura");
    EXPECT_EQ(AgendaList().mid(0, 2), QStringList({"000 - Abertura", "000 - Compromissos"}));

    // A channel that sorts before the pseudo-channel: editor item i is no
    // longer agenda item i + 1, and the chooser loses the right channel.
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kModificar));
    Retype(ChannelEditor::kChangedNumber, "4");
    Click(Button(editor(), ChannelEditor::kChangedOk));
    EXPECT_TRUE(AgendaList().contains("004 - Record"));
    EXPECT_FALSE(AgendaList().contains("003 - Record"));

    SelectChannel("000 - Abertura");
    Click(Button(editor(), ChannelEditor::kUm));
    EXPECT_FALSE(EditorList().contains("000 - Abertura"));
    EXPECT_EQ(AgendaList(), QStringList("000 - Compromissos") + EditorList());

    Click(Button(editor(), ChannelEditor::kVoltar));
    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    SelectName("Ana");
    Proceed();
    EXPECT_EQ(AgendaList(), QStringList("000 - Compromissos") + EditorList());
    EXPECT_TRUE(AgendaList().contains("004 - Record"));
}

// A channel file item that sorts before the pseudo-channel stands first in
// the agenda's chooser. It is a channel like any other: the editor lists it,
// "Voltar" keeps it in the file, and the next agenda screen lists it once,
// beside the pseudo-channel.
TEST_F(ChannelEditorTest, AnItemAheadOfThePseudoChannelIsKeptInTheFile) {
    WriteDataFile("Canais.lst", {"000 - Abertura", "003 - Record"});
    OpenAgendaFor("Ana");
    EXPECT_EQ(AgendaList(), QStringList({"000 - Abertura", "000 - Compromissos", "003 - Record"}));

    OpenEditor();
    EXPECT_EQ(EditorList(), QStringList({"000 - Abertura", "003 - Record"}));
    Click(Button(editor(), ChannelEditor::kVoltar));
    EXPECT_EQ(ReadDataFile("Canais.lst"),
              (std::vector<std::string>{"000 - Abertura", "003 - Record"}));

    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    SelectName("Ana");
    Proceed();
    EXPECT_EQ(AgendaList(), QStringList({"000 - Abertura", "000 - Compromissos", "003 - Record"}));
}

TEST_F(ChannelEditorTest, TheFieldsRefuseWhatTheChannelFileCannotKeep) {
    OpenEditorFor("Ana");
    Click(Button(editor(), ChannelEditor::kNovo));
    Type(Field(ChannelEditor::kNewNumber), QString::fromUtf8("1\"2✓3"));
    EXPECT_EQ(Field(ChannelEditor::kNewNumber)->text(), "123");
    Type(Field(ChannelEditor::kNewName), QString::fromUtf8("Canal \"Um\" № Ação"));
    EXPECT_EQ(Field(ChannelEditor::kNewName)->text(), QString::fromUtf8("Canal Um  Ação"));
    Click(Button(editor(), ChannelEditor::kNewOk));
    Click(Button(editor(), ChannelEditor::kVoltar));
    EXPECT_EQ(std::ranges::count(ReadDataFile("Canais.lst"), "123 - Canal Um  Ação"), 1);
}

// A letter or a sign in the number would make a channel whose number reads
// as 0, which no selector reaches: the number boxes take digits only.
TEST_F(ChannelEditorTest, TheNumberBoxesTakeDigitsOnly) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"X10", "10"}, {"-5", "5"}, {"+7", "7"}, {"1a2b3", "123"}, {" 4 ", "4"}, {"1234", "123"},
    };
    OpenEditorFor("Ana");
    Click(Button(editor(), ChannelEditor::kNovo));
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kModificar));
    for (const char* box : {ChannelEditor::kNewNumber, ChannelEditor::kChangedNumber}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(box) + ": " + c.typed);
            Retype(box, QString::fromUtf8(c.typed));
            EXPECT_EQ(Field(box)->text(), QString::fromUtf8(c.kept));
        }
    }

    Retype(ChannelEditor::kNewNumber, "X10");
    Retype(ChannelEditor::kNewName, "Dez");
    Click(Button(editor(), ChannelEditor::kNewOk));
    EXPECT_TRUE(EditorList().contains("010 - Dez"));
    EXPECT_TRUE(AgendaList().contains("010 - Dez"));
}

TEST_F(ChannelEditorTest, TheCloseBoxGoesBackAsVoltarDoes) {
    OpenEditorFor("Ana");
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kUm));
    CloseWindow(editor());
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_TRUE(agenda()->isVisible());
    EXPECT_FALSE(flow().Ended());
    EXPECT_EQ(ReadDataFile("Canais.lst").size(), 47u);
    EXPECT_EQ(Bar("canais")->value(), 31);
}

TEST_F(ChannelEditorTest, AnUnreadableChannelFileIsNeverWrittenOver) {
    std::filesystem::create_directories(DataDirectory());
    std::filesystem::create_symlink("/proc/self/mem", DataFile("Canais.lst"));
    OpenAgendaFor("Ana");
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_TRUE(dialogs_.Shown()[0].text.starts_with("Não foi possível ler o arquivo \""));

    OpenEditor();
    EXPECT_EQ(EditorList().size(), 48);
    Click(Button(editor(), ChannelEditor::kVoltar));
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_TRUE(dialogs_.Shown()[1].text.starts_with("Não foi possível gravar o arquivo \""));
    EXPECT_TRUE(std::filesystem::is_symlink(DataFile("Canais.lst")));
    EXPECT_TRUE(agenda()->isVisible());
}

TEST_F(ChannelEditorTest, AFailedWriteIsReportedAndTheNextVoltarWritesAgain) {
    OpenEditorFor("Ana");
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kUm));
    std::filesystem::create_directories(DataFile("Canais.lst") / "x");
    Click(Button(editor(), ChannelEditor::kVoltar));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Erro de arquivo");
    EXPECT_NE(dialogs_.Shown()[0].text.find("Canais.lst"), std::string::npos);
    EXPECT_TRUE(agenda()->isVisible());

    std::filesystem::remove_all(DataFile("Canais.lst"));
    OpenEditor();
    Click(Button(editor(), ChannelEditor::kVoltar));
    EXPECT_EQ(ReadDataFile("Canais.lst").size(), 47u);
}

TEST_F(ChannelEditorTest, TheSessionEndingWhileTheEditorIsOpenKeepsTheChanges) {
    OpenEditorFor("Ana");
    AddChannel("99", "Noventa e Nove");
    flow().SessionEnding();
    EXPECT_TRUE(flow().Ended());
    const std::vector<std::string> written = ReadDataFile("Canais.lst");
    EXPECT_EQ(written.size(), 49u);
    EXPECT_EQ(written.back(), "099 - Noventa e Nove");
}

// The end of the session writes the catalogue when it has changes not yet on
// disk, whichever screen shows, and leaves an unchanged one as it is.
TEST_F(ChannelEditorTest, TheSessionEndingWritesChangedChannelsWhicheverScreenShows) {
    OpenAgendaFor("Ana");
    flow().SessionEnding();
    EXPECT_FALSE(std::filesystem::exists(DataFile("Canais.lst")));

    OpenAgendaFor("Bia");
    OpenEditor();
    AddChannel("99", "Noventa e Nove");
    // A folder in the file's place: the editor's way back cannot write it.
    std::filesystem::create_directories(DataFile("Canais.lst") / "x");
    Click(Button(editor(), ChannelEditor::kVoltar));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].text, "Não foi possível gravar o arquivo \"" +
                                            DataFile("Canais.lst").string() +
                                            "\":\rhá uma pasta com o nome do arquivo");
    std::filesystem::remove_all(DataFile("Canais.lst"));

    // The agenda shows; the channel added is written all the same.
    ASSERT_TRUE(agenda()->isVisible());
    flow().SessionEnding();
    const std::vector<std::string> written = ReadDataFile("Canais.lst");
    EXPECT_EQ(written.size(), 49u);
    EXPECT_EQ(written.back(), "099 - Noventa e Nove");
}

TEST_F(ChannelEditorTest, ControlsAreNamedForScreenReadersAndTabbedInOrder) {
    OpenEditorFor("Ana");
    EXPECT_EQ(Control<QWidget>(editor(), ChannelEditor::kChannels)->accessibleName(), "Canais");
    for (const auto& [field, name, group] :
         {std::tuple{ChannelEditor::kNewNumber, "Nº", "Novo canal"},
          std::tuple{ChannelEditor::kNewName, "Nome", "Novo canal"},
          std::tuple{ChannelEditor::kChangedNumber, "Nº", "Modificar canal"},
          std::tuple{ChannelEditor::kChangedName, "Nome", "Modificar canal"}}) {
        EXPECT_EQ(Field(field)->accessibleName(), QString::fromUtf8(name)) << field;
        EXPECT_EQ(Field(field)->accessibleDescription(), QString::fromUtf8(group)) << field;
    }

    // Both groups open and every button enabled: the whole order shows.
    // "Voltar" keeps the groups open and enables "Novo" again.
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kNovo));
    SelectChannel("003 - Record");
    Click(Button(editor(), ChannelEditor::kModificar));
    Click(Button(editor(), ChannelEditor::kVoltar));
    OpenEditor();
    SelectChannel("003 - Record");
    ASSERT_EQ(States(), kAfterSelection);
    ASSERT_TRUE(NewGroupOpen() && ModifyGroupOpen());
    const QStringList order = {ChannelEditor::kChannels,    ChannelEditor::kNovo,
                               ChannelEditor::kModificar,   ChannelEditor::kNewNumber,
                               ChannelEditor::kNewName,     ChannelEditor::kNewOk,
                               ChannelEditor::kChangedOk,   ChannelEditor::kChangedNumber,
                               ChannelEditor::kChangedName, ChannelEditor::kVoltar,
                               ChannelEditor::kUm,          ChannelEditor::kTodos,
                               ChannelEditor::kImportar,    ChannelEditor::kChannels};
    EXPECT_EQ(TabOrder(editor(), ChannelEditor::kChannels, int(order.size())), order);
}

}  // namespace
}  // namespace rolmena::testing
