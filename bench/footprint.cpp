// A probe for the figures a benchmark loop cannot give: what one process
// needs to show its first window, in time and in peak resident memory.
//
//   rolmena_footprint minimal         Qt's own hello world: one push button
//                                     with text, in a window of the start
//                                     screen's size
//   rolmena_footprint bare            an empty Qt Widgets window, which draws
//                                     no text and so loads no font
//   rolmena_footprint program         the program's first window
//   rolmena_footprint write N DIR     writes Ana's listing of N entries into DIR
//   rolmena_footprint agenda DIR      the agenda open on Ana's listing in DIR,
//                                     on a fixed clock, by the flow's own calls
//   rolmena_footprint household N DIR writes a people file naming Ana, and
//                                     her listing of N entries all after
//                                     today, into DIR: a data directory for
//                                     the real program on the system's clock
//
// It prints "<milliseconds from start to the window painted> <peak resident kB>";
// the listing is written by a process of its own, so that making it adds
// nothing to the figures of the one that opens it. With "hold" after the
// mode (minimal and bare only) the window then stays until the process is
// terminated, so that its peak can be read from outside as the real
// program's is.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/listing_lines.h"
#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/recording_printer.h"
#include "platform/testing/scripted_dialogs.h"
#include "screens/agenda.h"
#include "screens/registro.h"
#include "screens/screen_flow.h"

namespace {

using namespace std::chrono_literals;

long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return -1;
}

void Painted(QWidget* window) {
    QCoreApplication::processEvents();
    window->repaint();
}

// Today on the system's wall clock, as the program reads it.
std::chrono::year_month_day Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(unsigned(local.tm_mon + 1)),
                                       std::chrono::day(unsigned(local.tm_mday))};
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const std::string mode = argc > 1 ? argv[1] : "minimal";
    if (mode == "write" && argc > 3) {
        std::filesystem::create_directories(argv[3]);
        rolmena::WriteCountedList(rolmena::ListingFile(argv[3], "Ana"),
                                  rolmena::bench::SortedLines(std::stoi(argv[2])));
        return 0;
    }
    if (mode == "household" && argc > 3) {
        const std::filesystem::path directory = argv[3];
        std::filesystem::create_directories(directory);
        rolmena::WriteCountedList(rolmena::PeopleFile(directory), {"Ana"});
        rolmena::WriteCountedList(rolmena::ListingFile(directory, "Ana"),
                                  rolmena::bench::LinesAhead(std::stoi(argv[2]), Today()));
        return 0;
    }
    const bool hold = argc > 2 && std::string(argv[2]) == "hold";
    QApplication application(argc, argv);

    rolmena::ScriptedDialogs dialogs;
    rolmena::FixedClock clock(rolmena::At(2026y / 1 / 1, 0, 0));
    rolmena::RecordingPrintDevices printers;
    const bool ownDirectory = mode != "agenda" || argc < 3;
    const std::filesystem::path directory =
        ownDirectory ? std::filesystem::temp_directory_path() /
                           ("rolmena-footprint-" + std::to_string(::getpid()))
                     : std::filesystem::path(argv[2]);
    std::unique_ptr<rolmena::ScreenFlow> flow;
    std::unique_ptr<QWidget> bare;

    if (mode == "minimal" || mode == "bare") {
        bare = mode == "minimal" ? std::make_unique<QPushButton>(QStringLiteral("Hello world!"))
                                 : std::make_unique<QWidget>();
        bare->resize(526, 348);
        bare->show();
        Painted(bare.get());
    } else {
        std::filesystem::create_directories(directory);
        flow = std::make_unique<rolmena::ScreenFlow>(
            rolmena::Services{dialogs, clock, printers, directory});
        flow->Start();
        Painted(flow->RegistroScreen());
        if (mode == "agenda") {
            flow->ShowStartScreen();
            flow->OpenAgenda("Ana");
            Painted(flow->AgendaScreen());
        }
    }
    const double milliseconds = double(sinceStart.nsecsElapsed()) / 1e6;
    std::printf("%.2f %ld\n", milliseconds, PeakResidentKilobytes());
    if (hold && bare) {
        std::fflush(stdout);
        // Terminated as the program is: by SIGTERM, when its peak has been read.
        std::signal(SIGTERM, [](int) { std::_Exit(0); });
        return QApplication::exec();
    }
    if (ownDirectory) {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    return 0;
}
