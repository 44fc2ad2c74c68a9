#include <QApplication>
#include <QSessionManager>
#include <QStyleFactory>
#include <cstdio>
#include <exception>

#include "core/data_files.h"
#include "platform/qt/data_directory.h"
#include "platform/qt/instance_lock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/system_clock.h"
#include "platform/qt/termination_requests.h"
#include "screens/program_icon.h"
#include "screens/screen_flow.h"

namespace {

constexpr const char* kAlreadyOpen =
    "O Rolmena já está aberto nesta conta.\rUse a janela que já está aberta.";

// A second copy tells the user where the first one is and ends without
// touching a file. The same words go to the terminal, for whoever started it
// from one.
int RefuseSecondCopy(rolmena::Dialogs& dialogs) {
    // With nobody at the screen to press OK, a request to terminate ends the
    // box as well.
    rolmena::TerminationRequests termination;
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

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rolmena"));
    QApplication::setWindowIcon(rolmena::ProgramIcon());
    // One look on every desktop, so the screens' colours hold everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The screens decide when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    rolmena::QtDialogs dialogs;
    const std::filesystem::path dataDirectory = rolmena::DefaultDataDirectory();
    try {
        rolmena::PrepareDataDirectory(dataDirectory);
    } catch (const std::exception&) {
        // No lock can be made there either; every save will say what is wrong.
    }
    // One copy per data directory, for the whole run.
    const rolmena::InstanceLock lock(dataDirectory);
    if (lock.GetState() == rolmena::InstanceLock::State::HeldByAnotherCopy) {
        return RefuseSecondCopy(dialogs);
    }

    rolmena::SystemClock clock;
    rolmena::QtPrintDevices printers;
    rolmena::ScreenFlow flow(rolmena::Services{dialogs, clock, printers, dataDirectory});

    QObject::connect(&flow, &rolmena::ScreenFlow::Finished, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    // Logging off or shutting down keeps what is open, as leaving by "Sair"
    // would.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &flow,
                     [&flow](QSessionManager&) { flow.SessionEnding(); });
    // Without a session manager, log-off and shutdown reach the program as
    // SIGTERM or SIGHUP; Ctrl-C and Ctrl-\ in a terminal as SIGINT and SIGQUIT.
    rolmena::TerminationRequests termination;
    QObject::connect(&termination, &rolmena::TerminationRequests::Requested, &flow,
                     &rolmena::ScreenFlow::SessionEnding);

    flow.Start();
    return QApplication::exec();
}
