// Series and favourites on a large guide, each figure against its baseline in
// the same run:
//
//   rolmena_rules_bench
//
// The guide is generated in memory: 200 channels over 7 days, 50,000
// programmes, titles drawn from 3,000 series (a third with "- Ep. N"),
// descriptions of about 250 characters whose words come the most usual the
// most often (Zipf), as real ones do. Rules are generated from the same
// words: most look for a series' title, some for words of the descriptions,
// some keep to channels, weekdays, a start window or leave words out, a few
// are regular expressions.
//
//   - Evaluating 300 rules (indexing the guide, then finding every rule's
//     showings) against a naive pass (folding every programme's texts, then
//     looking through them for every rule). Every rule's answer is checked
//     against the naive one.
//   - 1,000 rules against 300.
//   - The rule window's preview after each letter typed, against the guide
//     window's search (GuideSearch::Find, narrowing as the window does) for
//     the same text.
//
// Times are the thread's CPU time, which on a shared machine leaves out the
// time spent waiting for a processor; the evaluations' ratios are the fastest
// turns' (other work only ever adds time), with the medians beside them; the
// preview's are the medians of each letter's turns. Prints the ratios in
// bench/ratios.sh's style.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "guide/guide_index.h"
#include "guide/series_key.h"
#include "guide/text_fold.h"
#include "rules/planner.h"

namespace {

using rolmena::guide::Guide;
using rolmena::guide::Instant;
using rolmena::rules::FoundShowings;
using rolmena::rules::Rule;
using rolmena::rules::RuleIndex;
using rolmena::rules::RuleInputs;

constexpr int kChannels = 200;
constexpr int kDays = 7;
constexpr int kProgrammesPerChannel = 250;

// Every instant maps to the same offset, three hours behind UTC with no changes over the year, so
// wall-clock conversions of start times give the same answer for both the rules and the guide
// window's index.
class FixedZone : public rolmena::ZoneRules {
  public:
    std::chrono::seconds OffsetAt(std::chrono::sys_seconds) const override {
        return std::chrono::hours{-3};
    }
};
// One shared zone for the rule inputs, the naive pass and the guide index, so all sides turn an
// instant into the same weekday and minute.
const FixedZone kZone;

// Reads the calling thread's CPU clock rather than wall time, so time the thread spends waiting
// for a processor is left out of every figure.
double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Measures `work` as the difference of two thread CPU readings; calls may nest, and the outer
// figure then includes the inner one, as Evaluate relies on.
double Timed(const std::function<void()>& work) {
    const double before = ThreadSeconds();
    work();
    return ThreadSeconds() - before;
}

// Both Median and Fastest need at least one time recorded. Median takes the element at size/2 of a
// sorted copy: of 7 times the fourth, of 4 times the third (the upper middle).
struct Times {
    std::vector<double> seconds;
    double Median() const {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Fastest() const { return *std::min_element(seconds.begin(), seconds.end()); }
};

// Pads the label to 72 columns and prints the ratio with two decimals and an x, then the goal only
// when one is given.
void Row(const std::string& what, double ratio, const char* goal = nullptr) {
    std::printf("%-72s %7.2fx", what.c_str(), ratio);
    if (goal != nullptr) {
        std::printf("   goal <= %s", goal);
    }
    std::printf("\n");
}

// Words made of syllables, some with accents, each once.
std::vector<std::string> MakeWords(std::mt19937& random, std::size_t count) {
    // 56 syllables, the last few multi-byte in UTF-8, so generated words exercise folding of
    // accented letters.
    static const char* const kSyllables[] = {
        "ba", "be", "bi", "bo", "ca", "ce", "ci", "co",  "da",  "de", "di",  "do",  "fa", "fe",
        "fi", "ga", "go", "la", "le", "li", "lo", "ma",  "me",  "mi", "mo",  "na",  "ne", "ni",
        "no", "pa", "pe", "pi", "po", "ra", "re", "ri",  "ro",  "sa", "se",  "si",  "so", "ta",
        "te", "ti", "to", "va", "ve", "vi", "vo", "ção", "ões", "ão", "lha", "nho", "é",  "ú"};
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    // The loop only ends once `count` distinct words exist; a word built twice from different
    // syllables is kept once through `seen`.
    while (words.size() < count) {
        std::string word;
        // Each word takes 2, 3 or 4 syllables (2 + random() % 3).
        for (unsigned at = 0, syllables = 2 + random() % 3; at < syllables; ++at) {
            word += kSyllables[random() % std::size(kSyllables)];
        }
        if (seen.insert(word).second) {
            words.push_back(word);
        }
    }
    return words;
}

// Only an ASCII a to z first byte is raised to upper case; a word starting with an accented
// syllable such as "é" comes back unchanged.
std::string Capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') {
        word[0] = char(word[0] - 'a' + 'A');
    }
    return word;
}

// What the rules are later generated from: the series titles drawn for programme titles and the
// ranked description vocabulary, plus the guide's first instant.
struct Generated {
    Guide guide;
    std::vector<std::string> series;      // titles without markers
    std::vector<std::string> vocabulary;  // description words, the most usual first
    Instant first;
};

// The fixed seed makes every run build the same guide, so figures from different runs describe the
// same data.
Generated MakeGuide() {
    std::mt19937 random(20261213);
    Generated made;
    made.vocabulary = MakeWords(random, 8000);
    std::vector<double> weights;
    // Zipf weights 1/rank: the word of rank 1 weighs 1, rank 2 weighs 0.5, so the first word is
    // drawn about twice as often as the second.
    for (std::size_t rank = 1; rank <= made.vocabulary.size(); ++rank) {
        weights.push_back(1.0 / static_cast<double>(rank));
    }
    std::discrete_distribution<std::size_t> usual(weights.begin(), weights.end());
    // Title words come from a separate draw of 4,000, continuing the same generator after the
    // vocabulary.
    const std::vector<std::string> titleWords = MakeWords(random, 4000);
    const char* const kLinks[] = {"de", "da", "do", "e", "em", "com"};
    // 3,000 series titles of 1 to 3 capitalised words; before each word after the first, one time
    // in three a linking word is put in. Titles are not checked for repeats.
    for (int at = 0; at < 3000; ++at) {
        std::string title = Capitalised(titleWords[random() % titleWords.size()]);
        for (unsigned word = 1, words = 1 + random() % 3; word < words; ++word) {
            if (random() % 3 == 0) {
                title.append(" ").append(kLinks[random() % std::size(kLinks)]);
            }
            title.append(" ").append(Capitalised(titleWords[random() % titleWords.size()]));
        }
        made.series.push_back(title);
    }
    // The first 3,000 Zipf weights, so series 0 is the most shown, series 1 half as often, and so
    // on.
    std::discrete_distribution<std::size_t> popular(
        weights.begin(), weights.begin() + std::ptrdiff_t(made.series.size()));

    // Monday 4 May 2026, 00:00 in Brasília.
    made.first =
        Instant(std::chrono::sys_days(std::chrono::year(2026) / 5 / 4)) + std::chrono::hours{3};
    // 7 days of 86,400 seconds, 604,800 seconds shared out evenly over each channel's 250
    // programmes.
    const std::int64_t span = std::int64_t(kDays) * 86400;
    for (int channel = 1; channel <= kChannels; ++channel) {
        const std::string id = "canal-" + std::to_string(channel);
        made.guide.DescribeChannel(id, {"Canal " + std::to_string(channel)});
        for (int at = 0; at < kProgrammesPerChannel; ++at) {
            const std::string& series = made.series[popular(random)];
            std::string title = series;
            if (random() % 3 == 0) {
                title += " - Ep. " + std::to_string(1 + random() % 200);
            }
            std::string description;
            while (description.size() < 250) {
                description += (description.empty() ? "" : " ") + made.vocabulary[usual(random)];
            }
            const std::string subTitle =
                random() % 5 == 0 ? Capitalised(made.vocabulary[usual(random)]) : std::string();
            rolmena::guide::NewProgramme programme;
            programme.channelId = id;
            // Programme `at` starts span * at / 250 seconds in, shifted by channel % 7 minutes:
            // channel 3's tenth programme (at = 10) starts 24,192 + 180 seconds after `first`.
            programme.start = made.first + std::chrono::seconds(span * at / kProgrammesPerChannel +
                                                                60 * (channel % 7));
            // Each programme lasts 604,800 / 250 = 2,419 seconds after integer division, so a
            // channel's programmes sit back to back with a 0.2 second drift each.
            programme.stop = programme.start + std::chrono::seconds(span / kProgrammesPerChannel);
            programme.title = title;
            programme.subTitle = subTitle;
            programme.description = description;
            made.guide.AddProgramme(programme);
        }
    }
    // Settle is called once every programme has been added, before the guide is indexed or read.
    made.guide.Settle();
    return made;
}

// The seed is passed in so the 300- and 1,000-rule sets differ yet stay the same from run to run.
std::vector<Rule> MakeRules(const Generated& made, std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Rule> rules;
    while (rules.size() < count) {
        Rule rule;
        // The same mix in any number of rules: 70 in 100 for series, 27
        // for words of descriptions, 3 patterns.
        const unsigned kind = unsigned(rules.size() * 37 % 100);
        // Since 37 and 100 share no factor, rules.size() * 37 % 100 runs through every value 0 to
        // 99 once in each 100 rules: exactly 70 series, 27 description and 3 pattern rules; rule 2
        // gives 74 (words), rule 81 gives 97 (a pattern).
        if (kind < 70) {
            // A series: its title's first word or two.
            std::vector<std::string> words;
            rolmena::guide::ForEachWord(
                made.series[random() % made.series.size()],
                [&words](std::string_view word) { words.emplace_back(word); });
            // The first word always, the second one time in two when the title has one.
            rule.words = words[0] + (words.size() > 1 && random() % 2 ? " " + words[1] : "");
        } else if (kind < 97) {
            // Words of the descriptions, neither the most usual nor rare.
            rule.where = rolmena::rules::Where::AllTexts;
            // Ranks 50 to 2,049: the 50 most usual words are skipped, and so are the rarest.
            rule.words =
                made.vocabulary[50 + random() % 2000] + " " + made.vocabulary[50 + random() % 2000];
        } else {
            rule.regularExpression = true;
            std::vector<std::string> words;
            rolmena::guide::ForEachWord(
                made.series[random() % made.series.size()],
                [&words](std::string_view word) { words.emplace_back(word); });
            // Anchored with ^ at the start of the title and matched against the unfolded title
            // text, so the capitalised word is kept as it is.
            rule.words = "^" + words[0];
        }
        // One rule in ten keeps to three channel numbers drawn from 1 to 200, possibly repeating
        // one.
        if (random() % 10 == 0) {
            for (int at = 0; at < 3; ++at) {
                rule.channels.push_back(1 + int(random() % kChannels));
            }
        }
        if (random() % 10 == 0) {
            // Five of the seven weekday bits set, and a start window from minute 20 * 60 = 1200 to
            // 23 * 60 + 30 = 1410.
            rule.weekdays = std::uint8_t(0b0111110);
            rule.window = rolmena::rules::StartWindow{20 * 60, 23 * 60 + 30};
        }
        if (random() % 20 == 0) {
            // One rule in twenty leaves out one of the 200 most usual words, which often appear in
            // the descriptions.
            rule.excludedWords = made.vocabulary[random() % 200];
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// The naive way: each rule against each programme's folded texts.
struct Naive {
    // Held by reference, so `made` and `inputs` must outlive the pass; titles and texts must be
    // filled for every programme (foldTexts in main) before Find.
    const Generated& made;
    const RuleInputs& inputs;
    std::vector<std::string> titles;  // folded
    std::vector<std::string> texts;   // folded title, sub-title and description

    // Tries each occurrence of `word` in turn and accepts the first one not joined to a word byte
    // on either side. In "dedo de", "de" at 0 is followed by d and rejected; the next at 5 follows
    // a space and ends the text, so it holds.
    static bool HoldsWord(const std::string& text, const std::string& word) {
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1)) {
            // Only ASCII lowercase letters, digits and bytes of 0x80 and up count as word bytes,
            // so accented letters never split a word and the texts are expected folded.
            const auto isWordByte = [](char c) {
                return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9');
            };
            const bool starts = at == 0 || !isWordByte(text[at - 1]);
            const bool ends =
                at + word.size() == text.size() || !isWordByte(text[at + word.size()]);
            if (starts && ends) {
                return true;
            }
        }
        return false;
    }

    // Every folded word must appear whole in the title or in all texts, or the pattern must match
    // the title; channel, weekday and window limits filter first. Excluded words mark a showing
    // rather than drop it.
    FoundShowings Find(const Rule& rule) const {
        FoundShowings found;
        std::vector<std::string> words;
        rolmena::guide::ForEachWord(rolmena::guide::FoldText(rule.words),
                                    [&words](std::string_view word) { words.emplace_back(word); });
        std::vector<std::string> excluded;
        rolmena::guide::ForEachWord(
            rolmena::guide::FoldText(rule.excludedWords),
            [&excluded](std::string_view word) { excluded.emplace_back(word); });
        std::optional<rolmena::rules::TitlePattern> pattern;
        if (rule.regularExpression) {
            // std::get throws if Compile gave back anything other than a pattern, ending the run.
            pattern = std::get<rolmena::rules::TitlePattern>(
                rolmena::rules::TitlePattern::Compile(rule.words));
        }
        const Guide& guide = made.guide;
        std::vector<std::uint32_t> programmes;
        for (std::uint32_t programme = 0; programme < guide.ProgrammeCount(); ++programme) {
            const auto& record = guide.RecordAt(programme);
            if (!rule.channels.empty()) {
                // Channel numbers are looked up by the record's channel position; a channel
                // without a number fails every channel-limited rule.
                const auto number = inputs.catalogueNumbers[record.channel];
                if (!number || std::find(rule.channels.begin(), rule.channels.end(), *number) ==
                                   rule.channels.end()) {
                    continue;
                }
            }
            const Instant start{std::chrono::seconds(record.start)};
            // The wall-clock conversion is paid only by rules that set a window or weekdays.
            if ((rule.window || rule.weekdays != rolmena::rules::kEveryWeekday) &&
                !rule.TakesStart(rolmena::ToWallClock(start, inputs.zone))) {
                continue;
            }
            const std::string& text =
                rule.where == rolmena::rules::Where::Title ? titles[programme] : texts[programme];
            const bool matches =
                pattern ? pattern->Find(guide.Text(record.title)) ==
                              rolmena::rules::TitlePattern::Match::Yes
                        : std::all_of(words.begin(), words.end(), [&](const std::string& word) {
                              return HoldsWord(text, word);
                          });
            if (matches) {
                programmes.push_back(programme);
            }
        }
        // Sorted by start, then channel, then programme number, which makes the order total and
        // lets SameShowings compare element by element.
        std::sort(programmes.begin(), programmes.end(), [&guide](std::uint32_t a, std::uint32_t b) {
            const auto& left = guide.RecordAt(a);
            const auto& right = guide.RecordAt(b);
            return std::tie(left.start, left.channel, a) < std::tie(right.start, right.channel, b);
        });
        for (const std::uint32_t programme : programmes) {
            const std::string& text =
                rule.where == rolmena::rules::Where::Title ? titles[programme] : texts[programme];
            const bool out =
                std::any_of(excluded.begin(), excluded.end(),
                            [&](const std::string& word) { return HoldsWord(text, word); });
            found.showings.push_back({programme, out});
        }
        return found;
    }
};

// Equal only when both lists have the same length and agree, in order, on each programme and its
// excluded flag.
bool SameShowings(const FoundShowings& a, const FoundShowings& b) {
    return a.showings.size() == b.showings.size() &&
           std::equal(a.showings.begin(), a.showings.end(), b.showings.begin(),
                      [](const auto& x, const auto& y) {
                          return x.programme == y.programme &&
                                 x.excludedByWords == y.excludedByWords;
                      });
}

// Timed work stores its counts here, so that the compiler keeps the work.
volatile std::size_t sink = 0;

std::vector<std::optional<int>> CatalogueNumbersOf(const Guide& guide) {
    // "canal-N" is the catalogue's N.
    std::vector<std::optional<int>> numbers;
    for (const rolmena::guide::Channel& channel : guide.Channels()) {
        // substr(6) drops the six characters of "canal-": "canal-17" gives 17, in the guide's
        // channel order.
        numbers.push_back(std::stoi(channel.id.substr(6)));
    }
    return numbers;
}

// Indexes the guide and finds every rule's showings: the whole time, and in
// `findOnly` the finding alone.
double Evaluate(const Generated& made, const std::vector<Rule>& rules, double& findOnly) {
    // One day past the guide's 7, so every programme, the last starting at most six minutes plus
    // one slot before day 7 ends, falls in the range, as in the naive pass, which has no range.
    const Instant until = made.first + std::chrono::days{kDays + 1};
    return Timed([&] {
        // Built inside the timed work, so the total covers indexing; main subtracts the finding
        // time to show indexing alone.
        const RuleIndex index(made.guide);
        const RuleInputs inputs{made.guide, index, CatalogueNumbersOf(made.guide), kZone};
        rolmena::rules::RuleFinder finder(inputs);
        findOnly = Timed([&] {
            std::size_t found = 0;
            for (const Rule& rule : rules) {
                found += finder.Find(rule, made.first, until).showings.size();
            }
            sink = found;
        });
    });
}

}  // namespace

int main() {
    std::printf("Series and favourites: %d channels, %d days, %d programmes\n", kChannels, kDays,
                kChannels * kProgrammesPerChannel);
    const Generated made = MakeGuide();
    const RuleIndex index(made.guide);
    // These inputs serve the correctness check, the naive pass, planning and the preview; Evaluate
    // builds its own.
    const RuleInputs inputs{made.guide, index, CatalogueNumbersOf(made.guide), kZone};
    const std::vector<Rule> rules300 = MakeRules(made, 300, 300);
    const std::vector<Rule> rules1000 = MakeRules(made, 1000, 1000);

    // Starts with empty texts; foldTexts clears and refills them, so it can be timed again on
    // later turns.
    Naive naive{made, inputs, {}, {}};
    // What the naive pass needs of the guide: its texts folded, as the index
    // is what the rules need; timed apart.
    const auto foldTexts = [&] {
        naive.titles.clear();
        naive.texts.clear();
        for (std::uint32_t programme = 0; programme < made.guide.ProgrammeCount(); ++programme) {
            const auto& record = made.guide.RecordAt(programme);
            naive.titles.push_back(rolmena::guide::FoldText(made.guide.Text(record.title)));
            // Fields are joined by a newline, which is not a word byte, so no word runs across
            // title, sub-title and description.
            naive.texts.push_back(naive.titles.back() + "\n" +
                                  rolmena::guide::FoldText(made.guide.Text(record.subTitle)) +
                                  "\n" +
                                  rolmena::guide::FoldText(made.guide.Text(record.description)));
        }
    };
    foldTexts();

    // Every rule finds what the naive pass finds.
    {
        rolmena::rules::RuleFinder finder(inputs);
        std::size_t found = 0;
        for (const Rule& rule : rules300) {
            const FoundShowings ours =
                finder.Find(rule, made.first, made.first + std::chrono::days{kDays + 1});
            // On the first disagreement the run stops with status 1; the naive pass runs again
            // only to print its count.
            if (!SameShowings(ours, naive.Find(rule))) {
                std::fprintf(
                    stderr, "rule \"%s\": the index found %zu showings, the naive pass %zu\n",
                    rule.words.c_str(), ours.showings.size(), naive.Find(rule).showings.size());
                return 1;
            }
            found += ours.showings.size();
        }
        std::printf("  300 rules find %zu showings, as the naive pass does\n", found);
    }

    // Index and evaluate against the naive pass; 300 rules and 1,000.
    Times ours300;
    Times find300;
    Times ours1000;
    Times find1000;
    Times naive300;
    Times folding;
    // Seven turns of the indexed evaluation; the naive side runs only on turns 0, 2, 4 and 6,
    // giving it four times.
    for (int turn = 0; turn < 7; ++turn) {
        double findOnly = 0;
        ours300.seconds.push_back(Evaluate(made, rules300, findOnly));
        find300.seconds.push_back(findOnly);
        ours1000.seconds.push_back(Evaluate(made, rules1000, findOnly));
        find1000.seconds.push_back(findOnly);
        if (turn % 2 == 0) {
            folding.seconds.push_back(Timed(foldTexts));
            naive300.seconds.push_back(Timed([&] {
                std::size_t found = 0;
                for (const Rule& rule : rules300) {
                    found += naive.Find(rule).showings.size();
                }
                sink = found;
            }));
        }
    }
    // The fastest turns: other work on a shared machine only ever adds time.
    // Each side pays for what it makes of the guide first: the rules' index,
    // the naive pass's folded texts.
    Row("evaluate 300 rules (index, then find) / a naive pass (fold, then look)",
        ours300.Fastest() / (folding.Fastest() + naive300.Fastest()), "0.15x");
    // Indexing is shown as the fastest total minus the fastest finding, which may come from
    // different turns.
    std::printf(
        "  (fastest %.1f ms, indexing %.1f ms and finding %.1f ms; the naive pass %.0f ms, "
        "folding %.0f ms and looking %.0f ms; medians %.2fx)\n",
        ours300.Fastest() * 1e3, (ours300.Fastest() - find300.Fastest()) * 1e3,
        find300.Fastest() * 1e3, (folding.Fastest() + naive300.Fastest()) * 1e3,
        folding.Fastest() * 1e3, naive300.Fastest() * 1e3,
        ours300.Median() / (folding.Median() + naive300.Median()));
    Row("  for comparison: finding alone / looking alone", find300.Fastest() / naive300.Fastest());
    Row("  for comparison: index, then find / looking alone",
        ours300.Fastest() / naive300.Fastest());
    Row("evaluate 1,000 rules / 300 rules", ours1000.Fastest() / ours300.Fastest(), "3.5x");
    std::printf("  (fastest %.1f ms, of which finding %.1f ms; medians %.2fx)\n",
                ours1000.Fastest() * 1e3, find1000.Fastest() * 1e3,
                ours1000.Median() / ours300.Median());
    Row("  for comparison: finding alone, 1,000 rules / 300 rules",
        find1000.Fastest() / find300.Fastest());

    // Judging and planning, for comparison.
    {
        // Empty listing and history, and "now" at noon on 3 May, before the guide's first
        // programme; of three timed plans the median is the second fastest.
        rolmena::Listing listing;
        rolmena::rules::History history;
        const rolmena::DateTime now{std::chrono::year(2026) / 5 / 3, 12, 0};
        Times plan;
        std::size_t added = 0;
        for (int turn = 0; turn < 3; ++turn) {
            plan.seconds.push_back(Timed([&] {
                added = rolmena::rules::PlanRules(rules300, inputs, listing, history, now)
                            .Count(rolmena::rules::Verdict::Add);
            }));
        }
        std::printf(
            "  for comparison: a whole plan of 300 rules (every showing judged): %.1f ms, "
            "%zu additions\n",
            plan.Median() * 1e3, added);
        std::printf("  the rules' index in memory: %.1f MB, the guide's %.1f MB\n",
                    double(index.BytesHeld()) / 1e6, double(made.guide.BytesHeld()) / 1e6);
    }

    // The preview after each letter typed, against the guide window's search.
    {
        // The guide window's index is built with the same zone and fed the guide before any
        // search.
        rolmena::guide::GuideIndex guideIndex(kZone);
        guideIndex.Update(made.guide);
        rolmena::Listing listing;
        rolmena::rules::History history;
        rolmena::rules::RulePreview preview(inputs, listing, history);
        const rolmena::DateTime now{std::chrono::year(2026) / 5 / 3, 12, 0};
        // The same moment as `now`, as an instant in kZone, so the preview and the search see the
        // same present.
        const Instant nowInstant = rolmena::ToInstant(rolmena::ToLocalMinute(now), kZone).instant;
        std::mt19937 random(7);
        std::vector<std::string> typed;
        for (int at = 0; at < 6; ++at) {
            // Six folded titles drawn from the 200 most shown series, then two description words
            // of ranks 300 and 900.
            typed.push_back(rolmena::guide::FoldText(made.series[random() % 200]));
        }
        typed.push_back(made.vocabulary[300] + " " + made.vocabulary[900]);
        double previewTotal = 0;
        double searchTotal = 0;
        double worst = 0;
        std::size_t letters = 0;
        for (std::size_t which = 0; which < typed.size(); ++which) {
            const std::string& text = typed[which];
            // The series by their titles, the last by words of descriptions.
            const auto where = which + 1 == typed.size() ? rolmena::rules::Where::AllTexts
                                                         : rolmena::rules::Where::Title;
            std::vector<Times> previewTimes(text.size());
            std::vector<Times> searchTimes(text.size());
            // A fresh GuideSearch each turn, kept across that turn's growing prefixes so it can
            // narrow from the last result. Prefixes grow a byte at a time, so a multi-byte letter
            // takes two steps.
            for (int turn = 0; turn < 15; ++turn) {
                rolmena::guide::GuideSearch search;
                for (std::size_t length = 1; length <= text.size(); ++length) {
                    const std::string prefix = text.substr(0, length);
                    Rule rule;
                    rule.words = prefix;
                    rule.where = where;
                    previewTimes[length - 1].seconds.push_back(
                        Timed([&] { sink = preview.Show(rule, now).showings.size(); }));
                    rolmena::guide::GuideQuery query;
                    query.words = prefix;
                    query.now = nowInstant;
                    searchTimes[length - 1].seconds.push_back(
                        Timed([&] { sink = search.Find(made.guide, guideIndex, query).size(); }));
                }
            }
            // Each letter's figures are medians of its 15 turns (the eighth fastest); `worst`
            // keeps the largest per-letter ratio of preview to search.
            for (std::size_t at = 0; at < text.size(); ++at) {
                previewTotal += previewTimes[at].Median();
                searchTotal += searchTimes[at].Median();
                worst = std::max(worst, previewTimes[at].Median() / searchTimes[at].Median());
                // Setting ROLMENA_BENCH_LETTERS to any value prints every letter's two medians.
                if (std::getenv("ROLMENA_BENCH_LETTERS") != nullptr) {
                    std::printf("  \"%s\": %.3f ms against %.3f ms\n",
                                text.substr(0, at + 1).c_str(), previewTimes[at].Median() * 1e3,
                                searchTimes[at].Median() * 1e3);
                }
                ++letters;
            }
        }
        // The ratio of summed per-letter medians, so long texts weigh more than short ones.
        Row("preview a rule after each letter typed / the guide window's search",
            previewTotal / searchTotal, "2x");
        std::printf(
            "  (%zu letters of %zu texts: %.2f ms a letter against %.2f ms; the worst "
            "letter %.2fx)\n",
            letters, typed.size(), previewTotal / double(letters) * 1e3,
            searchTotal / double(letters) * 1e3, worst);
    }
    return 0;
}
