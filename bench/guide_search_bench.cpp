// The guide window's search on a large guide, each figure against a bare scan
// of the guide's titles for the same text in the same run:
//
//   rolmena_guide_search_bench FILE
//
// FILE is a guide written by bench/make_guide.py (its times are UTC-3, so the
// search's days are Brasília's). The guide is read three times on its own and
// three times with the index taken in after each part, as the program does;
// then each search is run 31 times, taking turns with the bare scan, and its
// answer is checked against a scan of every programme's folded texts. Times
// are the thread's CPU time, which on a shared machine leaves out the time
// spent waiting for a processor. Prints the ratios in bench/ratios.sh's style:
// the medians' ratio, then the times and the fastest runs' ratio. Last, the
// same on a guide built in memory whose descriptions use 200,000 distinct
// words, for comparison: the generated guide uses a few hundred.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "guide/guide_index.h"
#include "guide/guide_reader.h"
#include "guide/text_fold.h"

namespace {

using rolmena::guide::Guide;
using rolmena::guide::GuideIndex;
using rolmena::guide::GuideQuery;
using rolmena::guide::GuideSearch;
using rolmena::guide::Instant;

constexpr int kRepeats = 31;

class FixedZone : public rolmena::ZoneRules {
  public:
    std::chrono::seconds OffsetAt(std::chrono::sys_seconds) const override {
        return std::chrono::hours{-3};
    }
};

double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Timed(const std::function<void()>& work) {
    const double before = ThreadSeconds();
    work();
    return ThreadSeconds() - before;
}

struct Times {
    std::vector<double> seconds;
    double Median() {
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }
    double Fastest() { return *std::min_element(seconds.begin(), seconds.end()); }
};

void Row(const std::string& what, double ratio, const char* goal = nullptr) {
    std::printf("%-72s %7.2fx", what.c_str(), ratio);
    if (goal != nullptr) {
        std::printf("   goal <= %s", goal);
    }
    std::printf("\n");
}

// The baseline: every programme's title as the file gives it, looked
// through for the text.
std::size_t BareScan(const Guide& guide, const std::string& text) {
    std::size_t found = 0;
    for (std::size_t programme = 0; programme < guide.ProgrammeCount(); ++programme) {
        if (guide.Text(guide.RecordAt(programme).title).find(text) != std::string_view::npos) {
            ++found;
        }
    }
    return found;
}

volatile std::size_t sink = 0;

// What the search should find, the long way: every programme's folded texts
// looked through for every word.
struct Scan {
    const Guide& guide;
    const rolmena::ZoneRules& zone;
    std::vector<std::string> texts;

    std::vector<std::uint32_t> Find(const GuideQuery& query) const {
        std::vector<std::string> words;
        std::string folded = rolmena::guide::FoldText(query.words);
        for (std::size_t at = 0; at < folded.size();) {
            const std::size_t end = std::min(folded.find(' ', at), folded.size());
            if (end > at) {
                words.push_back(folded.substr(at, end - at));
            }
            at = end + 1;
        }
        std::vector<std::uint32_t> found;
        for (std::uint32_t number = 0; number < guide.ProgrammeCount(); ++number) {
            const rolmena::guide::Programme programme = guide.ProgrammeAt(number);
            const bool ended = programme.stop ? query.now >= *programme.stop
                                              : query.now - programme.start > std::chrono::hours{1};
            if (ended || (query.channel && programme.channel != *query.channel) ||
                (query.day && std::chrono::floor<std::chrono::days>(
                                  rolmena::ToWallClock(programme.start, zone)) != *query.day)) {
                continue;
            }
            if (std::all_of(words.begin(), words.end(), [&](const std::string& word) {
                    return texts[number].find(word) != std::string::npos;
                })) {
                found.push_back(number);
            }
        }
        std::sort(found.begin(), found.end(), [this](std::uint32_t a, std::uint32_t b) {
            const auto& recordA = guide.RecordAt(a);
            const auto& recordB = guide.RecordAt(b);
            return std::tie(recordA.start, recordA.channel, a) <
                   std::tie(recordB.start, recordB.channel, b);
        });
        return found;
    }
};

// `prepare` sets the search up (untimed), `step` is timed, in turns with the
// bare scan for `text`; what the step finds must be what the long way finds.
bool Compare(const std::string& what, const Guide& guide, const std::string& text,
             const std::function<void()>& prepare,
             const std::function<const std::vector<std::uint32_t>&()>& step,
             const std::vector<std::uint32_t>& expected, const char* goal) {
    Times ours;
    Times bare;
    std::size_t found = 0;
    for (int run = 0; run < kRepeats; ++run) {
        bare.seconds.push_back(Timed([&] { sink = BareScan(guide, text); }));
        prepare();
        const std::vector<std::uint32_t>* answer = nullptr;
        ours.seconds.push_back(Timed([&] { answer = &step(); }));
        if (*answer != expected) {
            std::fprintf(stderr, "%s: the search found %zu programmes, a scan %zu\n", what.c_str(),
                         answer->size(), expected.size());
            return false;
        }
        found = answer->size();
    }
    Row(what, ours.Median() / bare.Median(), goal);
    std::printf(
        "  (median %.2f ms, the bare scan %.2f ms; fastest %.2f ms against %.2f ms, "
        "%.2fx; %zu found)\n",
        ours.Median() * 1e3, bare.Median() * 1e3, ours.Fastest() * 1e3, bare.Fastest() * 1e3,
        ours.Fastest() / bare.Fastest(), found);
    return true;
}

// A guide as large as the generated one, its descriptions drawn from 200,000
// distinct words, the most usual the most often (Zipf), as real guides with
// their names and places have, where the generated one has a few hundred.
void ManyWords(const rolmena::ZoneRules& zone, Instant now) {
    static const char* const kSyllables[] = {
        "ba", "be", "bi", "bo", "ca", "ce", "ci", "co",  "da",  "de", "di",  "do",  "fa", "fe",
        "fi", "ga", "go", "la", "le", "li", "lo", "ma",  "me",  "mi", "mo",  "na",  "ne", "ni",
        "no", "pa", "pe", "pi", "po", "ra", "re", "ri",  "ro",  "sa", "se",  "si",  "so", "ta",
        "te", "ti", "to", "va", "ve", "vi", "vo", "ção", "ões", "ão", "lha", "nho", "é",  "ú"};
    std::mt19937 random(20241214);
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    while (words.size() < 200000) {
        std::string word;
        for (unsigned at = 0, count = 2 + random() % 4; at < count; ++at) {
            word += kSyllables[random() % std::size(kSyllables)];
        }
        if (seen.insert(word).second) {
            words.push_back(word);
        }
    }
    std::vector<double> weights;
    for (std::size_t rank = 1; rank <= words.size(); ++rank) {
        weights.push_back(1.0 / static_cast<double>(rank));
    }
    std::discrete_distribution<std::size_t> usual(weights.begin(), weights.end());
    Guide guide;
    const std::int64_t base = now.time_since_epoch().count() - 86400;
    for (std::uint32_t programme = 0; programme < 263000; ++programme) {
        std::string title = words[usual(random) % 20000] + " " + words[usual(random) % 20000];
        std::string description;
        for (int at = 0; at < 30; ++at) {
            description += (at ? " " : "") + words[usual(random)];
        }
        rolmena::guide::NewProgramme added;
        const std::string channel = "canal" + std::to_string(programme % 900);
        added.channelId = channel;
        added.start = Instant(std::chrono::seconds(base + (programme / 900) * 3600));
        added.stop = added.start + std::chrono::hours{1};
        added.title = title;
        added.description = description;
        guide.AddProgramme(added);
    }
    guide.Settle();
    GuideIndex index(zone);
    const double indexing = Timed([&] { index.Update(guide); });
    Scan scan{guide, zone, {}};
    for (std::uint32_t programme = 0; programme < guide.ProgrammeCount(); ++programme) {
        scan.texts.push_back(GuideIndex::FoldedTexts(guide, programme));
    }
    GuideSearch search;
    const std::string word = words[2000];
    const std::string typed = word.substr(0, 4);
    const std::string more = word.substr(0, 5);
    Compare(
        "200,000 words: one more letter, \"" + more + "\" after \"" + typed + "\" / the bare scan",
        guide, more,
        [&] {
            search.Find(guide, index, {typed, {}, {}, now});
        },
        [&]() -> auto& {
            return search.Find(guide, index, {more, {}, {}, now});
        },
        scan.Find({more, {}, {}, now}), nullptr);
    Compare(
        "200,000 words: the first letter, \"" + word.substr(0, 1) +
            "\", a fresh search / the bare scan",
        guide, word.substr(0, 1), [&] { search.Forget(); },
        [&]() -> auto& {
            return search.Find(guide, index, {word.substr(0, 1), {}, {}, now});
        },
        scan.Find({word.substr(0, 1), {}, {}, now}), nullptr);
    Row("200,000 words: the index in memory / the guide in memory",
        static_cast<double>(index.BytesHeld()) / static_cast<double>(guide.BytesHeld()));
    std::printf("  (indexed in %.2f s; index %.1f MB, guide %.1f MB)\n", indexing,
                static_cast<double>(index.BytesHeld()) / 1e6,
                static_cast<double>(guide.BytesHeld()) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GUIDE.xml\n", argv[0]);
        return 2;
    }
    const FixedZone zone;

    // Reading, alone and with the index taken in after each part.
    double reading = 1e9;
    double indexing = 1e9;
    Guide guide;
    std::unique_ptr<GuideIndex> index;
    for (int run = 0; run < 3; ++run) {
        reading = std::min(reading, Timed([&] {
                               sink = rolmena::guide::ReadGuideFile(argv[1]).guide.ProgrammeCount();
                           }));
        guide = Guide();
        index = std::make_unique<GuideIndex>(zone);
        double updates = 0;
        rolmena::guide::GuideRead read =
            rolmena::guide::ReadGuideFile(argv[1], [&](const Guide& partial, std::size_t, double) {
                updates += Timed([&] { index->Update(partial); });
                return true;
            });
        if (read.report.status != rolmena::guide::ReadStatus::Clean) {
            std::fprintf(stderr, "%s\n", read.report.failure.value_or("not clean").c_str());
            return 1;
        }
        guide = std::move(read.guide);
        updates += Timed([&] { index->Update(guide); });
        indexing = std::min(indexing, updates);
    }

    std::printf("TV guide search: %zu programmes, %zu channels\n", guide.ProgrammeCount(),
                guide.Channels().size());
    Row("index the guide while it is read / read it alone (CPU time)", indexing / reading);
    Row("the index in memory / the guide in memory",
        static_cast<double>(index->BytesHeld()) / static_cast<double>(guide.BytesHeld()));
    std::printf("  (reading %.2f s, indexing %.2f s; index %.1f MB, guide %.1f MB)\n", reading,
                indexing, static_cast<double>(index->BytesHeld()) / 1e6,
                static_cast<double>(guide.BytesHeld()) / 1e6);

    // Noon of the guide's second day, in Brasília.
    using namespace std::chrono;
    const local_days today = local_days(2024y / March / 2);
    const Instant now = Instant(sys_days(2024y / March / 2).time_since_epoch() + hours{15});
    GuideSearch search;
    const auto query = [&](const std::string& words, std::optional<std::size_t> channel = {},
                           std::optional<local_days> day = {}) {
        return GuideQuery{words, channel, day, now};
    };
    const auto find = [&](const GuideQuery& asked) -> const std::vector<std::uint32_t>& {
        return search.Find(guide, *index, asked);
    };
    Scan scan{guide, zone, {}};
    for (std::uint32_t programme = 0; programme < guide.ProgrammeCount(); ++programme) {
        scan.texts.push_back(GuideIndex::FoldedTexts(guide, programme));
    }
    const std::size_t channel = guide.Channels().size() / 2;
    const bool right =
        Compare(
            "one more letter, \"campe\" after \"camp\" / a bare scan of the titles", guide, "campe",
            [&] { find(query("camp")); }, [&]() -> auto& { return find(query("campe")); },
            scan.Find(query("campe")), "2x") &&
        Compare(
            "one more word, \"campeonato f\" after \"campeonato\" / the bare scan", guide, "f",
            [&] { find(query("campeonato")); },
            [&]() -> auto& { return find(query("campeonato f")); },
            scan.Find(query("campeonato f")), "2x") &&
        Compare(
            "channel filter, every channel to one, \"campeonato\" / the bare scan", guide,
            "campeonato", [&] { find(query("campeonato")); },
            [&]() -> auto& { return find(query("campeonato", channel)); },
            scan.Find(query("campeonato", channel)), "2x") &&
        Compare(
            "day filter, today to tomorrow, \"campeonato\" / the bare scan", guide, "campeonato",
            [&] { find(query("campeonato", {}, today)); },
            [&]() -> auto& { return find(query("campeonato", {}, today + days{1})); },
            scan.Find(query("campeonato", {}, today + days{1})), "2x");
    if (!right) {
        return 1;
    }
    std::printf("For comparison:\n");
    Compare(
        "the first letter, \"c\", a fresh search / the bare scan", guide, "c",
        [&] { search.Forget(); }, [&]() -> auto& { return find(query("c")); },
        scan.Find(query("c")), nullptr);
    Compare(
        "every programme not ended, no words / the bare scan", guide, "c",
        [&] { search.Forget(); }, [&]() -> auto& { return find(query("")); }, scan.Find(query("")),
        nullptr);
    ManyWords(zone, now);
    return 0;
}
