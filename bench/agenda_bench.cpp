// The agenda screen's own paths, on Qt's offscreen platform, against the
// baseline of reading the same listing file and splitting it into items:
// opening a listing (from "Prosseguir" to the list painted), adding and
// deleting one entry (from the click on "Normal" or "Excluir" to the list's
// next paint, with the row in view), opening a listing whose
// lines are out of order, and printing a listing into a PDF file.
// bench/ratios.sh turns the figures into ratios.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/listing_lines.h"
#include "core/calendar.h"
#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/print_listing.h"
#include "platform/notifier.h"
#include "platform/qt/qt_printer.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/manual_alarm_clock.h"
#include "platform/testing/recording_printer.h"
#include "platform/testing/scripted_dialogs.h"
#include "guide_feed/guide_feed.h"
#include "screens/agenda.h"
#include "screens/guide_window.h"
#include "screens/screen_flow.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum Order { kSorted = 0, kReversed = 1, kShuffled = 2 };

// A data directory holding Ana's listing of n entries in the given order.
class ListingOnDisk {
  public:
    ListingOnDisk(int n, Order order) {
        directory_ =
            fs::temp_directory_path() / ("rolmena-bench-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(n) + "-" + std::to_string(int(order)));
        fs::create_directories(directory_);
        std::vector<std::string> lines = bench::SortedLines(n);
        if (order == kReversed) {
            std::reverse(lines.begin(), lines.end());
        } else if (order == kShuffled) {
            std::shuffle(lines.begin(), lines.end(), std::mt19937(42));
        }
        WriteCountedList(File(), lines);
    }
    ~ListingOnDisk() {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    ListingOnDisk(const ListingOnDisk&) = delete;
    ListingOnDisk& operator=(const ListingOnDisk&) = delete;

    const fs::path& Directory() const { return directory_; }
    fs::path File() const { return ListingFile(directory_, "Ana"); }

  private:
    fs::path directory_;
};

// A desktop that takes notifications and shows none.
class QuietDesktop : public Notifier {
  public:
    void Notify(const Notification& /*notification*/) override {}
};

// The program's screens over that directory, with a clock at the start of
// the listing's year and the desktop reminders on, as they are by default.
class Program {
  public:
    explicit Program(const fs::path& directory, DateTime now = At(2026y / 1 / 1, 0, 0))
        : clock_(now), flow_(Services{dialogs_, clock_, printers_, directory, &desktop_, &alarms_}) {
        flow_.Start();
        flow_.ShowStartScreen();
    }

    // "Prosseguir": the agenda opens and its list is painted.
    Agenda& Open() {
        flow_.OpenAgenda("Ana");
        List()->setItemDelegate(&rowPaints_);
        Paint();
        return *flow_.AgendaScreen();
    }
    void Paint() {
        QCoreApplication::processEvents();
        List()->viewport()->repaint();
    }
    QAbstractItemView* List() const {
        return flow_.AgendaScreen()->findChild<QAbstractItemView*>(QStringLiteral("listagem"));
    }
    // "Normal" clicked for an entry five minutes into New Year's Day, which
    // sorts second, in view, whatever the listing's length; the seconds until
    // the list has painted its row.
    double Add() {
        Agenda* agenda = flow_.AgendaScreen();
        agenda->findChild<QScrollBar*>(QStringLiteral("horas"))->setValue(0);
        agenda->findChild<QScrollBar*>(QStringLiteral("minutos"))->setValue(ScrollFromMinute(5));
        agenda->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Novo"));
        return UntilPainted(agenda->findChild<QPushButton*>(QStringLiteral("Transferir")),
                            QStringLiteral("Novo"));
    }
    // "Excluir" clicked for the row given, once the list's click chose it;
    // the seconds until the list has painted its rows again.
    double Delete(int row) {
        QAbstractItemView* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        return UntilPainted(
            flow_.AgendaScreen()->findChild<QPushButton*>(QStringLiteral("Apagar")), QString());
    }
    void Discard() { flow_.End(); }

    // "Guia de programação...", once the guide is read whole: the window
    // opens and its list is painted. The guide file is the one the setting
    // names.
    void WaitForGuide() {
        while (flow_.Feed() == nullptr ||
               (flow_.Feed()->CurrentPhase() != GuideFeed::Phase::Ready &&
                flow_.Feed()->CurrentPhase() != GuideFeed::Phase::Failed)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    GuideWindow& OpenGuide() {
        flow_.ShowGuide();
        QCoreApplication::processEvents();
        flow_.GuideScreen()->findChild<QAbstractItemView*>(QStringLiteral("Programas"))
            ->viewport()
            ->repaint();
        return *flow_.GuideScreen();
    }
    void CloseGuide() {
        flow_.GuideScreen()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private:
    // Seconds from a click on `button` to the end of the event that painted
    // a row of the list holding `text` (any row, when empty). A list paints
    // its rows once it has laid them out again, which it does as the event
    // loop runs; a paint before that shows none.
    // The time is the GUI thread's processor time, which all of it is on
    // Qt's offscreen platform: other work on a shared machine does not count.
    double UntilPainted(QPushButton* button, const QString& text) {
        rowPaints_.Watch(text);
        const double start = ThreadSeconds();
        QTest::mouseClick(button, Qt::LeftButton);
        while (!rowPaints_.Painted()) {
            QCoreApplication::processEvents();
        }
        return ThreadSeconds() - start;
    }
    static double ThreadSeconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    // The list's own way of painting a row, telling when one holding a text
    // has been painted.
    class RowPaintWatch : public QStyledItemDelegate {
      public:
        void Watch(QString text) {
            text_ = std::move(text);
            painted_ = false;
        }
        bool Painted() const { return painted_; }
        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override {
            QStyledItemDelegate::paint(painter, option, index);
            painted_ = painted_ || index.data().toString().contains(text_, Qt::CaseInsensitive);
        }

      private:
        QString text_;
        mutable bool painted_ = false;
    };

    ScriptedDialogs dialogs_;
    // Paints the list's rows from the agenda's opening on, as its own would.
    RowPaintWatch rowPaints_;
    FixedClock clock_;
    RecordingPrintDevices printers_;
    QuietDesktop desktop_;
    ManualAlarmClock alarms_{clock_};
    ScreenFlow flow_;
};

void BM_ReadAndSplit(benchmark::State& state) {
    const ListingOnDisk disk(int(state.range(0)), kSorted);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadCountedList(disk.File()));
    }
}

// "Prosseguir" to the list painted, in seconds.
double TimeToOpen(const ListingOnDisk& disk) {
    Program program(disk.Directory());
    QElapsedTimer timer;
    timer.start();
    program.Open();
    const double seconds = double(timer.nsecsElapsed()) * 1e-9;
    program.Discard();
    return seconds;
}

void BM_OpenAgenda(benchmark::State& state) {
    const ListingOnDisk disk(int(state.range(0)), Order(state.range(1)));
    for (auto _ : state) {
        state.SetIterationTime(TimeToOpen(disk));
    }
}

// What the entries beyond 100 add to opening a listing: each iteration opens
// 100 entries and then n, and the counter "added" is the median of the
// differences. Opening the window itself costs far more than reading 10,000
// lines and varies with other work on the machine; pairing the two openings
// keeps that variation out of the difference.
void BM_OpenAgendaAdded(benchmark::State& state) {
    const ListingOnDisk small(100, kSorted);
    const ListingOnDisk large(int(state.range(0)), kSorted);
    std::vector<double> added;
    for (auto _ : state) {
        const double smallSeconds = TimeToOpen(small);
        const double largeSeconds = TimeToOpen(large);
        state.SetIterationTime(largeSeconds);
        added.push_back(largeSeconds - smallSeconds);
    }
    std::nth_element(added.begin(), added.begin() + std::ptrdiff_t(added.size() / 2), added.end());
    state.counters["added"] = added[added.size() / 2];
}

// "Guia de programação..." on a guide read whole (ROLMENA_BENCH_GUIDE names
// the file), over an agenda of 100 entries; against BM_OpenAgenda/100.
void BM_OpenGuideWindow(benchmark::State& state) {
    const QString file = qEnvironmentVariable("ROLMENA_BENCH_GUIDE");
    if (file.isEmpty()) {
        state.SkipWithError("ROLMENA_BENCH_GUIDE names no guide file");
        return;
    }
    SaveGuideOrigin(*GuideOrigin::FromText(file));
    const ListingOnDisk disk(100, kSorted);
    // The first morning of the generated guide: every programme is still to
    // come.
    Program program(disk.Directory(), At(2024y / 3 / 1, 6, 0));
    program.Open();
    program.WaitForGuide();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        program.OpenGuide();
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        program.CloseGuide();
    }
    program.Discard();
}

void BM_AddEntry(benchmark::State& state) {
    const ListingOnDisk disk(int(state.range(0)), kSorted);
    Program program(disk.Directory());
    program.Open();
    for (auto _ : state) {
        state.SetIterationTime(program.Add());
        program.Delete(1);
    }
}

void BM_DeleteEntry(benchmark::State& state) {
    const ListingOnDisk disk(int(state.range(0)), kSorted);
    Program program(disk.Directory());
    program.Open();
    for (auto _ : state) {
        program.Add();
        state.SetIterationTime(program.Delete(1));
    }
}

// "Impressão" of a listing into a PDF file, as the print dialog's file
// printer does: every line in the listing's font, the special ones in bold.
void BM_PrintListing(benchmark::State& state) {
    const ListingOnDisk disk(int(state.range(0)), kSorted);
    const std::vector<std::string> lines = ReadCountedList(disk.File());
    const fs::path pdf = disk.Directory() / "Ana.pdf";
    QtPrintDevices devices;
    for (auto _ : state) {
        const std::unique_ptr<Printer> printer = devices.PdfFile(pdf);
        PrintListing(*printer, "Ana", lines, "01/01/2026");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

const std::vector<std::int64_t> kSizes = {100, 1000, 10000, 100000};

// The fastest of the repetitions: other work on a shared machine only ever
// adds time, so the minimum is the figure that least depends on it.
double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_ReadAndSplit)
    ->ArgsProduct({kSizes})
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAgenda)
    ->ArgsProduct({kSizes, {kSorted}})
    ->ArgsProduct({{100000}, {kReversed, kShuffled}})
    ->UseManualTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAgendaAdded)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintListing)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGuideWindow)
    ->UseManualTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddEntry)
    ->ArgsProduct({kSizes})
    ->UseManualTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteEntry)
    ->ArgsProduct({kSizes})
    ->UseManualTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rolmena

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The reminders' switch is read from settings of the benchmark's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
