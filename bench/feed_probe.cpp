// The first reading of a guide file through the feed, as the program does it:
// the reading thread parses, the feed's thread adds each part to the guide it
// shows. Prints what the feed's thread paid: its CPU time in all, and in the
// turns of its event loop that took a part in, the time to Ready and the peak
// memory. Between two turns the probe looks at the guide, as the window does
// when it paints.
//
//   rolmena_feed_probe GUIDE.xml
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

#include <sys/resource.h>

#include "guide_feed/guide_feed.h"
#include "platform/testing/fixed_clock.h"

namespace {

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rolmena_feed_probe GUIDE.xml\n");
        return 2;
    }
    const rolmena::FixedClock clock(rolmena::At(2026y / 12 / 13, 20, 0));
    rolmena::GuideFeed feed(clock, "/nonexistent/cache");

    // CPU time of each turn that took a part in, and the longest turn by the
    // wall clock (which on a busy machine includes waiting for a processor).
    std::vector<double> partTurns;
    double longestWall = 0;
    double lastCpu = ThreadCpuMs();
    QElapsedTimer turn;
    bool partInTurn = false;
    std::size_t looked = 0;
    QObject::connect(&feed, &rolmena::GuideFeed::PartRead, [&] { partInTurn = true; });
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&] {
        looked += feed.Look().Guide().ProgrammeCount();
        const double cpu = ThreadCpuMs();
        if (partInTurn) {
            partTurns.push_back(cpu - lastCpu);
        }
        partInTurn = false;
        lastCpu = cpu;
        longestWall = std::max(longestWall, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        turn.restart();
    });

    const double cpuBefore = ThreadCpuMs();
    QElapsedTimer wall;
    wall.start();
    turn.start();
    everyTurn.start(0);
    feed.Follow(*rolmena::GuideOrigin::FromText(QString::fromLocal8Bit(argv[1])));
    while (feed.CurrentPhase() != rolmena::GuideFeed::Phase::Ready &&
           feed.CurrentPhase() != rolmena::GuideFeed::Phase::Failed) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double toReady = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const double feedCpu = ThreadCpuMs() - cpuBefore;

    std::sort(partTurns.begin(), partTurns.end());
    const double median = partTurns.empty() ? 0 : partTurns[partTurns.size() / 2];
    const double mean = partTurns.empty()
                            ? 0
                            : std::accumulate(partTurns.begin(), partTurns.end(), 0.0) /
                                  static_cast<double>(partTurns.size());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%zu programmes, %zu parts; Ready after %.0f ms; the feed's thread: %.0f ms of CPU, per "
        "part %.1f ms median, %.1f ms mean, %.1f ms at most; longest turn %.1f ms by the wall "
        "clock; peak memory %ld MB\n",
        feed.Look().Guide().ProgrammeCount(), partTurns.size(), toReady, feedCpu, median, mean,
        partTurns.empty() ? 0 : partTurns.back(), longestWall, usage.ru_maxrss / 1024);
    return looked > 0 ? 0 : 1;
}
