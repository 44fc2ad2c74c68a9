#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/export_command.h"
#include "app/publish_command.h"
#include "build_info.h"
#include "core/data_files.h"
#include "platform/qt/close_requests.h"
#include "platform/qt/data_directory.h"
#include "platform/qt/dbus_notifier.h"
#include "platform/qt/instance_lock.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printer.h"
#include "platform/qt/start_up_failure.h"
#include "platform/qt/system_clock.h"
#include "platform/qt/termination_requests.h"
#include "platform/qt/timer_alarm_clock.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_translations.h"
#include "screens/screen_flow.h"

namespace {

constexpr const char* kAlreadyOpen =
    "O Rolmena já está aberto nesta conta.\rUse a janela que já está aberta.";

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

void DescribeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Personal TV listings and appointments for the household (interface in Portuguese)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("export-ics"),
        QStringLiteral("Writes the listing of NAME to FILE as an iCalendar file for calendar "
                       "programs, and exits: rolmena --export-ics NAME FILE"),
        QStringLiteral("NAME")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("publish"),
        QStringLiteral("Publishes the listing of NAME to its calendar server once, and exits: "
                       "rolmena --publish NAME"),
        QStringLiteral("NAME")));
}

// --help, --version and --export-ics answer on the terminal and end the
// program before the window system is reached, so they need no display and
// open no window. The exit code of an export, when one was asked for.
std::optional<int> AnswerOnTheTerminal(int argc, char* argv[]) {
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    QStringList arguments;
    for (int at = 0; at < argc; ++at) {
        arguments << QString::fromLocal8Bit(argv[at]);
    }
    // Qt's own options (-platform, -style, ...) are not known yet: they are
    // judged once the application has taken them out.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version"))) {
        const QCoreApplication terminalOnly(argc, argv);
        parser.process(terminalOnly);  // prints and exits
    }
    if (parser.isSet(QStringLiteral("export-ics"))) {
        const QCoreApplication terminalOnly(argc, argv);
        return rolmena::ExportFromCommandLine(parser);
    }
    if (parser.isSet(QStringLiteral("publish"))) {
        const QCoreApplication terminalOnly(argc, argv);
        return rolmena::PublishFromCommandLine(parser.value(QStringLiteral("publish")));
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication::setApplicationName(QStringLiteral("Rolmena"));
    QApplication::setApplicationVersion(QString::fromLatin1(rolmena::build_info::kVersion));
    if (const std::optional<int> exported = AnswerOnTheTerminal(argc, argv)) {
        return *exported;
    }

    rolmena::ReportStartUpFailurePlainly();
    QApplication application(argc, argv);
    rolmena::StopReportingStartUpFailure();
    // An unknown option is reported on the terminal, before any window opens.
    QCommandLineParser commandLine;
    DescribeCommandLine(commandLine);
    commandLine.process(application);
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
    // One copy per data directory, for the whole run.
    const rolmena::InstanceLock lock(dataDirectory);
    if (lock.GetState() == rolmena::InstanceLock::State::HeldByAnotherCopy) {
        return RefuseSecondCopy(dialogs, termination);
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
    // Logging off or shutting down keeps what is open, as leaving by "Sair"
    // would.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &flow,
                     [&flow](QSessionManager&) { flow.SessionEnding(); });
    QObject::connect(&termination, &rolmena::TerminationRequests::Requested, &flow,
                     &rolmena::ScreenFlow::SessionEnding);

    flow.Start();
    return QApplication::exec();
}
