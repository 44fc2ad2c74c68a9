// A probe for reading a TV guide, one figure per process so that each one's
// peak memory is its own:
//
//   rolmena_guide_probe count FILE      a bare pass of expat over the file that
//                                       only counts elements (the baseline)
//   rolmena_guide_probe count-gz FILE   the same over a .gz, decompressed by zlib
//   rolmena_guide_probe read FILE       the program's reader building the guide
//
// It prints "<seconds> <CPU seconds> <peak resident kB> <guide bytes held>
// <elements or programmes>"; the baselines hold no guide and print 0 for it.
// CPU time (user and system) is the figure to compare on a shared machine,
// where a process may wait for a processor most of the time it runs.
#include <expat.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "guide/guide_reader.h"

namespace {

// The reader's own chunk size, so that the baseline feeds expat the same way.
constexpr int kChunk = 256 * 1024;

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

void XMLCALL CountElement(void* count, const XML_Char*, const XML_Char**) {
    ++*static_cast<unsigned long long*>(count);
}

// Expat over the bytes `fill` gives, counting the elements.
template <typename Fill>
unsigned long long CountElements(Fill fill) {
    unsigned long long count = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &count);
    XML_SetStartElementHandler(parser, CountElement);
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kChunk);
        const int got = fill(static_cast<char*>(buffer), kChunk);
        if (XML_ParseBuffer(parser, got, got == 0) == XML_STATUS_ERROR) {
            std::fprintf(stderr, "%s\n", XML_ErrorString(XML_GetErrorCode(parser)));
            break;
        }
        if (got == 0) {
            break;
        }
    }
    XML_ParserFree(parser);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s count|count-gz|read FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const auto started = std::chrono::steady_clock::now();
    const double cpuBefore = CpuSeconds();
    unsigned long long items = 0;
    std::size_t held = 0;
    if (mode == "count") {
        const int file = ::open(argv[2], O_RDONLY);
        ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
        items = CountElements([file](char* buffer, int size) {
            return static_cast<int>(::read(file, buffer, static_cast<std::size_t>(size)));
        });
        ::close(file);
    } else if (mode == "count-gz") {
        gzFile file = gzopen(argv[2], "rb");
        gzbuffer(file, 128 * 1024);
        items = CountElements([file](char* buffer, int size) {
            return gzread(file, buffer, static_cast<unsigned>(size));
        });
        gzclose(file);
    } else if (mode == "read") {
        const rolmena::guide::GuideRead read = rolmena::guide::ReadGuideFile(argv[2]);
        if (read.report.status != rolmena::guide::ReadStatus::Clean) {
            std::fprintf(stderr, "%s\n", read.report.failure.value_or("not clean").c_str());
            return 1;
        }
        items = read.guide.ProgrammeCount();
        held = read.guide.BytesHeld();
    } else {
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%.4f %.4f %ld %zu %llu\n", seconds, CpuSeconds() - cpuBefore,
                PeakResidentKilobytes(), held, items);
    return 0;
}
