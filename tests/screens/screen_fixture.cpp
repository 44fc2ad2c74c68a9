/*
 * Drives the program for screen tests. Data files are written and read as counted lists, converted
 * between UTF-8 and Windows-1252, under a data directory of the fixture's temporary path. Each
 * start builds a fresh ScreenFlow from the scripted dialogs, fixed clock and recording printers.
 * The helpers then walk the screens in order (description OK, start screen, name, agenda) by mouse
 * clicks and key events sent to controls found by name. Stopping drops the flow and runs pending
 * deferred deletions, so the next start begins with no screens left over.
 */
#include "screens/screen_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "core/counted_list_file.h"
#include "core/win1252.h"

namespace rolmena::testing {

ScreenTest::ScreenTest() = default;

ScreenTest::~ScreenTest() {
    // Ends the run in the destructor body, so its screens and their deferred deletions are gone
    // before any member, the temporary directory among them, is destroyed.
    StopProgram();
}

void ScreenTest::WriteDataFile(std::string_view name, const std::vector<std::string>& utf8Items) {
    std::filesystem::create_directories(DataDirectory());
    std::vector<std::string> items;
    for (const std::string& item : utf8Items) {
        // Items arrive as UTF-8 literals but are stored in Windows-1252, so accented names reach
        // the program as it reads its own files.
        items.push_back(win1252::FromUtf8Literal(item));
    }
    WriteCountedList(DataFile(name), items);
}

std::vector<std::string> ScreenTest::ReadDataFile(std::string_view name) const {
    std::vector<std::string> items;
    for (const std::string& item : ReadCountedList(DataFile(name))) {
        items.push_back(win1252::ToUtf8(item));
    }
    return items;
}

void ScreenTest::StartProgram() {
    // Stopping first means a second start within one test never leaves two flows alive at once.
    StopProgram();
    flow_ = std::make_unique<ScreenFlow>(Services{dialogs_, clock_, printers_, DataDirectory()});
    flow_->Start();
}

void ScreenTest::StopProgram() {
    flow_.reset();
    // Discarded screens may still wait on deleteLater; sending DeferredDelete runs them now, with
    // no event loop turning.
    SettleDeletions();
}

Inicio& ScreenTest::OpenStartScreen() {
    StartProgram();
    Click(Button(registro(), Description::kOk));
    EXPECT_NE(inicio(), nullptr);
    return *inicio();
}

void ScreenTest::AddName(const std::string& answer) {
    dialogs_.QueueInput(answer);
    Click(Button(inicio(), StartScreen::kNovo));
}

void ScreenTest::SelectName(const QString& name) {
    auto* names = Control<QListWidget>(inicio(), "Nomes");
    const QList<QListWidgetItem*> found = names->findItems(name, Qt::MatchExactly);
    // Exactly one match is required, so a duplicated or missing name fails here instead of
    // selecting some other row.
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    ClickItem(names, names->row(found.front()));
}

Agenda& ScreenTest::Proceed() {
    Click(Button(inicio(), StartScreen::kProsseguir));
    if (agenda() == nullptr) {
        ADD_FAILURE() << "the agenda screen did not open";
        // A reference must be returned; the throw ends the test after the failure has been
        // recorded.
        throw std::runtime_error("no agenda");
    }
    return *agenda();
}

Agenda& ScreenTest::OpenAgendaFor(const std::string& name) {
    OpenStartScreen();
    AddName(name);
    return Proceed();
}

void ScreenTest::SetSelectors(int month, int day, int hour, int minute) {
    Bar("meses")->setValue(month);
    Bar("dias")->setValue(day);
    Bar("horas")->setValue(hour);
    // The minutes bar is set one above the minute wanted: minute 0 becomes value 1.
    Bar("minutos")->setValue(minute + 1);
}

void ScreenTest::AddEntry(const Entry& entry) {
    SetSelectors(entry.month, entry.day, entry.hour, entry.minute);
    auto* text = Control<QLineEdit>(agenda(), AgendaScreen::kProgramme);
    text->setFocus();
    Type(text, entry.programme);
    Click(Button(agenda(), entry.special ? "Especial" : AgendaScreen::kNormal));
}

void ScreenTest::Type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        // Keys with no key code of their own still carry their text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        // sendEvent delivers at once, so the text is in the widget when Type returns.
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void ScreenTest::Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

void ScreenTest::ClickItem(QAbstractItemView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    ASSERT_TRUE(index.isValid()) << "no row " << row;
    // Scrolling first keeps the row's rectangle inside the viewport, so the click at its centre
    // lands on that row.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void ScreenTest::CloseWindow(QWidget* window) {
    // The close box asks the window to close with a close event, as this does.
    window->close();
}

QStringList ScreenTest::TabOrder(QWidget* screen, const char* first, int count) const {
    QWidget* current = Control<QWidget>(screen, first);
    QStringList names{current->objectName()};
    while (names.size() < count) {
        // The focus chain is circular: with fewer eligible controls than `count`, names repeat
        // from the start.
        current = current->nextInFocusChain();
        if ((current->focusPolicy() & Qt::TabFocus) && current->isVisible() &&
            current->isEnabled()) {
            names.append(current->objectName());
        }
    }
    return names;
}

void ScreenTest::SettleDeletions() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList ScreenTest::Items(QWidget* screen, const char* name) const {
    const QAbstractItemModel* model = Control<QAbstractItemView>(screen, name)->model();
    QStringList items;
    for (int row = 0; row < model->rowCount(); ++row) {
        items.append(model->index(row, 0).data().toString());
    }
    return items;
}

std::vector<int> ScreenTest::RowsOf(QAbstractItemView* list, const QString& text,
                                    Qt::MatchFlags flags) const {
    const QAbstractItemModel* model = list->model();
    std::vector<int> rows;
    // match needs a valid start index, which an empty model cannot give; a hit count of -1 returns
    // every matching row.
    if (model->rowCount() == 0) {
        return rows;
    }
    for (const QModelIndex& found :
         model->match(model->index(0, 0), Qt::DisplayRole, text, -1, flags)) {
        rows.push_back(found.row());
    }
    return rows;
}

QStringList ScreenTest::SelectedTexts(QAbstractItemView* list) const {
    QStringList texts;
    for (const QModelIndex& selected : list->selectionModel()->selectedRows()) {
        texts.append(selected.data().toString());
    }
    return texts;
}

std::vector<std::string> ScreenTest::ShownTexts() const {
    std::vector<std::string> texts;
    for (const Message& message : dialogs_.Shown()) {
        texts.push_back(message.text);
    }
    return texts;
}

}  // namespace rolmena::testing
