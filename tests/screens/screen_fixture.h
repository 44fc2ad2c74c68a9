#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/fixed_clock.h"
#include "platform/testing/recording_printer.h"
#include "platform/testing/scripted_dialogs.h"
#include "screens/agenda.h"
#include "screens/control_names.h"
#include "screens/editcanais.h"
#include "screens/inicio.h"
#include "screens/registro.h"
#include "screens/screen_flow.h"
#include "support/temp_dir.h"

// Readable Qt strings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) {
        *out << "\n  \"" << text.toStdString() << '"';
    }
    *out << '}';
}

namespace rolmena {

// Readable boxes in test failures.
inline void PrintTo(const Message& message, std::ostream* out) {
    *out << "{\"" << message.text << "\", buttons " << static_cast<int>(message.buttons)
         << ", icon " << static_cast<int>(message.icon) << ", \"" << message.title << "\"}";
}

}  // namespace rolmena

namespace rolmena::testing {

using namespace std::chrono_literals;

// The program with a scripted user, a clock that stands still, recording
// printers and a data directory of its own. Controls are found by their names,
// and driven with real mouse clicks and key presses.
class ScreenTest : public ::testing::Test {
  protected:
    ScreenTest();
    ~ScreenTest() override;

    std::filesystem::path DataDirectory() const { return temp_.Path() / "data"; }
    std::filesystem::path DataFile(std::string_view name) const { return DataDirectory() / name; }
    // Writes a data file before the program starts, as counted-list items
    // (UTF-8 here, Windows-1252 on disk).
    void WriteDataFile(std::string_view name, const std::vector<std::string>& utf8Items);
    // A data file's items as UTF-8; the file must exist.
    std::vector<std::string> ReadDataFile(std::string_view name) const;

    // A new run of the program: the description screen alone.
    void StartProgram();
    // The program ends as the operating system would end it, with no handler.
    void StopProgram();
    // A new run, through the description screen's OK to the start screen.
    Inicio& OpenStartScreen();
    // "Novo" answered with `answer`.
    void AddName(const std::string& answer);
    // Clicks the name in the start screen's list.
    void SelectName(const QString& name);
    // "Prosseguir"; the agenda screen, which must have opened.
    Agenda& Proceed();
    // Start screen, "Novo" with `name`, "Prosseguir".
    Agenda& OpenAgendaFor(const std::string& name);

    // Adds an entry through the screen: selectors, programme, button.
    struct Entry {
        int month;
        int day;
        int hour;
        int minute;
        QString programme;
        bool special = false;
    };
    void SetSelectors(int month, int day, int hour, int minute);
    void AddEntry(const Entry& entry);

    // Types the text key by key, accents and all, into the widget.
    void Type(QWidget* widget, const QString& text);
    void Click(QWidget* widget);
    void ClickItem(QAbstractItemView* list, int row);
    void CloseWindow(QWidget* window);
    // Runs the deferred deletions of discarded screens.
    void SettleDeletions();
    // The controls that Tab reaches from `first` on, `first` included, passing
    // over what cannot take the focus: `count` names in all.
    QStringList TabOrder(QWidget* screen, const char* first, int count) const;

    template <typename T = QWidget>
    T* Control(QWidget* screen, const char* name) const {
        T* control = screen->findChild<T*>(QString::fromUtf8(name));
        if (control == nullptr) {
            ADD_FAILURE() << "no control " << name << " on " << screen->objectName().toStdString();
            throw std::runtime_error("missing control");
        }
        return control;
    }
    QAbstractButton* Button(QWidget* screen, const char* name) const {
        return Control<QAbstractButton>(screen, name);
    }
    QString Caption(QWidget* screen, const char* name) const {
        return Control<QLabel>(screen, name)->text();
    }
    QScrollBar* Bar(const char* name) const { return Control<QScrollBar>(agenda(), name); }
    QStringList Items(QWidget* screen, const char* name) const;
    // The rows of a list whose text matches (exactly, or as `flags` say).
    std::vector<int> RowsOf(QAbstractItemView* list, const QString& text,
                            Qt::MatchFlags flags = Qt::MatchExactly) const;
    // The texts of the rows a list shows selected.
    QStringList SelectedTexts(QAbstractItemView* list) const;
    QStringList ListingLines() const { return Items(agenda(), "listagem"); }

    Registro* registro() const { return flow_->RegistroScreen(); }
    Inicio* inicio() const { return flow_->InicioScreen(); }
    Agenda* agenda() const { return flow_->AgendaScreen(); }
    ScreenFlow& flow() const { return *flow_; }

    // Texts of the message boxes shown so far, in order.
    std::vector<std::string> ShownTexts() const;

    TempDir temp_;
    ScriptedDialogs dialogs_;
    FixedClock clock_{At(2026y / 12 / 13, 14, 7)};  // a Sunday
    RecordingPrintDevices printers_;
    std::unique_ptr<ScreenFlow> flow_;
};

}  // namespace rolmena::testing
