// The help windows: what pointing at their drawings shows and hides, and how
// they come and go beside the other screens.

#include <QAccessible>
#include <QAction>
#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "screens/help_pages.h"
#include "screens/help_window.h"
#include "screens/look.h"
#include "screens/screen_fixture.h"
#include "screens/wrapped_caption.h"

namespace rolmena::testing {
namespace {

using look::Pixels;

QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names) {
        list.append(QString::fromUtf8(name));
    }
    return list;
}

QStringList Sorted(QStringList names) {
    std::sort(names.begin(), names.end());
    return names;
}

// --- Captions -------------------------------------------------------------

struct WrapCase {
    const char* caption;
    int width;  // in characters: every character is one wide here
    QStringList lines;
};

TEST(HelpCaptionTest, LinesBreakAtSpacesAndRunsOfSpacesPushTheNextWordDown) {
    const WrapCase cases[] = {
        // The runs of spaces lay out the lines; the spaces where a line breaks go.
        {"   Para ver ou       fazer sua          listagem.", 15,
         Names({"   Para ver ou", "fazer sua", "listagem."})},
        // Spaces that fit keep their width inside a line.
        {"ou  para EXCLUÍ-LO.", 10, Names({"ou  para", "EXCLUÍ-LO."})},
        // A word exactly as wide as what is left still fits.
        {"ab cd ef", 5, Names({"ab cd", "ef"})},
        // A word wider than the label stands alone and is cut off when drawn.
        {"a Compromissos b", 6, Names({"a", "Compromissos", "b"})},
        // Trailing spaces and a caption of spaces show nothing.
        {"Sai  ", 10, Names({"Sai"})},
        {" ", 10, {}},
        {"", 10, {}},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(WrapCaption(QString::fromUtf8(c.caption), c.width,
                              [](const QString& text) { return int(text.size()); }),
                  c.lines)
            << c.caption;
    }
}

// --- The tables behind the drawings ------------------------------------------

TEST(HelpPagesTest, EveryNameInTheTablesIsAnElementStackedOnceInItsContainer) {
    for (const HelpPage page : {HelpPage::Start, HelpPage::Agenda, HelpPage::Editor}) {
        EXPECT_EQ(help::Inconsistencies(help::PageOf(page)), QStringList())
            << help::PageOf(page).window.toStdString();
    }
}

// --- One window on its own --------------------------------------------------

// The elements a window shows now, of those it hides when it is new.
QStringList VisibleOf(const HelpWindow& window, const QStringList& names) {
    QStringList visible;
    for (const QString& name : names) {
        auto* element = window.findChild<QWidget*>(name);
        if (element == nullptr) {
            ADD_FAILURE() << "no element " << name.toStdString();
        } else if (element->isVisibleTo(&window)) {
            visible.append(name);
        }
    }
    return Sorted(visible);
}

// What a new window of each kind hides: the explanations and, in `Help1`, the
// pictured channel chooser.
QStringList HiddenAtFirst(HelpPage page) {
    switch (page) {
        case HelpPage::Start:
            return Names({"Line1", "Line2", "Line3", "Line4", "Line5", "Label8", "Label9",
                          "Label10", "Label11", "Label12"});
        case HelpPage::Agenda:
            return Names({"Line1",   "Line2",   "Line3",   "Line4",   "Line5",   "Line6",
                          "Line7",   "Line8",   "Line9",   "Line10",  "Line11",  "Line12",
                          "Line13",  "Line14",  "Label12", "Label13", "Label14", "Label15",
                          "Label33", "Label34", "Label35", "Label36", "Label37", "Label38",
                          "Label39", "Label40", "Label49", "Label50", "Label46", "Label47"});
        case HelpPage::Editor:
            break;
    }
    return Names({"Line1",   "Line2",   "Line3",   "Line4",   "Line5",   "Line6",
                  "Line7",   "Line8",   "Line9",   "Line10",  "Line11",  "Line12",
                  "Label20", "Label21", "Label22", "Label23", "Label24", "Label25",
                  "Label26", "Label27", "Label28", "Label29", "Label30", "Label31"});
}

// Where the pointer goes: the middle of an element, or a point given in twips
// inside a container (the picture area or a frame).
struct Spot {
    const char* name;
    std::optional<QPoint> twips;
};
Spot Middle(const char* element) {
    return {element, std::nullopt};
}
Spot On(const char* container, int left, int top) {
    return {container, QPoint(left, top)};
}

// Moves the pointer as the window system reports it to the window, which
// hands it to the topmost widget there that takes it. The move goes to the
// help window's own handle: a move of the cursor (what QTest::mouseMove does
// with a widget) reaches, on the offscreen platform, the first window under
// it, which can be a screen behind the help window, and a move to where the
// cursor already is reaches none. Each move starts from a spot of the client
// area outside the drawing, where a move changes nothing.
void MovePointer(HelpWindow& window, const Spot& spot) {
    auto* widget = window.findChild<QWidget*>(QString::fromUtf8(spot.name));
    ASSERT_NE(widget, nullptr) << spot.name;
    const QPoint local = spot.twips ? QPoint(Pixels(spot.twips->x()), Pixels(spot.twips->y()))
                                    : widget->rect().center();
    ASSERT_TRUE(widget->rect().contains(local)) << spot.name;
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::mouseMove(handle, QPoint(2, window.height() - 2));
    QTest::mouseMove(handle, widget->mapTo(&window, local));
}

struct PointerCase {
    const char* name;
    HelpPage page;
    std::vector<Spot> moves;
    QStringList visible;  // of those hidden at first, after the moves
};

void PrintTo(const PointerCase& c, std::ostream* out) {
    *out << c.name;
}

class HelpPointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(HelpPointerTest, ShowsAndHidesWhatTheElementUnderThePointerSays) {
    const PointerCase& c = GetParam();
    HelpWindow window(c.page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Spot& spot : c.moves) {
        MovePointer(window, spot);
    }
    EXPECT_EQ(VisibleOf(window, HiddenAtFirst(c.page)), Sorted(c.visible));
}

// Every hotspot of a window in turn, so that all its explanations show.
std::vector<Spot> AllHotspots(HelpPage page) {
    // In an order where no explanation shown already covers the middle of a
    // hotspot still to come.
    std::vector<Spot> moves;
    switch (page) {
        case HelpPage::Start:
            for (const char* name : {"Label4", "Label5", "Label6", "Label7", "List1"}) {
                moves.push_back(Middle(name));
            }
            break;
        case HelpPage::Agenda:
            for (const char* name :
                 {"Label4", "Label5", "Label27", "Label48", "Label41", "Label21", "Label22",
                  "Label25", "Label26", "Label29", "Label30", "Label31", "Label32"}) {
                moves.push_back(Middle(name));
            }
            break;
        case HelpPage::Editor:
            for (const char* name :
                 {"List1", "Label3", "Label5", "Label7", "Label11", "Label10", "Label6", "Label4",
                  "Label12", "Label8", "Label9", "Label13"}) {
                moves.push_back(Middle(name));
            }
            break;
    }
    return moves;
}

std::vector<Spot> Then(std::vector<Spot> moves, const Spot& last) {
    moves.push_back(last);
    return moves;
}

const PointerCase kPointerCases[] = {
    // Help: each hotspot shows its explanation.
    {"StartNovo", HelpPage::Start, {Middle("Label4")}, Names({"Line1", "Label8"})},
    {"StartExcluir", HelpPage::Start, {Middle("Label5")}, Names({"Line2", "Label9"})},
    {"StartNames", HelpPage::Start, {Middle("List1")}, Names({"Line3", "Label10"})},
    {"StartProsseguir", HelpPage::Start, {Middle("Label6")}, Names({"Line4", "Label11"})},
    {"StartSair", HelpPage::Start, {Middle("Label7")}, Names({"Line5", "Label12"})},
    {"StartAllFive", HelpPage::Start, AllHotspots(HelpPage::Start), HiddenAtFirst(HelpPage::Start)},
    // The frame's own surface hides only what explains its contents; the
    // picture area only what explains "Prosseguir" and "Sair".
    {"StartFrameSurface", HelpPage::Start,
     Then(AllHotspots(HelpPage::Start), On("Frame1", 1500, 1100)),
     Names({"Line4", "Label11", "Line5", "Label12"})},
    {"StartPictureSurface", HelpPage::Start,
     Then(AllHotspots(HelpPage::Start), On("Picture1", 300, 300)),
     Names({"Line1", "Label8", "Line2", "Label9", "Line3", "Label10"})},
    // A connector line and the pictured window body let the pointer through
    // to the frame and to the picture area beneath them.
    {"StartLineOverTheFrame", HelpPage::Start,
     Then(AllHotspots(HelpPage::Start), On("Frame1", 1450, 840)),
     Names({"Line4", "Label11", "Line5", "Label12"})},
    {"StartWindowBody", HelpPage::Start,
     Then(AllHotspots(HelpPage::Start), On("Picture1", 1400, 4700)),
     Names({"Line1", "Label8", "Line2", "Label9", "Line3", "Label10"})},
    // The instruction, the title bar, the big title and a visible explanation
    // keep the move to themselves.
    {"StartInstruction", HelpPage::Start, Then(AllHotspots(HelpPage::Start), Middle("Label1")),
     HiddenAtFirst(HelpPage::Start)},
    {"StartTitleBar", HelpPage::Start, Then(AllHotspots(HelpPage::Start), Middle("Label2")),
     HiddenAtFirst(HelpPage::Start)},
    {"StartBigTitle", HelpPage::Start, Then(AllHotspots(HelpPage::Start), Middle("Label3")),
     HiddenAtFirst(HelpPage::Start)},
    {"StartExplanation", HelpPage::Start, Then(AllHotspots(HelpPage::Start), Middle("Label11")),
     HiddenAtFirst(HelpPage::Start)},
    {"StartButtonBelow", HelpPage::Start, Then(AllHotspots(HelpPage::Start), Middle("Command1")),
     HiddenAtFirst(HelpPage::Start)},

    // Help1: each hotspot shows its explanation; "Escolha do canal pelo nome"
    // shows six elements at once.
    {"AgendaOwner", HelpPage::Agenda, {Middle("Label4")}, Names({"Line1", "Label12"})},
    {"AgendaDate", HelpPage::Agenda, {Middle("Label5")}, Names({"Line2", "Label13"})},
    {"AgendaMonth", HelpPage::Agenda, {Middle("Label41")}, Names({"Line3", "Label14"})},
    {"AgendaDay", HelpPage::Agenda, {Middle("Label42")}, Names({"Line3", "Label14"})},
    {"AgendaHour", HelpPage::Agenda, {Middle("Label43")}, Names({"Line3", "Label14"})},
    {"AgendaMinute", HelpPage::Agenda, {Middle("Label44")}, Names({"Line3", "Label14"})},
    {"AgendaChannel", HelpPage::Agenda, {Middle("Label45")}, Names({"Line3", "Label14"})},
    {"AgendaChannelByName",
     HelpPage::Agenda,
     {Middle("Label21")},
     Names({"Line4", "Label15", "Label46", "Label47", "Line13", "Label49"})},
    {"AgendaProgramme", HelpPage::Agenda, {Middle("Label22")}, Names({"Line5", "Label33"})},
    {"AgendaEspecial", HelpPage::Agenda, {Middle("Label25")}, Names({"Line6", "Label34"})},
    {"AgendaNormal", HelpPage::Agenda, {Middle("Label26")}, Names({"Line7", "Label35"})},
    {"AgendaListing", HelpPage::Agenda, {Middle("Label27")}, Names({"Line8", "Label36"})},
    {"AgendaExcluir", HelpPage::Agenda, {Middle("Label29")}, Names({"Line9", "Label37"})},
    {"AgendaImpressao", HelpPage::Agenda, {Middle("Label30")}, Names({"Line10", "Label38"})},
    {"AgendaVoltar", HelpPage::Agenda, {Middle("Label31")}, Names({"Line11", "Label39"})},
    {"AgendaSair", HelpPage::Agenda, {Middle("Label32")}, Names({"Line12", "Label40"})},
    {"AgendaEditChannels", HelpPage::Agenda, {Middle("Label48")}, Names({"Line14", "Label50"})},
    {"AgendaAll", HelpPage::Agenda, AllHotspots(HelpPage::Agenda), HiddenAtFirst(HelpPage::Agenda)},
    // One move over the bare picture area hides everything.
    {"AgendaChannelByNameThenPicture",
     HelpPage::Agenda,
     {Middle("Label21"), On("Picture1", 300, 500)},
     {}},
    {"AgendaAllThenPicture",
     HelpPage::Agenda,
     Then(AllHotspots(HelpPage::Agenda), On("Picture1", 7500, 700)),
     {}},
    // The selectors' line, between two selectors, over the window body.
    {"AgendaSelectorLine", HelpPage::Agenda, {Middle("Label41"), On("Picture1", 1100, 2760)}, {}},
    // The line from the pictured channel list to its explanation lets the
    // pointer through to the list, which keeps the move.
    {"AgendaLineOverTheChooser",
     HelpPage::Agenda,
     {Middle("Label21"), On("Picture1", 3840, 2300)},
     Names({"Line4", "Label15", "Label46", "Label47", "Line13", "Label49"})},
    // The open channel chooser covers the channel selector and the left of
    // the programme box.
    {"AgendaChooserCoversChannel",
     HelpPage::Agenda,
     {Middle("Label21"), Middle("Label45")},
     Names({"Line4", "Label15", "Label46", "Label47", "Line13", "Label49"})},
    {"AgendaChooserCoversProgrammeBox",
     HelpPage::Agenda,
     {Middle("Label21"), On("Picture1", 3700, 2760)},
     Names({"Line4", "Label15", "Label46", "Label47", "Line13", "Label49"})},
    {"AgendaProgrammeBoxBesideTheChooser",
     HelpPage::Agenda,
     {Middle("Label21"), On("Picture1", 6000, 2760)},
     Names({"Line4", "Label15", "Label46", "Label47", "Line13", "Label49", "Line5", "Label33"})},
    // Pictures that are not hotspots.
    {"AgendaTitleBar",
     HelpPage::Agenda,
     {Middle("Label4"), Middle("Label2")},
     Names({"Line1", "Label12"})},
    {"AgendaBlankBox",
     HelpPage::Agenda,
     {Middle("Label4"), Middle("Label23"), Middle("Label11"), Middle("Label16")},
     Names({"Line1", "Label12"})},
    {"AgendaBigTitle",
     HelpPage::Agenda,
     {Middle("Label4"), Middle("Label3"), Middle("Label1")},
     Names({"Line1", "Label12"})},

    // Help3: each hotspot shows its explanation.
    {"EditorChannels", HelpPage::Editor, {Middle("List1")}, Names({"Line1", "Label24"})},
    {"EditorNovo", HelpPage::Editor, {Middle("Label3")}, Names({"Line2", "Label20"})},
    {"EditorNewNumber", HelpPage::Editor, {Middle("Label5")}, Names({"Line3", "Label21"})},
    {"EditorNewName", HelpPage::Editor, {Middle("Label7")}, Names({"Line4", "Label22"})},
    {"EditorNewOk", HelpPage::Editor, {Middle("Label11")}, Names({"Line5", "Label23"})},
    {"EditorModificar", HelpPage::Editor, {Middle("Label4")}, Names({"Line8", "Label25"})},
    {"EditorChangedNumber", HelpPage::Editor, {Middle("Label6")}, Names({"Line9", "Label26"})},
    {"EditorChangedName", HelpPage::Editor, {Middle("Label10")}, Names({"Line7", "Label27"})},
    {"EditorChangedOk", HelpPage::Editor, {Middle("Label12")}, Names({"Line6", "Label28"})},
    {"EditorUm", HelpPage::Editor, {Middle("Label8")}, Names({"Line10", "Label29"})},
    {"EditorTodos", HelpPage::Editor, {Middle("Label9")}, Names({"Line11", "Label30"})},
    {"EditorVoltar", HelpPage::Editor, {Middle("Label13")}, Names({"Line12", "Label31"})},
    {"EditorAll", HelpPage::Editor, AllHotspots(HelpPage::Editor), HiddenAtFirst(HelpPage::Editor)},
    // The picture area hides all twelve, the frame only "Um" and "Todos".
    {"EditorPictureSurface",
     HelpPage::Editor,
     Then(AllHotspots(HelpPage::Editor), On("Picture1", 300, 300)),
     {}},
    {"EditorWindowBody",
     HelpPage::Editor,
     Then(AllHotspots(HelpPage::Editor), On("Picture1", 1150, 4200)),
     {}},
    {"EditorFrameSurface",
     HelpPage::Editor,
     {Middle("List1"), Middle("Label8"), Middle("Label9"), On("Frame1", 100, 900)},
     Names({"Line1", "Label24"})},
    // A visible explanation of "Modificar" covers the changed channel's number box.
    {"EditorExplanationCoversNumberBox",
     HelpPage::Editor,
     {Middle("Label4"), Middle("Label6")},
     Names({"Line8", "Label25"})},
    // Headings that are not hotspots.
    {"EditorHeadings",
     HelpPage::Editor,
     {Middle("Label3"), Middle("Label18"), Middle("Label14"), Middle("Label19"), Middle("Label2")},
     Names({"Line2", "Label20"})},
};

INSTANTIATE_TEST_SUITE_P(Drawings, HelpPointerTest, ::testing::ValuesIn(kPointerCases),
                         [](const ::testing::TestParamInfo<PointerCase>& info) {
                             return std::string(info.param.name);
                         });

// --- The keyboard and a screen reader ----------------------------------------

// Tab goes from the window's button through every hotspot in reading order,
// and each hotspot reached shows what the pointer moving onto it shows: the
// same explanations, after each step, as the same walk by pointer.
class HelpKeyboardTest : public ::testing::TestWithParam<HelpPage> {};

TEST_P(HelpKeyboardTest, TabWalksTheHotspotsShowingWhatThePointerShows) {
    const HelpPage page = GetParam();
    HelpWindow byKeys(page);
    byKeys.show();
    byKeys.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&byKeys));
    ASSERT_NE(byKeys.focusWidget(), nullptr);
    EXPECT_EQ(byKeys.focusWidget()->objectName(), "Command1");

    QStringList handlers;
    for (const help::ElementSet& hotspot : help::PageOf(page).hotspots) {
        if (!handlers.contains(hotspot.handler)) {
            handlers.append(hotspot.handler);
        }
    }
    QStringList walked;
    std::vector<QStringList> shownByKeys;
    QPoint previous(-1, -1);
    for (int step = 0; step < handlers.size(); ++step) {
        QTest::keyClick(byKeys.focusWidget(), Qt::Key_Tab);
        QWidget* focused = byKeys.focusWidget();
        ASSERT_NE(focused, nullptr);
        walked.append(focused->objectName());
        shownByKeys.push_back(VisibleOf(byKeys, HiddenAtFirst(page)));
        // Reading order: never back up the window, nor left along a row.
        const QPoint place = focused->mapTo(&byKeys, QPoint(0, 0));
        EXPECT_TRUE(place.y() > previous.y() ||
                    (place.y() == previous.y() && place.x() > previous.x()))
            << focused->objectName().toStdString();
        previous = place;
    }
    EXPECT_EQ(Sorted(walked), Sorted(handlers));
    // Past the last hotspot, back to the button.
    QTest::keyClick(byKeys.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(byKeys.focusWidget()->objectName(), "Command1");

    // A hotspot only ever shows: after k steps, what shows is what the pointer
    // moving onto each of those k hotspots, in a window of its own, shows.
    QStringList expected;
    for (int step = 0; step < walked.size(); ++step) {
        SCOPED_TRACE(walked[step].toStdString());
        HelpWindow byPointer(page);
        byPointer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&byPointer));
        MovePointer(byPointer, Middle(walked[step].toUtf8().constData()));
        for (const QString& name : VisibleOf(byPointer, HiddenAtFirst(page))) {
            if (!expected.contains(name)) {
                expected.append(name);
            }
        }
        EXPECT_EQ(shownByKeys[std::size_t(step)], Sorted(expected));
    }
}

TEST_P(HelpKeyboardTest, TheArrowKeysMoveAlongTheSameWay) {
    HelpWindow window(GetParam());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    const QString second = window.focusWidget()->objectName();
    QTest::keyClick(window.focusWidget(), Qt::Key_Up);
    const QString first = window.focusWidget()->objectName();
    EXPECT_NE(first, second);
    QTest::keyClick(window.focusWidget(), Qt::Key_Right);
    EXPECT_EQ(window.focusWidget()->objectName(), second);
    QTest::keyClick(window.focusWidget(), Qt::Key_Left);
    QTest::keyClick(window.focusWidget(), Qt::Key_Down);
    EXPECT_EQ(window.focusWidget()->objectName(), second);
}

INSTANTIATE_TEST_SUITE_P(Drawings, HelpKeyboardTest,
                         ::testing::Values(HelpPage::Start, HelpPage::Agenda, HelpPage::Editor));

// --- What a screen reader is told ---------------------------------------------

// One object of a window's accessibility tree, as a screen reader gets it.
struct TreeNode {
    int depth;
    QString object;  // the widget's name; empty for a list's entries
    QAccessible::Role role;
    QString name;
    QString description;
    bool focusable;
    bool invisible;
};

QString RoleName(QAccessible::Role role) {
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// The tree from the window down, each child reached as a screen reader
// reaches it: by its parent's index. A child that does not know its parent, or
// its place among its parent's children, is reported in `problems`.
std::vector<TreeNode> AccessibleTree(QWidget& window, QStringList& problems) {
    std::vector<TreeNode> tree;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node,
                                                                     int depth) {
        const QObject* object = node->object();
        tree.push_back({depth, object != nullptr ? object->objectName() : QString(), node->role(),
                        node->text(QAccessible::Name), node->text(QAccessible::Description),
                        bool(node->state().focusable), bool(node->state().invisible)});
        for (int index = 0; index < node->childCount(); ++index) {
            QAccessibleInterface* child = node->child(index);
            if (child == nullptr) {
                problems.append(tree.back().object + QStringLiteral(": no child at ") +
                                QString::number(index));
                continue;
            }
            if (child->parent() != node || node->indexOfChild(child) != index) {
                problems.append(tree.back().object + QStringLiteral(": child ") +
                                QString::number(index) +
                                QStringLiteral(" does not know its place"));
            }
            walk(child, depth + 1);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&window), 0);
    return tree;
}

std::string Dump(const std::vector<TreeNode>& tree) {
    std::string text;
    for (const TreeNode& node : tree) {
        text += std::string(std::size_t(node.depth) * 2, ' ') + RoleName(node.role).toStdString() +
                " \"" + node.name.toStdString() + "\"";
        if (!node.description.isEmpty()) {
            text += " description \"" + node.description.toStdString() + "\"";
        }
        text += node.focusable ? " focusable" : "";
        text += node.invisible ? " invisible" : "";
        text += node.object.isEmpty() ? "" : " (" + node.object.toStdString() + ")";
        text += '\n';
    }
    return text;
}

class HelpScreenReaderTest : public ::testing::TestWithParam<HelpPage> {};

// Every object a screen reader meets says what it is: a name, and a role that
// is more than a bare client area. The drawing's lines, filled rectangles and
// blank headings and boxes say nothing, and are left out.
TEST_P(HelpScreenReaderTest, EveryObjectOnTheTreeIsNamedAndDecorationsAreLeftOut) {
    HelpWindow window(GetParam());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList problems;
    const std::vector<TreeNode> tree = AccessibleTree(window, problems);
    if (qEnvironmentVariableIsSet("ROLMENA_PRINT_ACCESSIBLE_TREE")) {
        std::printf("%s\n%s", qPrintable(window.objectName()), Dump(tree).c_str());
    }
    for (const TreeNode& node : tree) {
        if (node.name.trimmed().isEmpty()) {
            problems.append(node.object + QStringLiteral(" has no name"));
        }
        if (node.role == QAccessible::Client || node.role == QAccessible::NoRole) {
            problems.append(node.object + QStringLiteral(" has no role of its own"));
        }
        if (node.object.startsWith(QLatin1String("Line")) ||
            node.object.startsWith(QLatin1String("Shape"))) {
            problems.append(node.object + QStringLiteral(" is a decoration on the tree"));
        }
    }
    EXPECT_EQ(problems, QStringList()) << Dump(tree);
}

// What each Tab stop stands for, and the role it is read with.
struct TabStop {
    HelpPage page;
    const char* element;
    const char* standsFor;
    QAccessible::Role role;
};

const TabStop kTabStops[] = {
    {HelpPage::Start, "Label4", "Botão Novo", QAccessible::StaticText},
    {HelpPage::Start, "List1", "Lista de pessoas", QAccessible::List},
    {HelpPage::Start, "Label5", "Botão Excluir", QAccessible::StaticText},
    {HelpPage::Start, "Label6", "Botão Prosseguir", QAccessible::StaticText},
    {HelpPage::Start, "Label7", "Botão Sair", QAccessible::StaticText},

    {HelpPage::Agenda, "Label4", "Dono da listagem (Roberto)", QAccessible::StaticText},
    {HelpPage::Agenda, "Label5", "Data escolhida (Sábado, 15 Fev 97)", QAccessible::StaticText},
    {HelpPage::Agenda, "Label41", "Seletor do mês", QAccessible::StaticText},
    {HelpPage::Agenda, "Label42", "Seletor do dia", QAccessible::StaticText},
    {HelpPage::Agenda, "Label43", "Seletor da hora", QAccessible::StaticText},
    {HelpPage::Agenda, "Label44", "Seletor do minuto", QAccessible::StaticText},
    {HelpPage::Agenda, "Label45", "Seletor do canal", QAccessible::StaticText},
    {HelpPage::Agenda, "Label22", "Quadro do programa", QAccessible::StaticText},
    {HelpPage::Agenda, "Label25", "Botão Especial", QAccessible::StaticText},
    {HelpPage::Agenda, "Label26", "Botão Normal", QAccessible::StaticText},
    {HelpPage::Agenda, "Label21", "Botão Escolha do canal pelo nome", QAccessible::StaticText},
    {HelpPage::Agenda, "Label48", "Botão Editar canais", QAccessible::StaticText},
    {HelpPage::Agenda, "Label27", "Sua lista", QAccessible::List},
    {HelpPage::Agenda, "Label29", "Botão Excluir", QAccessible::StaticText},
    {HelpPage::Agenda, "Label30", "Botão Impressão", QAccessible::StaticText},
    {HelpPage::Agenda, "Label31", "Botão Voltar", QAccessible::StaticText},
    {HelpPage::Agenda, "Label32", "Botão Sair", QAccessible::StaticText},

    {HelpPage::Editor, "List1", "Lista de canais", QAccessible::List},
    {HelpPage::Editor, "Label3", "Botão Novo", QAccessible::StaticText},
    {HelpPage::Editor, "Label5", "Quadro do número do novo canal", QAccessible::StaticText},
    {HelpPage::Editor, "Label7", "Quadro do nome do novo canal", QAccessible::StaticText},
    {HelpPage::Editor, "Label11", "Botão OK do novo canal", QAccessible::StaticText},
    {HelpPage::Editor, "Label4", "Botão Modificar", QAccessible::StaticText},
    {HelpPage::Editor, "Label6", "Quadro do número do canal modificado", QAccessible::StaticText},
    {HelpPage::Editor, "Label10", "Quadro do nome do canal modificado", QAccessible::StaticText},
    {HelpPage::Editor, "Label12", "Botão OK do canal modificado", QAccessible::StaticText},
    {HelpPage::Editor, "Label8", "Botão Um", QAccessible::StaticText},
    {HelpPage::Editor, "Label9", "Botão Todos", QAccessible::StaticText},
    {HelpPage::Editor, "Label13", "Botão Voltar", QAccessible::StaticText},
};

// Tab reaches every hotspot; the focused object a screen reader is handed
// says what the element stands for and then, in its name, which a screen
// reader speaks whatever the role, the explanations that its taking the focus
// has put on the screen. Those explanations stay on the tree as static text.
TEST_P(HelpScreenReaderTest, EachTabStopSaysWhatItStandsForAndSpeaksItsExplanation) {
    const HelpPage page = GetParam();
    HelpWindow window(page);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(reader, nullptr);

    QStringList expected;
    for (const TabStop& stop : kTabStops) {
        if (stop.page == page) {
            expected.append(QString::fromUtf8(stop.element));
        }
    }
    QStringList reached;
    for (QWidget* focused = window.focusWidget(); focused != nullptr;) {
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = window.focusWidget();
        if (focused == nullptr || focused->objectName() == QLatin1String("Command1")) {
            break;
        }
        const QString element = focused->objectName();
        SCOPED_TRACE(element.toStdString());
        ASSERT_FALSE(reached.contains(element));
        reached.append(element);
        const auto stop =
            std::find_if(std::begin(kTabStops), std::end(kTabStops), [&](const TabStop& s) {
                return s.page == page && QString::fromUtf8(s.element) == element;
            });
        ASSERT_NE(stop, std::end(kTabStops));

        QAccessibleInterface* hotspot = reader->focusChild();
        ASSERT_NE(hotspot, nullptr);
        EXPECT_EQ(hotspot->object(), focused);
        EXPECT_TRUE(hotspot->state().focused);
        EXPECT_TRUE(hotspot->state().focusable);
        EXPECT_EQ(hotspot->role(), stop->role) << RoleName(hotspot->role()).toStdString();

        // The explanations that the pointer on this element shows, as the
        // screen reader finds them on the tree: visible static text now.
        QStringList explanations;
        for (const help::ElementSet& set : help::PageOf(page).hotspots) {
            if (set.handler != element) {
                continue;
            }
            for (const QString& name : set.elements) {
                QAccessibleInterface* shown =
                    QAccessible::queryAccessibleInterface(window.findChild<QWidget*>(name));
                ASSERT_NE(shown, nullptr) << name.toStdString();
                if (shown->role() == QAccessible::StaticText) {
                    EXPECT_FALSE(shown->state().invisible) << name.toStdString();
                    EXPECT_FALSE(shown->text(QAccessible::Name).isEmpty()) << name.toStdString();
                    explanations.append(shown->text(QAccessible::Name));
                }
            }
        }
        ASSERT_FALSE(explanations.isEmpty());
        EXPECT_EQ(hotspot->text(QAccessible::Name), QString::fromUtf8(stop->standsFor) +
                                                        QStringLiteral(". ") +
                                                        explanations.join(QLatin1Char(' ')));
    }
    EXPECT_EQ(Sorted(reached), Sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(Drawings, HelpScreenReaderTest,
                         ::testing::Values(HelpPage::Start, HelpPage::Agenda, HelpPage::Editor),
                         [](const ::testing::TestParamInfo<HelpPage>& info) {
                             return help::PageOf(info.param).window.toStdString();
                         });

// The pictures of lists are read as lists of their entries, whether drawn as a
// list box or as a label. The channel chooser's entries are hidden with it
// until "Escolha do canal pelo nome" shows it.
TEST(HelpListDrawingTest, ListsAreReadEntryByEntry) {
    struct Case {
        HelpPage page;
        const char* element;
        QStringList entries;
        const char* shownBy;  // none: shown from the start
    };
    const Case cases[] = {
        {HelpPage::Start, "List1", Names({"Ana", "Roberto"}), nullptr},
        {HelpPage::Agenda, "Label27", Names({"Fev 15 Sab - 18:15 - 32 - fkfkjhj a djkjkjkjj kjjj"}),
         nullptr},
        {HelpPage::Agenda, "Label47",
         Names({"32 - DCY - Discovery", "33 - GNT", "34 - Deutsch Welle", "35 - Canal da Mulher",
                "36 - Rede Vida", "37 - Warner"}),
         "Label21"},
        {HelpPage::Editor, "List1",
         Names({"003 - Record", "006 - Manchete", "008 - Alterosa", "010 - Bandeirantes",
                "011 - TV Minas", "013 - Rede Globo"}),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        HelpWindow window(c.page);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* widget = window.findChild<QWidget*>(c.element);
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List) << RoleName(list->role()).toStdString();
        ASSERT_EQ(list->childCount(), c.entries.size());
        if (c.shownBy != nullptr) {
            for (int row = 0; row < list->childCount(); ++row) {
                EXPECT_TRUE(list->child(row)->state().invisible) << row;
            }
            window.findChild<QWidget*>(c.shownBy)->setFocus();
        }
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* entry = list->child(row);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->role(), QAccessible::ListItem);
            EXPECT_EQ(entry->text(QAccessible::Name), c.entries[row]);
            EXPECT_EQ(entry->parent(), list);
            EXPECT_EQ(list->indexOfChild(entry), row);
            EXPECT_FALSE(entry->state().invisible) << row;
            // Each entry lies on its own line of the list, inside it.
            EXPECT_TRUE(list->rect().contains(entry->rect())) << row;
            if (row > 0) {
                EXPECT_GT(entry->rect().top(), list->child(row - 1)->rect().top());
            }
            EXPECT_EQ(list->childAt(entry->rect().center().x(), entry->rect().center().y()), entry);
        }
    }
}

// --- The windows ------------------------------------------------------------

struct WindowCase {
    HelpPage page;
    const char* name;
    QRect client;  // in pixels
    bool sizable;
};

TEST(HelpWindowTest, EachWindowHasItsPlaceSizeAndBorder) {
    const WindowCase cases[] = {
        {HelpPage::Start, "Help", QRect(100, 56, 446, 393), false},
        {HelpPage::Agenda, "Help1", QRect(67, 66, 519, 368), false},
        {HelpPage::Editor, "Help3", QRect(59, 73, 537, 348), true},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        HelpWindow window(c.page);
        EXPECT_EQ(window.objectName(), c.name);
        EXPECT_EQ(window.windowTitle(), "Ajuda");
        EXPECT_EQ(window.parentWidget(), nullptr);
        EXPECT_FALSE(window.windowIcon().isNull());
        EXPECT_TRUE(window.testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_EQ(window.geometry(), c.client);
        EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
        EXPECT_EQ(window.findChild<QPushButton*>("Command1")->text(), "Retornar à tela principal");

        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Only the sizable window has a button in the task bar.
        EXPECT_EQ(window.windowType(), c.sizable ? Qt::Window : Qt::Tool);

        // Resizing: the fixed windows keep their size; the drawing keeps its
        // size and place in any case.
        auto* picture = window.findChild<QWidget*>("Picture1");
        const QRect drawing = picture->geometry();
        window.resize(c.client.size() + QSize(60, 40));
        EXPECT_EQ(window.size(), c.sizable ? c.client.size() + QSize(60, 40) : c.client.size());
        EXPECT_EQ(picture->geometry(), drawing);
    }
    // The agenda's drawing starts above the client area.
    HelpWindow agenda(HelpPage::Agenda);
    EXPECT_EQ(agenda.findChild<QWidget*>("Picture1")->pos(), QPoint(0, -8));
}

TEST(HelpWindowTest, ANewWindowShowsTheDrawingStackedAsDrawnWithoutExplanations) {
    for (const HelpPage page : {HelpPage::Start, HelpPage::Agenda, HelpPage::Editor}) {
        HelpWindow window(page);
        SCOPED_TRACE(window.objectName().toStdString());
        window.show();
        const QStringList hidden = HiddenAtFirst(page);
        for (const help::Element& element : help::PageOf(page).elements) {
            auto* widget = window.findChild<QWidget*>(element.name);
            ASSERT_NE(widget, nullptr) << element.name.toStdString();
            EXPECT_EQ(widget->isVisible(), !hidden.contains(element.name))
                << element.name.toStdString();
        }
        // Qt stacks a container's children in the order of its list, the
        // last on top.
        for (const help::Stacking& stacking : help::PageOf(page).stacking) {
            QStringList topFirst;
            for (QObject* child : window.findChild<QWidget*>(stacking.container)->children()) {
                if (child->isWidgetType()) {
                    topFirst.prepend(child->objectName());
                }
            }
            EXPECT_EQ(topFirst, stacking.topFirst) << stacking.container.toStdString();
        }
    }
}

// --- Through the program's menus -----------------------------------------------

class HelpFlowTest : public ScreenTest {
  protected:
    QAction* MenuItem(QWidget* screen, const char* name) {
        auto* action = screen->findChild<QAction*>(QString::fromUtf8(name));
        if (action == nullptr) {
            ADD_FAILURE() << "no menu item " << name;
            throw std::runtime_error("missing menu item");
        }
        return action;
    }
    HelpWindow* Help(HelpPage page) const { return flow().HelpScreen(page); }
    // The help windows of a kind that are there, hidden or shown.
    int WindowsNamed(const char* name) {
        SettleDeletions();
        const QWidgetList windows = QApplication::topLevelWidgets();
        return int(std::count_if(windows.begin(), windows.end(), [name](QWidget* window) {
            return window->objectName() == QLatin1String(name);
        }));
    }
    bool Shows(HelpPage page, const char* element) const {
        return Help(page)->findChild<QWidget*>(QString::fromUtf8(element))->isVisibleTo(Help(page));
    }
};

TEST_F(HelpFlowTest, ReturningHidesTheWindowAsItIsAndTheMenuShowsItAgain) {
    OpenStartScreen();
    QAction* help = MenuItem(inicio(), "Help1");
    help->trigger();
    HelpWindow* window = Help(HelpPage::Start);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "Help");
    EXPECT_TRUE(window->isVisible());
    // The start screen stays usable.
    EXPECT_TRUE(inicio()->isVisible());
    EXPECT_TRUE(Button(inicio(), "Command3")->isEnabled());

    MovePointer(*window, Middle("Label6"));
    ASSERT_TRUE(Shows(HelpPage::Start, "Label11"));

    Click(Button(window, "Command1"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Help(HelpPage::Start), window);
    EXPECT_TRUE(inicio()->isVisible());

    help->trigger();
    EXPECT_EQ(Help(HelpPage::Start), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Shows(HelpPage::Start, "Label11"));
    EXPECT_TRUE(Shows(HelpPage::Start, "Line4"));
    EXPECT_FALSE(Shows(HelpPage::Start, "Label8"));

    // Asking again while it is open makes no second window.
    help->trigger();
    EXPECT_EQ(Help(HelpPage::Start), window);
    EXPECT_EQ(WindowsNamed("Help"), 1);
}

TEST_F(HelpFlowTest, F1OnEachScreenOpensItsHelpAndEscapeReturnsFromIt) {
    OpenAgendaFor("Ana");
    Click(Button(agenda(), "Editlista"));
    ASSERT_NE(flow().EditorScreen(), nullptr);
    const auto pressF1 = [](QWidget* screen) {
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
        QTest::keyClick(screen, Qt::Key_F1);
    };
    // The editor is on show; then the agenda, then the start screen.
    pressF1(flow().EditorScreen());
    Click(Button(flow().EditorScreen(), "Command6"));
    pressF1(agenda());
    Click(Button(agenda(), "voltar"));
    pressF1(inicio());
    for (const HelpPage page : {HelpPage::Editor, HelpPage::Agenda, HelpPage::Start}) {
        HelpWindow* window = Help(page);
        ASSERT_NE(window, nullptr) << int(page);
        EXPECT_TRUE(window->isVisible());
        MovePointer(*window, AllHotspots(page).front());
        const QStringList shown = VisibleOf(*window, HiddenAtFirst(page));
        ASSERT_FALSE(shown.isEmpty());

        // Escape hides the window as it is, as "Retornar à tela principal" does.
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(Help(page), window);
        EXPECT_EQ(VisibleOf(*window, HiddenAtFirst(page)), shown);
    }
    EXPECT_EQ(WindowsNamed("Help"), 1);
}

TEST_F(HelpFlowTest, TheCloseBoxDiscardsTheWindowAndTheNextOneIsNew) {
    OpenStartScreen();
    QAction* help = MenuItem(inicio(), "Help1");
    help->trigger();
    QPointer<HelpWindow> first = Help(HelpPage::Start);
    MovePointer(*first, Middle("Label6"));
    MovePointer(*first, Middle("Label4"));
    ASSERT_TRUE(Shows(HelpPage::Start, "Label11"));

    CloseWindow(first);
    EXPECT_EQ(Help(HelpPage::Start), nullptr);
    SettleDeletions();
    EXPECT_TRUE(first.isNull());
    // Closing a help window ends nothing.
    EXPECT_FALSE(flow().Ended());
    EXPECT_TRUE(inicio()->isVisible());

    help->trigger();
    ASSERT_NE(Help(HelpPage::Start), nullptr);
    EXPECT_TRUE(Help(HelpPage::Start)->isVisible());
    EXPECT_EQ(VisibleOf(*Help(HelpPage::Start), HiddenAtFirst(HelpPage::Start)), QStringList());
    EXPECT_EQ(WindowsNamed("Help"), 1);
}

TEST_F(HelpFlowTest, ClosedBeforeItsDeletionTheWindowIsNotShownAgain) {
    OpenStartScreen();
    QAction* help = MenuItem(inicio(), "Help1");
    help->trigger();
    QPointer<HelpWindow> first = Help(HelpPage::Start);
    MovePointer(*first, Middle("Label7"));
    CloseWindow(first);
    // The menu is chosen again before the closed window is deleted.
    help->trigger();
    ASSERT_NE(Help(HelpPage::Start), nullptr);
    EXPECT_NE(Help(HelpPage::Start), first.data());
    EXPECT_FALSE(Shows(HelpPage::Start, "Label12"));
    SettleDeletions();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(Help(HelpPage::Start)->isVisible());
}

TEST_F(HelpFlowTest, TheStartHelpStaysOpenBesideTheAgenda) {
    OpenStartScreen();
    MenuItem(inicio(), "Help1")->trigger();
    AddName("Ana");
    Proceed();
    SettleDeletions();
    ASSERT_NE(Help(HelpPage::Start), nullptr);
    EXPECT_TRUE(Help(HelpPage::Start)->isVisible());
    EXPECT_FALSE(inicio()->isVisible());

    // The agenda's own help is another window.
    MenuItem(agenda(), "Help2")->trigger();
    ASSERT_NE(Help(HelpPage::Agenda), nullptr);
    EXPECT_EQ(Help(HelpPage::Agenda)->objectName(), "Help1");
    EXPECT_TRUE(Help(HelpPage::Agenda)->isVisible());
    EXPECT_TRUE(Help(HelpPage::Start)->isVisible());
    EXPECT_TRUE(agenda()->isVisible());

    // Its "Retornar à tela principal" hides only it.
    Click(Button(Help(HelpPage::Start), "Command1"));
    EXPECT_FALSE(Help(HelpPage::Start)->isVisible());
    EXPECT_TRUE(Help(HelpPage::Agenda)->isVisible());
    EXPECT_TRUE(agenda()->isVisible());
}

TEST_F(HelpFlowTest, TheAgendaHelpStaysOpenAfterVoltar) {
    OpenAgendaFor("Ana");
    MenuItem(agenda(), "Help2")->trigger();
    HelpWindow* window = Help(HelpPage::Agenda);
    ASSERT_NE(window, nullptr);
    MovePointer(*window, Middle("Label31"));
    ASSERT_TRUE(Shows(HelpPage::Agenda, "Label39"));

    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    EXPECT_EQ(agenda(), nullptr);
    EXPECT_TRUE(inicio()->isVisible());
    ASSERT_EQ(Help(HelpPage::Agenda), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Shows(HelpPage::Agenda, "Label39"));
    // It still answers the pointer with no agenda behind it.
    MovePointer(*window, On("Picture1", 300, 500));
    EXPECT_FALSE(Shows(HelpPage::Agenda, "Label39"));
}

TEST_F(HelpFlowTest, TheEditorHelpIsTheThirdWindowAndOutlivesTheEditorsShow) {
    OpenAgendaFor("Ana");
    Click(Button(agenda(), "Editlista"));
    ASSERT_NE(flow().EditorScreen(), nullptr);
    QAction* help = MenuItem(flow().EditorScreen(), "Help4");
    help->trigger();
    HelpWindow* window = Help(HelpPage::Editor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "Help3");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(flow().EditorScreen()->isVisible());
    EXPECT_EQ(Help(HelpPage::Start), nullptr);
    EXPECT_EQ(Help(HelpPage::Agenda), nullptr);
    help->trigger();
    EXPECT_EQ(Help(HelpPage::Editor), window);
    EXPECT_EQ(WindowsNamed("Help3"), 1);

    Click(Button(flow().EditorScreen(), "Command6"));  // "Voltar"
    EXPECT_TRUE(agenda()->isVisible());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HelpFlowTest, TheEndTakesTheHelpWindowsAlong) {
    OpenStartScreen();
    MenuItem(inicio(), "Help1")->trigger();
    QPointer<HelpWindow> start = Help(HelpPage::Start);
    flow().ShowEditorHelp();
    QPointer<HelpWindow> editor = Help(HelpPage::Editor);
    // One of them was closed and is waiting to be deleted.
    CloseWindow(editor);

    Click(Button(inicio(), "Command1"));  // "Sair"
    EXPECT_TRUE(flow().Ended());
    ASSERT_FALSE(start.isNull());
    EXPECT_FALSE(start->isVisible());

    StopProgram();
    EXPECT_TRUE(start.isNull());
    EXPECT_TRUE(editor.isNull());
}

}  // namespace
}  // namespace rolmena::testing
