// The agenda screen: its selectors, channels, entries and buttons.

#include "core/win1252.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

// Helpers over ScreenTest for the agenda screen, which is reached through OpenAgendaFor and found
// by object names.
class AgendaScreenTest : public ScreenTest {
  protected:
    // A display line: the columns up to the programme, the programme, blanks
    // out to the year, weekday and kind that close every line.
    static QString Line(const QString& columns, const QString& programme, const QString& end) {
        QString line = columns + programme;
        line += QString(80 - line.size(), ' ');
        return line + end;
    }
    // Enabled and Visible look a control up by object name in the agenda window.
    bool Enabled(const char* name) const { return Control<QWidget>(agenda(), name)->isEnabled(); }
    bool Visible(const char* name) const { return Control<QWidget>(agenda(), name)->isVisible(); }
    // Focus comes first so the typed keys reach the programme field and fire its editing signals.
    void TypeProgramme(const QString& text) {
        auto* edit = Control<QLineEdit>(agenda(), AgendaScreen::kProgramme);
        edit->setFocus();
        Type(edit, text);
    }
};

TEST_F(AgendaScreenTest, OpensMaximizedWithTheSelectorsAtNow) {
    // At 14:07 the minute selector sits at 6, and its caption shows the five-minute step below it,
    // "05".
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    EXPECT_TRUE(agenda()->isVisible());
    EXPECT_TRUE(agenda()->isMaximized());
    EXPECT_FALSE(inicio()->isVisible());
    EXPECT_EQ(agenda()->windowTitle(), "TV por assinatura - Listagem de programas");
    EXPECT_EQ(Caption(agenda(), "dono"), "Ana");
    EXPECT_EQ(Caption(agenda(), "mes"), "12");
    EXPECT_EQ(Caption(agenda(), "dia"), "13");
    EXPECT_EQ(Caption(agenda(), "hora"), "14");
    EXPECT_EQ(Caption(agenda(), "minuto"), "05");
    EXPECT_EQ(Caption(agenda(), "canal"), "0");
    EXPECT_EQ(Caption(agenda(), AgendaScreen::kDate), "Domingo, 13 Dez 26");
    // The date label is painted red.
    EXPECT_EQ(Control<QLabel>(agenda(), AgendaScreen::kDate)->palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
    EXPECT_EQ(Bar("meses")->value(), 12);
    EXPECT_EQ(Bar("dias")->value(), 13);
    EXPECT_EQ(Bar("horas")->value(), 14);
    EXPECT_EQ(Bar("minutos")->value(), 6);
    EXPECT_EQ(Bar("canais")->value(), 0);
    // The channel selector runs from 0 to 55.
    EXPECT_EQ(Bar("canais")->maximum(), 55);
    EXPECT_TRUE(ListingLines().isEmpty());
    // The add, remove and print buttons stay disabled until there is text typed or an entry
    // listed.
    for (const char* disabled : {AgendaScreen::kNormal, "Especial", AgendaScreen::kAddHeading,
                                 AgendaScreen::kExcluir, "Impressão"}) {
        EXPECT_FALSE(Enabled(disabled)) << disabled;
    }
    // The channel chooser, its heading and the two auxiliary lists start hidden.
    for (const char* hidden :
         {AgendaScreen::kChooser, AgendaScreen::kChooserHeading, "List2", "ListTemp"}) {
        EXPECT_FALSE(Visible(hidden)) << hidden;
    }
    EXPECT_TRUE(Visible(AgendaScreen::kChooseByName));
    EXPECT_TRUE(Visible(AgendaScreen::kEditarCanais));
}

TEST_F(AgendaScreenTest, OnItsOwnDesignDateNoSelectorMovesAndTheDateIsStillToday) {
    // 15 February 11:00 is what the selectors hold when the screen is made.
    clock_.Set(At(2027y / 2 / 15, 11, 0));
    OpenAgendaFor("Ana");
    EXPECT_EQ(Caption(agenda(), "dia"), "15");
    EXPECT_EQ(Caption(agenda(), "mes"), "02");
    EXPECT_EQ(Caption(agenda(), "hora"), "11");
    EXPECT_EQ(Caption(agenda(), AgendaScreen::kDate), "Segunda, 15 Fev 27");
    // Later today, with the date selectors untouched: today's weekday.
    Bar("horas")->setValue(20);
    TypeProgramme("Jornal");
    Click(Button(agenda(), AgendaScreen::kNormal));
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_TRUE(ListingLines()[0].startsWith("Fev 15 Seg  -  20:00  -   0  -  Jornal"))
        << ListingLines()[0].toStdString();
}

TEST_F(AgendaScreenTest, TheSelectorsFollowTheMonthLength) {
    clock_.Set(At(2026y / 1 / 10, 9, 0));
    OpenAgendaFor("Ana");
    // Day 31 and then April clamps the day to 30 and the day selector's maximum to 30.
    Bar("dias")->setValue(31);
    Bar("meses")->setValue(4);
    EXPECT_EQ(Caption(agenda(), "dia"), "30");
    EXPECT_EQ(Bar("dias")->maximum(), 30);
    // February 2026 has 28 days, so the day drops again.
    Bar("meses")->setValue(2);
    EXPECT_EQ(Caption(agenda(), "dia"), "28");
    EXPECT_EQ(Caption(agenda(), "mes"), "02");
    EXPECT_EQ(Caption(agenda(), AgendaScreen::kDate), "Sábado, 28 Fev 26");
    // Going back to March raises the maximum to 31, but the day stays at 28.
    Bar("meses")->setValue(3);
    EXPECT_EQ(Bar("dias")->maximum(), 31);
    EXPECT_EQ(Caption(agenda(), "dia"), "28");

    // A day before today belongs to next year; the label says which.
    Bar("meses")->setValue(1);
    Bar("dias")->setValue(9);
    EXPECT_EQ(Caption(agenda(), AgendaScreen::kDate), "Sábado, 09 Jan 27");

    // The hour selector reaches 24.
    Bar("horas")->setValue(24);
    EXPECT_EQ(Caption(agenda(), "hora"), "24");
    for (const auto& [scroll, shown] :
         {std::pair{1, "00"}, {4, "00"}, {5, "05"}, {10, "10"}, {56, "55"}}) {
        Bar("minutos")->setValue(scroll);
        EXPECT_EQ(Caption(agenda(), "minuto"), shown) << scroll;
    }
}

TEST_F(AgendaScreenTest, TheArrowKeysOfASelectorStepIt) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    // The arrows run against the captions: Down raises the minute from "05" to "10", and Up lowers
    // the day from 13 to 12.
    QTest::keyClick(Bar("minutos"), Qt::Key_Down);
    EXPECT_EQ(Caption(agenda(), "minuto"), "10");
    QTest::keyClick(Bar("dias"), Qt::Key_Up);
    EXPECT_EQ(Caption(agenda(), "dia"), "12");
}

TEST_F(AgendaScreenTest, TheChannelSelectorKeepsTheLastNumberThatHasAChannel) {
    OpenAgendaFor("Ana");
    // Numbers without a channel keep the caption at the last one that has one. Going up, 4 stays
    // at "3"; going down from 6, 5 stays at "6".
    const std::pair<int, const char*> steps[] = {{3, "3"}, {4, "3"}, {6, "6"}, {5, "6"}};
    for (const auto& [value, shown] : steps) {
        Bar("canais")->setValue(value);
        EXPECT_EQ(Caption(agenda(), "canal"), shown) << value;
    }
    Bar("canais")->setValue(4);
    // The entry takes the channel shown, 6, not the selector's raw value, 4.
    AddEntry({12, 25, 20, 0, "Filme"});
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_TRUE(ListingLines()[0].contains("  -   6  -  Filme")) << ListingLines()[0].toStdString();
}

TEST_F(AgendaScreenTest, AChannelChosenByNameMovesTheSelectorAndClosesTheChooser) {
    OpenAgendaFor("Ana");
    // Opening the chooser swaps it and its heading in for the two channel buttons.
    Click(Button(agenda(), AgendaScreen::kChooseByName));
    EXPECT_TRUE(Visible(AgendaScreen::kChooser));
    EXPECT_TRUE(Visible(AgendaScreen::kChooserHeading));
    EXPECT_FALSE(Visible(AgendaScreen::kChooseByName));
    EXPECT_FALSE(Visible(AgendaScreen::kEditarCanais));

    auto* channels = Control<QAbstractItemView>(agenda(), AgendaScreen::kChooser);
    // The chooser rows start with the channel number in three digits, so "032 - " finds channel 32
    // alone.
    const std::vector<int> found = RowsOf(channels, "032 - ", Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1u);
    const int row = found.front();
    ClickItem(channels, row);
    EXPECT_EQ(Bar("canais")->value(), 32);
    EXPECT_EQ(Caption(agenda(), "canal"), "32");
    EXPECT_FALSE(Visible(AgendaScreen::kChooser));
    EXPECT_FALSE(Visible(AgendaScreen::kChooserHeading));
    EXPECT_TRUE(Visible(AgendaScreen::kChooseByName));
    EXPECT_TRUE(Visible(AgendaScreen::kEditarCanais));

    // The same channel again, this time with the keyboard from the item above.
    Click(Button(agenda(), AgendaScreen::kChooseByName));
    // Picking the row above moves the selector away from 32 before the chooser is opened again.
    ClickItem(channels, row - 1);
    const int before = Bar("canais")->value();
    Click(Button(agenda(), AgendaScreen::kChooseByName));
    // Down from that row, then Return, picks 32 with the keyboard, as the click did.
    QTest::keyClick(channels, Qt::Key_Down);
    QTest::keyClick(channels, Qt::Key_Return);
    EXPECT_NE(Bar("canais")->value(), before);
    EXPECT_EQ(Caption(agenda(), "canal"), "32");
    EXPECT_FALSE(Visible(AgendaScreen::kChooser));

    // Choosing the channel that is already chosen closes the chooser too.
    Click(Button(agenda(), AgendaScreen::kChooseByName));
    // Clicking the channel already chosen still closes the chooser.
    ClickItem(channels, row);
    EXPECT_FALSE(Visible(AgendaScreen::kChooser));
    EXPECT_TRUE(Visible(AgendaScreen::kEditarCanais));
    EXPECT_EQ(Caption(agenda(), "canal"), "32");
}

TEST_F(AgendaScreenTest, EntriesAreListedInTimeOrderSpecialOnesInCapitals) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    Bar("canais")->setValue(32);
    // Added out of order, the entries are listed by date and time. The special one is written in
    // capitals throughout, month, weekday and kind included, and channels are right-aligned in
    // three places.
    AddEntry({12, 20, 21, 30, "Novela"});
    AddEntry({12, 13, 18, 15, "Jornal", true});
    Bar("canais")->setValue(0);
    AddEntry({12, 20, 9, 0, "Dentista"});

    EXPECT_EQ(ListingLines(),
              QStringList({Line("DEZ 13 DOM  -  18:15  -  32  -  ", "JORNAL", "26DOME"),
                           Line("Dez 20 Dom  -  09:00  -   0  -  ", "Dentista", "26DomN"),
                           Line("Dez 20 Dom  -  21:30  -  32  -  ", "Novela", "26DomN")}));
    // ListTemp holds one item for each listed entry.
    EXPECT_EQ(Items(agenda(), "ListTemp").size(), 3);
    // A successful add clears the programme text.
    EXPECT_EQ(Control<QLineEdit>(agenda(), AgendaScreen::kProgramme)->text(), "");
    // The last add, by "Normal", made a normal entry: its line keeps its case.
    EXPECT_TRUE(ListingLines()[1].endsWith("N"));
}

TEST_F(AgendaScreenTest, NormalAndEspecialAreEnabledByTypingAndDisabledByAnAdd) {
    OpenAgendaFor("Ana");
    TypeProgramme("x");
    EXPECT_TRUE(Enabled(AgendaScreen::kNormal));
    EXPECT_TRUE(Enabled("Especial"));
    EXPECT_TRUE(Enabled(AgendaScreen::kAddHeading));
    // The button stays enabled after the text is erased, so the next add makes an entry with an
    // empty programme.
    QTest::keyClick(Control<QLineEdit>(agenda(), AgendaScreen::kProgramme), Qt::Key_Backspace);
    EXPECT_TRUE(Enabled(AgendaScreen::kNormal));

    // An add with the text typed and erased adds an empty programme.
    SetSelectors(12, 24, 22, 0);
    Click(Button(agenda(), "Especial"));
    ASSERT_EQ(ListingLines().size(), 1);
    // After an add, the three add controls turn off until the next typing, while removing and
    // printing turn on.
    EXPECT_FALSE(Enabled(AgendaScreen::kNormal));
    EXPECT_FALSE(Enabled("Especial"));
    EXPECT_FALSE(Enabled(AgendaScreen::kAddHeading));
    EXPECT_TRUE(Enabled(AgendaScreen::kExcluir));
    EXPECT_TRUE(Enabled("Impressão"));
}

TEST_F(AgendaScreenTest, ADayAlreadyPastAsksWhetherItIsNextYears) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");

    // Answering No gives a second message, and nothing is added. The text and the Normal button
    // are left for another try.
    dialogs_.QueueAnswer(Answer::No);
    AddEntry({12, 12, 20, 0, "Show"});
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_EQ(dialogs_.Shown()[0], (Message{"Já passou este dia! Refere-se ao próximo ano?",
                                            Buttons::YesNo, Icon::Question, "Horário passado"}));
    EXPECT_EQ(dialogs_.Shown()[1],
              (Message{"Reveja as marcações do dia e mês.", Buttons::Ok, Icon::None, "Correção"}));
    EXPECT_TRUE(ListingLines().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(agenda(), AgendaScreen::kProgramme)->text(), "Show");
    EXPECT_TRUE(Enabled(AgendaScreen::kNormal));
    EXPECT_FALSE(Enabled(AgendaScreen::kExcluir));

    // Answering Yes adds the entry for next year, so the line ends with "27DomN".
    dialogs_.QueueAnswer(Answer::Yes);
    Click(Button(agenda(), AgendaScreen::kNormal));
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_EQ(ListingLines()[0].left(10), "Dez 12 Dom");
    EXPECT_EQ(ListingLines()[0].right(6), "27DomN");
    // Every queued answer was used, so no dialog was left unasked.
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

// An entry given from elsewhere than the selectors (a programme guide, say)
// meets the same check, questions and refusals as "Normal" and "Especial",
// and leaves the programme text as the user typed it.
TEST_F(AgendaScreenTest, AnEntryGivenFromElsewhereFollowsTheSameRules) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    TypeProgramme("Meu texto");
    const Message question{"Já passou este dia! Refere-se ao próximo ano?", Buttons::YesNo,
                           Icon::Question, "Horário passado"};
    struct Case {
        const char* label;
        EntryRequest request;
        std::vector<Answer> answers;
        std::vector<Message> shown;
        bool added;
    };
    // A time before 14:07 today is refused without a question. For 29 February, which is already
    // past, the next-year question comes first, and 2027 has no 29 February, so it is refused. A
    // quote is refused outright. Only the last case is added, so the listing grows only there.
    const Case cases[] = {
        {"a time that has passed today",
         {.month = 12, .day = 13, .hour = 14, .minute = 5, .programme = "Cedo"},
         {},
         {{"Já passou este horário! Reveja-o.", Buttons::Ok, Icon::None, "Horário passado"}},
         false},
        {"29 February of a next year without it",
         {.month = 2, .day = 29, .hour = 20, .programme = "Bissexto"},
         {Answer::Yes},
         {question, {"Esta data não existe! Reveja-a.", Buttons::Ok, Icon::None, "Correção"}},
         false},
        {"a programme the file cannot keep",
         {.month = 12, .day = 20, .hour = 20, .programme = "O \"Show\""},
         {},
         {{"O programa não pode conter aspas (\")! Reveja-o.", Buttons::Ok, Icon::None,
           "Correção"}},
         false},
        {"a day already past, next year's",
         {.month = 12,
          .day = 12,
          .hour = 20,
          .channel = 32,
          .programme = "Show",
          .kind = EntryKind::Special},
         {Answer::Yes},
         {question},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The dialog record is cleared for each case, so it holds only that case's dialogs.
        dialogs_.ClearRecord();
        for (const Answer answer : c.answers) {
            dialogs_.QueueAnswer(answer);
        }
        EXPECT_EQ(agenda()->AddEntry(c.request), c.added);
        EXPECT_EQ(dialogs_.Shown(), c.shown);
        EXPECT_TRUE(dialogs_.ScriptUsedUp());
        EXPECT_EQ(ListingLines().size(), c.added ? 1 : 0);
        EXPECT_EQ(Enabled(AgendaScreen::kExcluir), c.added);
        EXPECT_EQ(Enabled("Impressão"), c.added);
        // AddEntry never touches the typed text, whether it adds or refuses.
        EXPECT_EQ(Control<QLineEdit>(agenda(), AgendaScreen::kProgramme)->text(), "Meu texto");
        EXPECT_TRUE(Enabled(AgendaScreen::kNormal));
    }
    // The entry given as special is in capitals, for the next year, 27.
    EXPECT_EQ(ListingLines()[0], Line("DEZ 12 DOM  -  20:00  -  32  -  ", "SHOW", "27DOME"));
}

TEST_F(AgendaScreenTest, ATimeAlreadyPastTodayIsRefused) {
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenAgendaFor("Ana");
    // 13:55 is before 14:07 today. It is refused with one message, and no next-year question is
    // asked.
    AddEntry({12, 13, 13, 55, "Tarde"});
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Já passou este horário! Reveja-o."});
    EXPECT_TRUE(ListingLines().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(agenda(), AgendaScreen::kProgramme)->text(), "Tarde");
    EXPECT_TRUE(Enabled("Especial"));
}

TEST_F(AgendaScreenTest, ExcluirRemovesTheLineLastClickedAndThenTheOneThatMovedUp) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 10, 0, "A"});
    AddEntry({12, 21, 10, 0, "B"});
    AddEntry({12, 22, 10, 0, "C"});

    // No line clicked yet: nothing to remove.
    Click(Button(agenda(), AgendaScreen::kExcluir));
    EXPECT_EQ(ListingLines().size(), 3);

    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 1);
    Click(Button(agenda(), AgendaScreen::kExcluir));
    ASSERT_EQ(ListingLines().size(), 2);
    EXPECT_TRUE(ListingLines()[1].contains("  -  C"));
    // The position clicked is kept, so a second Excluir removes C, which moved up to row 1.
    Click(Button(agenda(), AgendaScreen::kExcluir));
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_TRUE(ListingLines()[0].contains("  -  A"));
    // Nothing at that position any more.
    Click(Button(agenda(), AgendaScreen::kExcluir));
    EXPECT_EQ(ListingLines().size(), 1);
    EXPECT_TRUE(Enabled("Impressão"));

    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    Click(Button(agenda(), AgendaScreen::kExcluir));
    EXPECT_TRUE(ListingLines().isEmpty());
    // Emptying the listing turns removing and printing off and empties ListTemp.
    EXPECT_FALSE(Enabled(AgendaScreen::kExcluir));
    EXPECT_FALSE(Enabled("Impressão"));
    EXPECT_TRUE(Items(agenda(), "ListTemp").isEmpty());
}

TEST_F(AgendaScreenTest, TheProgrammeTextRefusesWhatTheFileCannotKeep) {
    OpenAgendaFor("Ana");
    auto* edit = Control<QLineEdit>(agenda(), AgendaScreen::kProgramme);
    edit->setFocus();
    // Typing drops the quote and the Japanese characters but keeps "é" and "€", so only characters
    // the listing file can hold get in.
    Type(edit, QString::fromUtf8("Sé\"rie € 日本"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("Série € "));
    // Pasted text with one such character is refused whole.
    edit->clear();
    // A paste holding a quote is refused entirely, not trimmed.
    edit->insert(QString::fromUtf8("Jogo \"final\""));
    EXPECT_EQ(edit->text(), "");
    Type(edit, QString(50, 'x'));
    // The field holds at most 40 characters.
    EXPECT_EQ(edit->text().size(), 40);
}

TEST_F(AgendaScreenTest, EveryControlWithoutACaptionIsNamedForScreenReaders) {
    OpenAgendaFor("Ana");
    // Each selector and list is paired with the accessible name a screen reader announces, since
    // none of them has a caption.
    const std::pair<const char*, const char*> names[] = {
        {"meses", "Mês"},          {"dias", "Dia"},
        {"horas", "Hora"},         {"minutos", "Min"},
        {"canais", "Ch"},          {AgendaScreen::kProgramme, "Programa"},
        {"listagem", "Sua lista"}, {AgendaScreen::kChooser, "Escolha o canal"},
    };
    for (const auto& [control, name] : names) {
        EXPECT_EQ(Control<QWidget>(agenda(), control)->accessibleName(), QString::fromUtf8(name))
            << control;
    }
    EXPECT_EQ(Control<QWidget>(inicio(), "Nomes")->accessibleName(), "Quem é você?");
}

TEST_F(AgendaScreenTest, TabMovesThroughTheControlsInTheirOrder) {
    OpenAgendaFor("Ana");
    // An entry, typed text and a clicked line make every control reachable by Tab.
    AddEntry({12, 20, 10, 0, "A"});
    TypeProgramme("B");
    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    // Every control can take the focus now but the hidden channel list.
    const QStringList order = {"meses",
                               "dias",
                               "horas",
                               "minutos",
                               "canais",
                               AgendaScreen::kProgramme,
                               AgendaScreen::kNormal,
                               "Impressão",
                               "voltar",
                               "sair",
                               "listagem",
                               AgendaScreen::kExcluir,
                               AgendaScreen::kChooseByName,
                               "Especial",
                               AgendaScreen::kEditarCanais,
                               "meses"};
    // Sixteen Tab stops end back at "meses", so the order wraps around.
    EXPECT_EQ(TabOrder(agenda(), "meses", int(order.size())), order);
}

}  // namespace
}  // namespace rolmena::testing
