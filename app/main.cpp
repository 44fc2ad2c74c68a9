#include <QApplication>
#include <QSessionManager>
#include <QStyleFactory>

#include "platform/qt/data_directory.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/system_clock.h"
#include "platform/qt/termination_requests.h"
#include "screens/program_icon.h"
#include "screens/screen_flow.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rolmena"));
    QApplication::setWindowIcon(rolmena::ProgramIcon());
    // One look on every desktop, so the screens' colours hold everywhere.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The screens decide when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    rolmena::QtDialogs dialogs;
    rolmena::SystemClock clock;
    rolmena::QtPrintDevices printers;
    rolmena::ScreenFlow flow(
        rolmena::Services{dialogs, clock, printers, rolmena::DefaultDataDirectory()});

    QObject::connect(&flow, &rolmena::ScreenFlow::Finished, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    // Logging off or shutting down keeps what is open, as leaving by "Sair"
    // would.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &flow,
                     [&flow](QSessionManager&) { flow.SessionEnding(); });
    // Without a session manager, log-off and shutdown reach the program as
    // SIGTERM or SIGHUP.
    rolmena::TerminationRequests termination;
    QObject::connect(&termination, &rolmena::TerminationRequests::Requested, &flow,
                     &rolmena::ScreenFlow::SessionEnding);

    flow.Start();
    return QApplication::exec();
}
