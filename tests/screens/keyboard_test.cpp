// The screens driven by the keyboard alone, and read through the accessibility
// interfaces that screen readers use.

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <tuple>

#include "screens/listing_view.h"
#include "screens/look.h"
#include "screens/screen_fixture.h"
#include "support/adding_entries.h"

namespace rolmena::testing {
namespace {

class KeyboardTest : public ScreenTest {
  protected:
    // Gives the control the focus and presses the key on it.
    static void Press(QWidget* control, Qt::Key key) {
        control->setFocus();
        QTest::keyClick(control, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    void TypeProgramme(const QString& text) {
        auto* edit = Control<QLineEdit>(agenda(), AgendaScreen::kProgramme);
        edit->setFocus();
        Type(edit, text);
    }
    // The programmes of the listing's lines shown selected, and the row of the
    // current line (-1 for none).
    std::pair<QStringList, int> ShownSelected() const {
        auto* list = Control<QAbstractItemView>(agenda(), "listagem");
        QStringList programmes;
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
            programmes.append(index.data().toString().mid(32, 10).trimmed());
        }
        return {programmes, list->currentIndex().row()};
    }
};

// --- Buttons ----------------------------------------------------------------

TEST_F(KeyboardTest, ReturnAndEnterPressTheFocusedButtonOnEveryScreen) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        dialogs_.ClearRecord();
        StartProgram();
        auto* ok = Control<QPushButton>(registro(), Description::kOk);
        Press(ok, key);
        ASSERT_NE(inicio(), nullptr);
        EXPECT_TRUE(inicio()->isVisible());
        EXPECT_TRUE(ok->isDefault());

        // "Novo" on the start screen asks for a name.
        const std::string name = key == Qt::Key_Return ? "Ana" : "Bia";
        dialogs_.QueueInput(name);
        Press(Button(inicio(), StartScreen::kNovo), key);
        EXPECT_EQ(dialogs_.InputRequests().size(), 1U);
        // The new name is the one selected, and the agenda opened is its.
        EXPECT_EQ(SelectedTexts(Control<QAbstractItemView>(inicio(), "Nomes")),
                  QStringList(QString::fromStdString(name)));
        Press(Button(inicio(), StartScreen::kProsseguir), key);
        ASSERT_NE(agenda(), nullptr);
        EXPECT_EQ(Caption(agenda(), "dono"), QString::fromStdString(name));

        // "Normal" and "Especial" add the programme typed.
        Bar("horas")->setValue(20);
        TypeProgramme("Jornal");
        Press(Button(agenda(), AgendaScreen::kNormal), key);
        TypeProgramme("Novela");
        Press(Button(agenda(), "Especial"), key);
        ASSERT_EQ(ListingLines().size(), 2);
        EXPECT_TRUE(ListingLines()[0].contains("Jornal") && ListingLines()[0].endsWith('N'))
            << ListingLines()[0].toStdString();
        EXPECT_TRUE(ListingLines()[1].contains("NOVELA") && ListingLines()[1].endsWith('E'))
            << ListingLines()[1].toStdString();

        // "Editar canais", then "Novo" of the editor opens its group.
        Press(Button(agenda(), AgendaScreen::kEditarCanais), key);
        ASSERT_NE(flow().EditorScreen(), nullptr);
        Press(Button(flow().EditorScreen(), ChannelEditor::kNovo), key);
        EXPECT_TRUE(
            Control<QWidget>(flow().EditorScreen(), ChannelEditor::kNewNumber)->isVisible());
    }
}

// --- The listing ----------------------------------------------------------

TEST_F(KeyboardTest, TheLineThatExcluirDeletesNextIsTheOneShownSelected) {
    OpenAgendaFor("Ana");
    for (const auto& [hour, programme] : {std::pair{15, "Um"}, {16, "Dois"}, {17, "Tres"}}) {
        AddEntry({12, 13, hour, 0, programme});
    }
    ASSERT_EQ(ListingLines().size(), 3);
    // No line clicked yet: "Excluir" deletes nothing, and nothing is marked.
    using Shown = std::pair<QStringList, int>;
    EXPECT_EQ(ShownSelected(), Shown({}, -1));

    auto* listing = Control<ListingView>(agenda(), "listagem");
    ClickItem(listing, 1);
    EXPECT_EQ(ShownSelected(), Shown({"Dois"}, 1));
    const QSignalSpy clicks(listing, &ListingView::Click);
    QAbstractButton* excluir = Button(agenda(), AgendaScreen::kExcluir);

    // The line that moves up into the deleted one's place is the next to go.
    Press(excluir, Qt::Key_Space);
    ASSERT_EQ(ListingLines().size(), 2);
    EXPECT_EQ(ShownSelected(), Shown({"Tres"}, 1));
    // An entry added above pushes another line into that place.
    AddEntry({12, 13, 14, 30, "Zero"});
    EXPECT_EQ(ShownSelected(), Shown({"Um"}, 1));
    Press(excluir, Qt::Key_Space);
    EXPECT_EQ(ShownSelected(), Shown({"Tres"}, 1));
    Press(excluir, Qt::Key_Space);
    // No line is left at that place: nothing is marked, and nothing goes.
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_EQ(ShownSelected(), Shown({}, -1));
    Press(excluir, Qt::Key_Space);
    EXPECT_EQ(ListingLines().size(), 1);
    EXPECT_EQ(clicks.count(), 0);
}

// A listing longer than its box moves under the arrow and page keys, and
// places its rows, as a plain list view of the same rows does, also once a
// row has been added in the middle.
TEST_F(KeyboardTest, ALongListingMovesAndPlacesItsRowsAsAPlainListDoes) {
    Listing listing;
    const DateTime now = At(2026y / 12 / 13, 14, 5);
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(AddAnsweringYes(listing,
                                    {.month = 12,
                                     .day = 14 + i / 20,
                                     .hour = i % 20,
                                     .minute = 0,
                                     .programme = "P" + std::to_string(i),
                                     .kind = i % 3 == 0 ? EntryKind::Special : EntryKind::Normal},
                                    now));
    }
    ListingModel rows(listing, ListingModel::Shows::Lines);
    ListingView listed;
    QListView plain;
    const std::pair<const char*, QListView*> views[] = {{"listing", &listed}, {"plain", &plain}};
    for (const auto& [name, view] : views) {
        view->setUniformItemSizes(true);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFont(look::ListFont());
        view->setModel(&rows);
        view->resize(529, 130);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view)) << name;
        view->setCurrentIndex(rows.index(0));
    }
    // Where each view stands: its current row, the first row in view, and
    // the place of both.
    const auto standing = [](QListView& view) {
        const QModelIndex top = view.indexAt(QPoint(1, 1));
        return std::tuple(view.currentIndex().row(), top.row(), view.visualRect(top),
                          view.visualRect(view.currentIndex()), view.verticalScrollBar()->maximum());
    };
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageDown,
                              Qt::Key_End, Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Home}) {
        for (const auto& [name, view] : views) {
            QTest::keyClick(view, key);
        }
        EXPECT_EQ(standing(listed), standing(plain)) << "key " << key;
    }

    ASSERT_TRUE(AddAnsweringYes(listing, {.month = 12, .day = 15, .hour = 5, .minute = 30,
                                          .programme = "Novo"}, now));
    for (const auto& [name, view] : views) {
        view->setCurrentIndex(rows.index(45));
        view->scrollTo(rows.index(45), QAbstractItemView::PositionAtTop);
    }
    EXPECT_EQ(standing(listed), standing(plain)) << "after an add";
}

// --- The selectors --------------------------------------------------------

TEST_F(KeyboardTest, EachSelectorSpeaksTheValueItsCaptionShows) {
    OpenAgendaFor("Ana");  // 13 December, 14:05
    struct Case {
        const char* bar;
        Qt::Key key;
        int presses;
        const char* name;
        const char* value;
        int number;
    };
    const Case cases[] = {
        {"meses", Qt::Key_Up, 0, "Mês", "12", 12},
        {"dias", Qt::Key_Up, 3, "Dia", "10", 10},
        {"horas", Qt::Key_Down, 2, "Hora", "16", 16},
        {"minutos", Qt::Key_Down, 2, "Min", "15", 15},
        {"canais", Qt::Key_Down, 3, "Ch", "3 - Record", 3},
        // No channel 4: the caption stays on 3.
        {"canais", Qt::Key_Down, 1, "Ch", "3 - Record", 3},
        {"canais", Qt::Key_Down, 2, "Ch", "6 - Manchete", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        for (int press = 0; press < c.presses; ++press) {
            QTest::keyClick(Bar(c.bar), c.key);
        }
        QAccessibleInterface* selector = QAccessible::queryAccessibleInterface(Bar(c.bar));
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(selector->role(), QAccessible::ScrollBar);
        EXPECT_EQ(selector->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(selector->text(QAccessible::Value), QString::fromUtf8(c.value));
        QAccessibleValueInterface* value = selector->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), c.number);
    }

    // The minutes run from 0 to 55 in fives, and a value set is a minute.
    QAccessibleValueInterface* minutes =
        QAccessible::queryAccessibleInterface(Bar("minutos"))->valueInterface();
    EXPECT_EQ(minutes->minimumValue().toInt(), 0);
    EXPECT_EQ(minutes->maximumValue().toInt(), 55);
    EXPECT_EQ(minutes->minimumStepSize().toInt(), 5);
    minutes->setCurrentValue(40);
    EXPECT_EQ(Caption(agenda(), "minuto"), "40");
    EXPECT_EQ(minutes->currentValue().toInt(), 40);
}

// --- The channel chooser --------------------------------------------------

TEST_F(KeyboardTest, TheChannelChooserIsBrowsedByKeysAndChoosesOnReturnEnterOrSpace) {
    OpenAgendaFor("Ana");
    auto* chooser = Control<QAbstractItemView>(agenda(), AgendaScreen::kChooser);
    const auto open = [&] {
        Press(Button(agenda(), AgendaScreen::kChooseByName), Qt::Key_Return);
        ASSERT_TRUE(chooser->isVisible());
        ASSERT_EQ(agenda()->focusWidget(), chooser);
    };
    const auto highlighted = [&] {
        const QModelIndexList selected = chooser->selectionModel()->selectedRows();
        return selected.size() == 1 && selected.front() == chooser->currentIndex()
                   ? selected.front().data().toString()
                   : QStringLiteral("(none)");
    };
    const auto chooserOpen = [&] {
        return chooser->isVisible() &&
               Control<QWidget>(agenda(), AgendaScreen::kChooserHeading)->isVisible() &&
               !Button(agenda(), AgendaScreen::kChooseByName)->isVisible() &&
               !Button(agenda(), AgendaScreen::kEditarCanais)->isVisible();
    };

    struct Browse {
        std::vector<Qt::Key> keys;
        const char* typed;
        const char* highlight;
    };
    const Browse moves[] = {
        // Nothing is highlighted at first: the first arrow goes to the top.
        {{Qt::Key_Down, Qt::Key_Down}, "", "003 - Record"},
        {{Qt::Key_Up}, "", "000 - Compromissos"},
        {{Qt::Key_End}, "", "055 - RUR - Canal Rural"},
        {{Qt::Key_Home}, "", "000 - Compromissos"},
        {{Qt::Key_PageDown}, "", nullptr},
        {{Qt::Key_Home}, "02", "020 - Canal Cidade"},
    };
    open();
    for (const Browse& move : moves) {
        SCOPED_TRACE(move.typed);
        for (const Qt::Key key : move.keys) {
            QTest::keyClick(chooser, key);
        }
        QTest::keyClicks(chooser, QString::fromUtf8(move.typed));
        if (move.highlight != nullptr) {
            EXPECT_EQ(highlighted(), QString::fromUtf8(move.highlight));
        } else {
            EXPECT_NE(highlighted(), "(none)");
        }
        EXPECT_TRUE(chooserOpen());
        EXPECT_EQ(Bar("canais")->value(), 0);
        EXPECT_EQ(Caption(agenda(), "canal"), "0");
    }

    // Escape closes the chooser and chooses nothing.
    QTest::keyClick(chooser, Qt::Key_Escape);
    EXPECT_FALSE(chooserOpen());
    EXPECT_TRUE(Button(agenda(), AgendaScreen::kEditarCanais)->isVisible());
    EXPECT_EQ(Bar("canais")->value(), 0);
    EXPECT_EQ(agenda()->focusWidget(), Button(agenda(), AgendaScreen::kChooseByName));

    // Each confirming key chooses the highlighted channel as a click does.
    struct Choice {
        Qt::Key key;
        int downs;
        const char* caption;
    };
    for (const Choice& choice : {Choice{Qt::Key_Return, 1, "3"}, Choice{Qt::Key_Enter, 2, "6"},
                                 Choice{Qt::Key_Space, 3, "8"}}) {
        SCOPED_TRACE(choice.caption);
        open();
        QTest::keyClick(chooser, Qt::Key_Home);
        for (int down = 0; down < choice.downs; ++down) {
            QTest::keyClick(chooser, Qt::Key_Down);
        }
        QTest::keyClick(chooser, choice.key,
                        choice.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_FALSE(chooserOpen());
        EXPECT_EQ(Caption(agenda(), "canal"), QString::fromUtf8(choice.caption));
        EXPECT_EQ(Bar("canais")->value(), Caption(agenda(), "canal").toInt());
        EXPECT_EQ(agenda()->focusWidget(), Button(agenda(), AgendaScreen::kChooseByName));
    }
}

}  // namespace
}  // namespace rolmena::testing
