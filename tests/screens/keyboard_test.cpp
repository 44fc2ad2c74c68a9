// The screens driven by the keyboard alone, and read through the accessibility
// interfaces that screen readers use.

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QPushButton>
#include <QSignalSpy>

#include "screens/listing_view.h"
#include "screens/screen_fixture.h"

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
        auto* edit = Control<QLineEdit>(agenda(), "Text1");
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
        auto* ok = Control<QPushButton>(registro(), "Command1");
        Press(ok, key);
        ASSERT_NE(inicio(), nullptr);
        EXPECT_TRUE(inicio()->isVisible());
        EXPECT_TRUE(ok->isDefault());

        // "Novo" on the start screen asks for a name.
        const std::string name = key == Qt::Key_Return ? "Ana" : "Bia";
        dialogs_.QueueInput(name);
        Press(Button(inicio(), "Command3"), key);
        EXPECT_EQ(dialogs_.InputRequests().size(), 1U);
        EXPECT_EQ(flow().State().currentUser, name);
        Press(Button(inicio(), "Command2"), key);
        ASSERT_NE(agenda(), nullptr);

        // "Normal" and "Especial" add the programme typed.
        Bar("horas")->setValue(20);
        TypeProgramme("Jornal");
        Press(Button(agenda(), "Transferir"), key);
        TypeProgramme("Novela");
        Press(Button(agenda(), "Especial"), key);
        ASSERT_EQ(ListingLines().size(), 2);
        EXPECT_TRUE(ListingLines()[0].contains("Jornal") && ListingLines()[0].endsWith('N'))
            << ListingLines()[0].toStdString();
        EXPECT_TRUE(ListingLines()[1].contains("NOVELA") && ListingLines()[1].endsWith('E'))
            << ListingLines()[1].toStdString();

        // "Editar canais", then "Novo" of the editor opens its group.
        Press(Button(agenda(), "Editlista"), key);
        ASSERT_NE(flow().EditorScreen(), nullptr);
        Press(Button(flow().EditorScreen(), "Command1"), key);
        EXPECT_TRUE(Control<QWidget>(flow().EditorScreen(), "Text1")->isVisible());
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
    QAbstractButton* excluir = Button(agenda(), "Apagar");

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

}  // namespace
}  // namespace rolmena::testing
