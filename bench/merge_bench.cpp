// Figures for several origins and for grabbers, each against its baseline in
// the same run:
//
//   rolmena_merge_bench merge A B [ROUNDS]
//       reading the guides A and B one after the other (the baseline),
//       against reading them and merging them into one guide: the two read
//       one after the other then merged, and the two read at once on two
//       threads then merged. The fastest of ROUNDS (3) rounds of each,
//       taking turns; prints the seconds and the ratios.
//   rolmena_merge_bench grabbers [ROUNDS]
//       listing the grabbers on the PATH with a cache file of its own, the
//       first time (every grabber asked) and the second (all from the cache),
//       against xmltv-util's tv_find_grabbers when it is installed (SKIPPED
//       otherwise). Prints the seconds and the ratios.
//
// bench/merge_bench.sh makes the two guides (bench/make_guide.py, sharing
// half their channels), builds it in Release and runs both.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "guide/guide_merge.h"
#include "guide/guide_reader.h"
#include "guide_feed/grabber_list.h"

namespace {

using rolmena::guide::Guide;

// Processor time of the process (user and system): the figure to compare on
// a shared machine, where a process may wait for a processor.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Seconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

Guide Read(const std::filesystem::path& file) {
    rolmena::guide::GuideRead read = rolmena::guide::ReadGuideFile(file);
    if (read.report.status == rolmena::guide::ReadStatus::Unreadable) {
        std::fprintf(stderr, "%s\n", read.report.failure.value_or("").c_str());
        std::exit(1);
    }
    return std::move(read.guide);
}

// The first guide is handed over, as the feed hands over a guide it read.
std::size_t Merge(Guide& a, const Guide& b) {
    rolmena::guide::MergeOrigin first;
    first.guide = &a;
    rolmena::guide::MergeOrigin second;
    second.guide = &b;
    second.offset = std::chrono::hours(1);
    const rolmena::guide::MergeOrigin origins[] = {first, second};
    return rolmena::guide::MergeGuides(origins, {}, &a).guide.ProgrammeCount();
}

int MergeFigures(const std::filesystem::path& a, const std::filesystem::path& b, int rounds) {
    double baseline = 1e9;
    double sequential = 1e9;
    double parallel = 1e9;
    double mergeAlone = 1e9;
    double baselineCpu = 1e9;
    double sequentialCpu = 1e9;
    std::size_t programmes = 0;
    std::size_t merged = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        double cpu = CpuSeconds();
        {
            const Guide first = Read(a);
            const Guide second = Read(b);
            programmes = first.ProgrammeCount() + second.ProgrammeCount();
        }
        baseline = std::min(baseline, Seconds(timer));
        baselineCpu = std::min(baselineCpu, CpuSeconds() - cpu);

        timer.start();
        cpu = CpuSeconds();
        {
            Guide first = Read(a);
            const Guide second = Read(b);
            QElapsedTimer merging;
            merging.start();
            merged = Merge(first, second);
            mergeAlone = std::min(mergeAlone, Seconds(merging));
        }
        sequential = std::min(sequential, Seconds(timer));
        sequentialCpu = std::min(sequentialCpu, CpuSeconds() - cpu);

        timer.start();
        {
            Guide second;
            std::thread other([&] { second = Read(b); });
            Guide first = Read(a);
            other.join();
            merged = Merge(first, second);
        }
        parallel = std::min(parallel, Seconds(timer));
    }
    std::printf("guides: %s + %s, %zu programmes, %zu once merged\n", a.c_str(), b.c_str(),
                programmes, merged);
    std::printf("read one after the other:              %.3f s\n", baseline);
    std::printf("read one after the other, then merged: %.3f s (the merge alone %.3f s)\n",
                sequential, mergeAlone);
    std::printf("read at once on two threads, merged:   %.3f s\n", parallel);
    std::printf("ratio, the merge alone / read:         %.2f\n", mergeAlone / baseline);
    std::printf("ratio, read then merged / read:        %.2f (processor time: %.2f)\n",
                sequential / baseline, sequentialCpu / baselineCpu);
    std::printf("ratio, read at once and merged / read: %.2f (goal: at most 1.2)\n",
                parallel / baseline);
    return 0;
}

double ListGrabbers(const QString& cacheFile, int* started) {
    QElapsedTimer timer;
    timer.start();
    rolmena::GrabberList list(cacheFile);
    bool listed = false;
    QObject::connect(&list, &rolmena::GrabberList::Listed, [&] { listed = true; });
    list.Start();
    while (!listed) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    *started = list.ProcessesStarted();
    std::printf("  %lld grabbers, %d processes started\n",
                static_cast<long long>(list.Grabbers().size()), *started);
    return Seconds(timer);
}

int GrabberFigures(int rounds) {
    const QString finder = QStandardPaths::findExecutable(QStringLiteral("tv_find_grabbers"));
    double first = 1e9;
    double second = 1e9;
    double reference = 1e9;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir cache;
        const QString cacheFile = cache.filePath(QStringLiteral("grabbers.json"));
        int started = 0;
        first = std::min(first, ListGrabbers(cacheFile, &started));
        second = std::min(second, ListGrabbers(cacheFile, &started));
        if (!finder.isEmpty()) {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(finder, {});
            process.waitForFinished(-1);
            reference = std::min(reference, Seconds(timer));
        }
    }
    std::printf("listing the grabbers, every one asked: %.3f s\n", first);
    std::printf("listing the grabbers, from the cache:  %.3f s\n", second);
    if (finder.isEmpty()) {
        std::printf("tv_find_grabbers: SKIPPED (xmltv-util is not installed)\n");
        return 0;
    }
    std::printf("tv_find_grabbers:                      %.3f s\n", reference);
    std::printf("ratio, every one asked / tv_find_grabbers: %.2f\n", first / reference);
    std::printf("ratio, from the cache / tv_find_grabbers:  %.3f (goal: at most 0.5)\n",
                second / reference);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "merge" && argc >= 4) {
        return MergeFigures(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 3);
    }
    if (mode == "grabbers") {
        return GrabberFigures(argc > 2 ? std::atoi(argv[2]) : 3);
    }
    std::fprintf(stderr, "usage: %s merge A B [ROUNDS] | grabbers [ROUNDS]\n", argv[0]);
    return 2;
}
