// Draws every window and box of the program into PNG files, on the window
// system and under the desktop theme it is started with, as the program would
// show them there. The dark desktop test runs it once without a desktop theme
// and once under a dark one, and compares the pictures.
//
//   screen_pictures OUTPUT_FOLDER DATA_FOLDER EMPTY_FOLDER
//
// Writes OUTPUT_FOLDER/<picture>.png and OUTPUT_FOLDER/desktop.txt, which holds
// the window colour the desktop hands Qt's style, so that the test knows the
// desktop really was dark. DATA_FOLDER, which the description names, is where
// the program keeps its files; EMPTY_FOLDER is what the file box shows.

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/counted_list_file.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/recording_printer.h"
#include "screens/agenda.h"
#include "screens/editcanais.h"
#include "screens/help_window.h"
#include "screens/inicio.h"
#include "screens/look.h"
#include "screens/qt_translations.h"
#include "screens/registro.h"
#include "screens/screen_flow.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;

class Pictures {
  public:
    explicit Pictures(QString folder) : folder_(std::move(folder)) {}

    void Take(const QString& name, QWidget* widget) {
        if (widget == nullptr) {
            throw std::runtime_error("nothing to draw for " + name.toStdString());
        }
        // A window or box is drawn active, as the user works in it, so that
        // what shows the focus is the same in every run; tool windows,
        // popups and tooltips are drawn as they come.
        if (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog) {
            // On a loaded X server a box can be caught between show() and
            // its first layout, at a widget's default size: it is drawn
            // once laid out and mapped.
            if (widget->layout() != nullptr) {
                widget->layout()->activate();
            }
            if (!QTest::qWaitForWindowExposed(widget)) {
                throw std::runtime_error(name.toStdString() + " did not show");
            }
            widget->activateWindow();
            if (!QTest::qWaitForWindowActive(widget)) {
                throw std::runtime_error(name.toStdString() + " did not become active");
            }
        }
        Settle();
        if (!widget->grab().save(folder_ + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            throw std::runtime_error("no picture of " + name.toStdString());
        }
    }

    static void Settle() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

  private:
    QString folder_;
};

template <typename T>
T* Find(QWidget* screen, const char* name) {
    T* found = screen != nullptr ? screen->findChild<T*>(QString::fromUtf8(name)) : nullptr;
    if (found == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return found;
}

void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Runs `act` on the next modal box once it shows, from inside its own loop.
// The box before it is watched through a QPointer: once closed it may be
// gone, and the next box may stand at its very address (both live on the
// stack of the same caller).
void WhenBoxShows(const std::function<void(QWidget*)>& act, QPointer<QWidget> previous = nullptr) {
    QTimer::singleShot(0, [act, previous] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || box == previous || !box->isVisible()) {
            WhenBoxShows(act, previous);
            return;
        }
        act(box);
    });
}

// A popup as the user opens it, drawn and closed again.
void TakePopup(Pictures& pictures, const QString& name, QMenu* menu, QWidget* near) {
    menu->popup(near->mapToGlobal(QPoint(4, 4)));
    pictures.Take(name, menu);
    menu->hide();
}

void DrawEverything(Pictures& pictures, const std::filesystem::path& data,
                    const std::filesystem::path& emptyFolder) {
    WriteCountedList(data / "Rolmena.lst", {"Ana", "Bia"});
    QtDialogs dialogs;
    FixedClock clock(At(2026y / 12 / 13, 14, 7));
    RecordingPrintDevices printers;
    ScreenFlow flow(Services{dialogs, clock, printers, data});

    flow.Start();
    Registro* registro = flow.RegistroScreen();
    pictures.Take(QStringLiteral("registro"), registro);
    auto* fileList = Find<QWidget>(registro, "Label3");
    QToolTip::showText(fileList->mapToGlobal(fileList->rect().center()), fileList->toolTip(),
                       fileList);
    QWidget* tip = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            tip = window;
        }
    }
    pictures.Take(QStringLiteral("tooltip"), tip);
    QToolTip::hideText();

    Click(Find<QWidget>(registro, "Command1"));
    Inicio* inicio = flow.InicioScreen();
    auto* names = Find<QListWidget>(inicio, "Nomes");
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {},
                      names->visualItemRect(names->item(0)).center());
    pictures.Take(QStringLiteral("inicio"), inicio);
    for (QAction* action : inicio->menuBar()->actions()) {
        if (action->menu() != nullptr) {
            TakePopup(pictures, QStringLiteral("menu"), action->menu(), inicio);
        }
    }

    // The name box, answered with a name the program refuses, and the
    // refusal after it.
    WhenBoxShows([&pictures](QWidget* input) {
        pictures.Take(QStringLiteral("input_box"), input);
        WhenBoxShows(
            [&pictures](QWidget* refusal) {
                pictures.Take(QStringLiteral("refusal_box"), refusal);
                QTest::keyClick(refusal, Qt::Key_Escape);
            },
            input);
        // The box's own field: on a loaded X server the application's focus
        // may not have come back from the picture yet.
        QWidget* field = input->focusWidget() != nullptr ? input->focusWidget() : input;
        QTest::keyClicks(field, QStringLiteral("a b"));
        QTest::keyClick(field, Qt::Key_Return);
    });
    Click(Find<QWidget>(inicio, "Command3"));
    WhenBoxShows([&pictures](QWidget* question) {
        pictures.Take(QStringLiteral("question_box"), question);
        QTest::keyClick(question, Qt::Key_Escape);
    });
    dialogs.MessageBox({"Deseja continuar?", Buttons::OkCancel, Icon::Question});

    Click(Find<QWidget>(inicio, "Command2"));
    Agenda* agenda = flow.AgendaScreen();
    Find<QScrollBar>(agenda, "horas")->setValue(20);
    auto* programme = Find<QLineEdit>(agenda, "Text1");
    QTest::keyClicks(programme, QStringLiteral("Jornal"));
    Click(Find<QWidget>(agenda, "Transferir"));
    QTest::keyClicks(programme, QStringLiteral("Filme"));
    pictures.Take(QStringLiteral("agenda"), agenda);
    const std::unique_ptr<QMenu> editing(programme->createStandardContextMenu());
    TakePopup(pictures, QStringLiteral("context_menu"), editing.get(), programme);

    WhenBoxShows([&pictures](QWidget* files) {
        pictures.Take(QStringLiteral("file_box"), files);
        QTest::keyClick(files, Qt::Key_Escape);
    });
    dialogs.SaveFileName("Salvar a listagem como PDF", emptyFolder / "Ana.pdf",
                         "Arquivos PDF (*.pdf)");

    Click(Find<QWidget>(agenda, "Editlista"));
    pictures.Take(QStringLiteral("editcanais"), flow.EditorScreen());

    flow.ShowStartHelp();
    flow.ShowAgendaHelp();
    flow.ShowEditorHelp();
    pictures.Take(QStringLiteral("help_inicio"), flow.HelpScreen(HelpPage::Start));
    pictures.Take(QStringLiteral("help_agenda"), flow.HelpScreen(HelpPage::Agenda));
    pictures.Take(QStringLiteral("help_editcanais"), flow.HelpScreen(HelpPage::Editor));
    flow.End();
}

}  // namespace
}  // namespace rolmena

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: screen_pictures OUTPUT_FOLDER DATA_FOLDER EMPTY_FOLDER\n");
        return 2;
    }
    rolmena::look::UseDesignedLook();
    const rolmena::QtTranslations qtTranslations;
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    const QString folder = QString::fromLocal8Bit(argv[1]);
    {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        std::ofstream desktop((folder + QStringLiteral("/desktop.txt")).toStdString());
        desktop << fusion->standardPalette().color(QPalette::Window).name().toStdString() << '\n';
    }
    try {
        rolmena::Pictures pictures(folder);
        rolmena::DrawEverything(pictures, argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screen_pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
