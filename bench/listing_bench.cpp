#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/listing_lines.h"
#include "core/calendar.h"
#include "core/counted_list_file.h"
#include "core/listing.h"
#include "core/listing_file.h"
#include "core/sorted_text_list.h"

namespace rolmena {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> MakeLines(int n) {
    return bench::SortedLines(n);
}

// Reloading a listing file: parsing, rebuilding each key and the expiry test.
void BM_ReloadListing(benchmark::State& state) {
    const std::string bytes = FormatCountedList(MakeLines(static_cast<int>(state.range(0))));
    const DateTime now{2026y / 6 / 15, 12, 0};
    for (auto _ : state) {
        Listing listing;
        const bool clean = RestoreListing(ParseCountedList(bytes), now, listing);
        benchmark::DoNotOptimize(clean);
        benchmark::DoNotOptimize(listing.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadListing)->Arg(100)->Arg(1000)->Arg(10000);

// Rewriting every display line, as each add does.
void BM_RebuildDisplay(benchmark::State& state) {
    Listing listing;
    const bool clean =
        RestoreListing(MakeLines(static_cast<int>(state.range(0))), {2026y / 1 / 1, 0, 0}, listing);
    benchmark::DoNotOptimize(clean);
    for (auto _ : state) {
        listing.RebuildDisplay();
        benchmark::DoNotOptimize(listing.Lines().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildDisplay)->Arg(100)->Arg(1000);

// Loading a people file: one sort of n names, in the order a file may hold
// them. Arg 0 is sorted (the baseline), 1 reversed, 2 shuffled; the three
// should grow alike, as n log n.
void BM_LoadNames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string name = std::to_string(i);
        names.push_back("Nome" + std::string(8 - name.size(), '0') + name);
    }
    if (state.range(1) == 1) {
        std::reverse(names.begin(), names.end());
    } else if (state.range(1) == 2) {
        std::shuffle(names.begin(), names.end(), std::mt19937(42));
    }
    for (auto _ : state) {
        const SortedTextList roster(names);
        benchmark::DoNotOptimize(roster.Size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadNames)->ArgsProduct({{10000, 100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// Reloading a listing whose lines are out of order: arg 1 gives them reversed,
// arg 0 sorted (the baseline).
void BM_ReloadListingInAnyOrder(benchmark::State& state) {
    std::vector<std::string> lines = MakeLines(static_cast<int>(state.range(0)));
    Listing sorted;
    (void)RestoreListing(lines, {2026y / 1 / 1, 0, 0}, sorted);
    lines = sorted.Lines();
    if (state.range(1) == 1) {
        std::reverse(lines.begin(), lines.end());
    }
    const DateTime now{2026y / 1 / 1, 0, 0};
    for (auto _ : state) {
        Listing listing;
        benchmark::DoNotOptimize(RestoreListing(lines, now, listing));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadListingInAnyOrder)
    ->ArgsProduct({{100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rolmena
