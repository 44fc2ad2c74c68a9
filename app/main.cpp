#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/command_line.h"
#include "build_info.h"
#include "core/data_files.h"
#include "core/durable_file.h"
#include "platform/qt/close_requests.h"
#include "platform/qt/data_directory.h"
#include "platform/qt/dbus_notifier.h"
#include "platform/qt/instance_lock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/running_copy.h"
#include "platform/qt/start_up_failure.h"
#include "platform/qt/system_clock.h"
#include "platform/qt/termination_requests.h"
#include "platform/qt/timer_alarm_clock.h"
#include "screens/agenda.h"
#include "screens/editcanais.h"
#include "screens/inicio.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_translations.h"
#include "screens/registro.h"
#include "screens/screen_flow.h"

namespace {

constexpr const char* kAlreadyOpen =
    "O Rolmena já está aberto nesta conta.\rUse a janela que já está aberta.";
constexpr const char* kBroughtToFront =
    "O Rolmena já está aberto nesta conta: a janela dele foi trazida para a frente.";

// A second copy tells the user where the first one is and ends without
// touching a file. The same words go to the terminal, for whoever started it
// from one.
int RefuseSecondCopy(rolmena::Dialogs& dialogs, rolmena::TerminationRequests& termination) {
    // With nobody at the screen to press OK, a request to terminate ends the
    // box as well.
    QObject::connect(&termination, &rolmena::TerminationRequests::Requested, qApp,
                     [] { QCoreApplication::exit(1); });
    const QString text =
        QString::fromUtf8(kAlreadyOpen).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    dialogs.MessageBox(
        rolmena::Message{kAlreadyOpen, rolmena::Buttons::Ok, rolmena::Icon::Exclamation});
    return 1;
}

// The screen the user is on: the one screen of the flow that is visible.
QWidget* VisibleScreen(const rolmena::ScreenFlow& flow) {
    for (QWidget* screen :
         {static_cast<QWidget*>(flow.EditorScreen()), static_cast<QWidget*>(flow.AgendaScreen()),
          static_cast<QWidget*>(flow.InicioScreen()),
          static_cast<QWidget*>(flow.RegistroScreen())}) {
        if (screen != nullptr && screen->isVisible()) {
            return screen;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Rolmena"));
    QApplication::setApplicationVersion(QString::fromLatin1(rolmena::build_info::kVersion));
    // The command line is judged, and its options answered, before the window
    // system is reached: they need no display and open no window.
    if (const std::optional<int> answered = rolmena::AnswerOnTheTerminal(argc, argv)) {
        return *answered;
    }

    rolmena::ReportStartUpFailurePlainly();
    QApplication application(argc, argv);
    rolmena::StopReportingStartUpFailure();
    // The desktop matches the windows to the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(rolmena::build_info::kApplicationId));
    QApplication::setWindowIcon(rolmena::ProgramIcon());
    // Qt's own dialogs and menus speak Portuguese like the screens.
    const rolmena::QtTranslations qtTranslations;
    // One look on every desktop, so the screens' colours hold everywhere.
    rolmena::look::UseDesignedLook();
    // The screens decide when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    // Requests to terminate are listened to from here on, and acted upon once
    // the event loop runs: one that comes while the program is starting up
    // ends it as cleanly as one that comes later. Without a session manager,
    // log-off and shutdown reach the program as SIGTERM or SIGHUP; Ctrl-C and
    // Ctrl-\ in a terminal as SIGINT and SIGQUIT.
    rolmena::TerminationRequests termination;
    // A click on a close box is never lost to a box that was just closing.
    rolmena::CloseRequests closeRequests;

    rolmena::QtDialogs dialogs;
    const std::filesystem::path dataDirectory = rolmena::DefaultDataDirectory();
    try {
        rolmena::PrepareDataDirectory(dataDirectory);
    } catch (const std::exception&) {
        // No lock can be made there either; every save will say what is wrong.
    }
    // One copy per data directory, for the whole run. A second start brings
    // the running copy's windows to the front instead.
    const rolmena::InstanceLock lock(dataDirectory);
    if (lock.GetState() == rolmena::InstanceLock::State::HeldByAnotherCopy) {
        if (rolmena::AskRunningCopyToShowItself(dataDirectory)) {
            std::fprintf(stderr, "%s\n", kBroughtToFront);
            return 0;
        }
        return RefuseSecondCopy(dialogs, termination);
    }
    if (lock.GetState() == rolmena::InstanceLock::State::Held) {
        // A copy killed in the middle of a save left its temporary file; no
        // one else writes here while the lock is held.
        rolmena::RemoveLeftoverTemporaryFiles(dataDirectory);
    }

    rolmena::SystemClock clock;
    rolmena::QtPrintDevices printers;
    // The picture too, for a desktop whose icon theme does not have the program.
    rolmena::DBusNotifier notifier(QString::fromLatin1(rolmena::build_info::kApplicationId),
                                   rolmena::DrawProgramIcon(48));
    rolmena::TimerAlarmClock alarms;
    rolmena::ScreenFlow flow(
        rolmena::Services{dialogs, clock, printers, dataDirectory, &notifier, &alarms});

    QObject::connect(&flow, &rolmena::ScreenFlow::Finished, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    std::optional<rolmena::ShowRequests> showRequests;
    if (lock.GetState() == rolmena::InstanceLock::State::Held) {
        showRequests.emplace(dataDirectory,
                             [&flow] { return rolmena::BringToFront(VisibleScreen(flow)); });
    }
    // Logging off or shutting down keeps what is open, as leaving by "Sair"
    // would.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &flow,
                     [&flow](QSessionManager&) { flow.SessionEnding(); });
    QObject::connect(&termination, &rolmena::TerminationRequests::Requested, &flow,
                     &rolmena::ScreenFlow::SessionEnding);

    flow.Start();
    return QApplication::exec();
}
