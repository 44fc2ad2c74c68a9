/*
 * Builds an inverted index from words to programmes over one guide, and uses it to find the
 * showings a rule picks. RuleIndex's constructor scans each programme's title, subtitle and
 * description once, numbering each folded word in words_. It then groups (word, programme) pairs
 * into two offset tables: one for titles only, and one for all texts. RuleFinder::Find intersects
 * the sorted programme lists of a rule's words, or runs a title pattern over each distinct title.
 * It then filters by time, channel, weekday and window, orders the results by start and channel,
 * and flags the ones holding excluded words. RuleFinder keeps hour offsets, folded titles and
 * compiled patterns between calls.
 */
#include "rules/rule_index.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>
#include <variant>

#include "guide/series_key.h"
#include "guide/text_fold.h"

namespace rolmena::rules {

namespace {

using std::chrono::seconds;

// Groups (word, programme) pairs by word, keeping the programmes' order.
void Group(const std::vector<std::uint64_t>& pairs, std::size_t words,
           std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& programmes) {
    // A counting sort. Counts go into offsets[word + 1], and prefix sums turn them into starts.
    // For example, the pairs (0,3), (1,5) and (0,7) over two words give counts [0,2,1], offsets
    // [0,2,3] and programmes [3,7,5]. Pairs arrive in rising programme order, so each word's list
    // comes out ascending, which Holds needs.
    offsets.assign(words + 1, 0);
    for (const std::uint64_t pair : pairs) {
        ++offsets[(pair >> 32) + 1];
    }
    for (std::size_t word = 0; word < words; ++word) {
        offsets[word + 1] += offsets[word];
    }
    programmes.resize(pairs.size());
    // The next free slot for each word, starting at its offset.
    std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
    for (const std::uint64_t pair : pairs) {
        programmes[next[pair >> 32]++] = static_cast<std::uint32_t>(pair);
    }
}

// Whether a sorted list holds the programme.
bool Holds(std::span<const std::uint32_t> programmes, std::uint32_t programme) {
    // Correct only on ascending lists, which Group produces.
    return std::binary_search(programmes.begin(), programmes.end(), programme);
}

// The words of a text as guide::ForEachWord gives them, each with whether it
// is its own folding (nothing but a-z and 0-9) and its WordTable::HashOf, worked out in the
// same pass. Letters of Latin-1 (most of Portuguese's accents) are told at
// once; the rest asks ICU, through ForEachWord's own test.
template <typename Each>
void ScanWords(std::string_view text, Each&& each) {
    // kApart is 0, so every ASCII byte the table leaves unset separates words. Lowercase letters
    // and digits are plain, while uppercase letters belong to words but still need folding.
    enum : std::uint8_t { kApart, kPlain, kOther };
    static constexpr auto kKinds = [] {
        std::array<std::uint8_t, 128> kinds{};
        for (int c = 'a'; c <= 'z'; ++c) {
            kinds[std::size_t(c)] = kPlain;
        }
        for (int c = '0'; c <= '9'; ++c) {
            kinds[std::size_t(c)] = kPlain;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            kinds[std::size_t(c)] = kOther;
        }
        return kinds;
    }();
    // Read as unsigned bytes so that the 0x80 tests and the table index work for any input.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // The character at `at`, outside ASCII: its length, and whether it is
    // a word's.
    struct Character {
        std::size_t length;
        bool inWord;
    };
    const auto character = [&](std::size_t at) -> Character {
        if (bytes[at] == 0xC3 && at + 1 < size && (bytes[at + 1] & 0xC0) == 0x80) {
            // U+00C0..U+00FF: letters, but for "×" and "÷".
            return {2, bytes[at + 1] != 0x97 && bytes[at + 1] != 0xB7};
        }
        char32_t codePoint = 0;
        const std::size_t length =
            guide::detail::DecodeUtf8(text.data() + at, size - at, codePoint);
        return {length, guide::detail::IsWordCodePoint(codePoint)};
    };
    std::size_t at = 0;
    while (at < size) {
        // What sets words apart, passed over.
        while (at < size && bytes[at] < 0x80 && kKinds[bytes[at]] == kApart) {
            ++at;
        }
        if (at == size) {
            break;
        }
        // A word may not start on a non-word character; such a character is skipped by its whole
        // encoded length.
        if (bytes[at] >= 0x80) {
            const Character first = character(at);
            if (!first.inWord) {
                at += first.length;
                continue;
            }
        }
        // A word, to its end.
        const std::size_t start = at;
        // Stays true only while every byte is a lowercase letter or digit. Any uppercase letter or
        // non-ASCII character makes the word need folding.
        bool plain = true;
        std::uint32_t hash = WordTable::kHashStart;
        while (at < size) {
            const unsigned char byte = bytes[at];
            if (byte < 0x80) {
                const std::uint8_t kind = kKinds[byte];
                if (kind == kApart) {
                    break;
                }
                plain = plain && kind == kPlain;
                // The hash covers the bytes as written, so for a plain word it is the hash of its
                // folded form, and the constructor can intern that word without hashing it again.
                hash = WordTable::HashStep(hash, byte);
                ++at;
                continue;
            }
            const Character next = character(at);
            if (!next.inWord) {
                break;
            }
            plain = false;
            for (const std::size_t end = at + next.length; at < end; ++at) {
                hash = WordTable::HashStep(hash, bytes[at]);
            }
        }
        // The view points into `text`, which the guide owns.
        each(text.substr(start, at - start), plain, hash);
    }
}

// Folds the whole text first, then drops repeats while keeping first-seen order, so "novela
// novela" gives one word and Find intersects its list once.
std::vector<std::string> FoldedWordsOf(std::string_view utf8) {
    std::vector<std::string> words;
    const std::string folded = guide::FoldText(utf8);
    guide::ForEachWord(folded, [&words](std::string_view word) {
        if (std::find(words.begin(), words.end(), word) == words.end()) {
            words.emplace_back(word);
        }
    });
    return words;
}

}  // namespace

RuleIndex::RuleIndex(const guide::Guide& guide) : guide_(&guide) {
    // Each word as written leads to its folded number, so that a word is
    // folded once however often it comes.
    WordTable asWritten;
    // Indexed by the numbers asWritten gives out: for each written form, its folded number in
    // words_.
    std::vector<std::uint32_t> foldedOf;
    const auto numberOf = [&](std::string_view word, bool plain,
                              std::uint32_t hash) -> std::uint32_t {
        // A plain word is already its own folding, so it goes straight into words_ with the hash
        // from the scan, and FoldText is skipped.
        if (plain) {
            return words_.Intern(word, hash);
        }
        const std::size_t known = asWritten.Count();
        const std::uint32_t written = asWritten.Intern(word, hash);
        // Intern hands a new word the next number, so a number equal to the count before means
        // first sight. For example, the first "Jornal" gets 0, and foldedOf[0] becomes the number
        // of "jornal".
        if (written == known) {
            foldedOf.push_back(words_.Intern(guide::FoldText(word)));
        }
        return foldedOf[written];
    };

    // Titles repeat: each distinct one is numbered, and its words found once.
    std::unordered_map<guide::TextId, std::uint32_t> titleNumbers;
    // The word numbers of title t sit at titleWords[titleWordStarts[t]] up to titleWordStarts[t +
    // 1]; the leading 0 opens title 0.
    std::vector<std::uint32_t> titleWordStarts{0};
    std::vector<std::uint32_t> titleWords;

    std::vector<std::uint64_t> titlePairs;
    std::vector<std::uint64_t> textPairs;
    // The last programme + 1 that each word was paired with, so that a word
    // met twice in one programme is kept once.
    std::vector<std::uint32_t> lastInTitle;
    std::vector<std::uint32_t> lastInText;
    // last[word] holds the programme number plus one, so 0 means never paired. The vector doubles
    // when a word number outgrows it.
    const auto pair = [&](std::vector<std::uint64_t>& pairs, std::vector<std::uint32_t>& last,
                          std::uint32_t word, std::uint32_t programme) {
        if (word >= last.size()) {
            last.resize(std::max<std::size_t>(word + 1, last.size() * 2), 0);
        }
        if (last[word] != programme + 1) {
            last[word] = programme + 1;
            pairs.push_back(std::uint64_t(word) << 32 | programme);
        }
    };

    const std::size_t count = guide.ProgrammeCount();
    // Reserves are size guesses only; the vectors still grow past them.
    textPairs.reserve(count * 32);
    titlePairs.reserve(count * 4);
    titleOf_.reserve(count);
    for (std::uint32_t programme = 0; programme < count; ++programme) {
        const guide::ProgrammeRecord& record = guide.RecordAt(programme);
        const Instant start{seconds(record.start)};
        // firstStart_ is the earliest start, which LocalStart counts hours from; lastStart_ is the
        // latest.
        if (programme == 0 || start < firstStart_) {
            firstStart_ = start;
        }
        if (programme == 0 || start > lastStart_) {
            lastStart_ = start;
        }
        // Titles are keyed by TextId, and a new one takes the next title number.
        const auto [title, added] =
            titleNumbers.try_emplace(record.title, std::uint32_t(titleTexts_.size()));
        if (added) {
            titleTexts_.push_back(record.title);
            ScanWords(guide.Text(record.title),
                      [&](std::string_view word, bool plain, std::uint32_t hash) {
                          titleWords.push_back(numberOf(word, plain, hash));
                      });
            titleWordStarts.push_back(std::uint32_t(titleWords.size()));
        }
        titleOf_.push_back(title->second);
        for (std::uint32_t at = titleWordStarts[title->second];
             at < titleWordStarts[title->second + 1]; ++at) {
            pair(titlePairs, lastInTitle, titleWords[at], programme);
            // Title words also go into the text lists, so InTexts covers the title, subtitle and
            // description.
            pair(textPairs, lastInText, titleWords[at], programme);
        }
        // Subtitles and descriptions are scanned for every programme; only titles are scanned once
        // per distinct text.
        for (const guide::TextId text : {record.subTitle, record.description}) {
            ScanWords(guide.Text(text), [&](std::string_view word, bool plain, std::uint32_t hash) {
                pair(textPairs, lastInText, numberOf(word, plain, hash), programme);
            });
        }
    }
    // Both tables are sized by the final word count, so every word number has offsets, and a word
    // found only outside titles has an empty title list.
    Group(titlePairs, words_.Count(), titleOffsets_, titleProgrammes_);
    Group(textPairs, words_.Count(), textOffsets_, textProgrammes_);
}

std::span<const std::uint32_t> RuleIndex::InTitles(std::uint32_t word) const {
    // `word` must be less than the word count; the offsets hold one more entry than there are
    // words.
    return std::span<const std::uint32_t>(titleProgrammes_)
        .subspan(titleOffsets_[word], titleOffsets_[word + 1] - titleOffsets_[word]);
}

std::span<const std::uint32_t> RuleIndex::InTexts(std::uint32_t word) const {
    return std::span<const std::uint32_t>(textProgrammes_)
        .subspan(textOffsets_[word], textOffsets_[word + 1] - textOffsets_[word]);
}

std::size_t RuleIndex::BytesHeld() const {
    // Counts vector capacities, not sizes.
    return words_.BytesHeld() +
           (titleOffsets_.capacity() + titleProgrammes_.capacity() + textOffsets_.capacity() +
            textProgrammes_.capacity() + titleOf_.capacity()) *
               sizeof(std::uint32_t) +
           titleTexts_.capacity() * sizeof(guide::TextId);
}

// One entry per guide channel, in guide order, so Find can index it by record.channel. A channel
// given nullopt never passes a rule that names channels.
std::vector<std::optional<int>> CatalogueNumbers(
    const guide::Guide& guide,
    const std::function<std::optional<int>(const guide::Channel&)>& numberOf) {
    std::vector<std::optional<int>> numbers;
    numbers.reserve(guide.Channels().size());
    for (const guide::Channel& channel : guide.Channels()) {
        numbers.push_back(numberOf(channel));
    }
    return numbers;
}

RuleFinder::RuleFinder(const RuleInputs& inputs) : inputs_(inputs) {}

RuleFinder::~RuleFinder() = default;

// Caches the zone offset per hour counted from the index's first start; 90 minutes after that
// start is hour 1. Hours beyond about a year, and hours whose offset changes within them, go
// through ToWallClock on every call.
LocalMinute RuleFinder::LocalStart(std::uint32_t programme) {
    const Instant start{seconds(inputs_.guide.RecordAt(programme).start)};
    const auto hour = (start - inputs_.index.FirstStart()) / std::chrono::hours{1};
    if (hour < 0 || hour > 24 * 366) {
        return ToWallClock(start, inputs_.zone);
    }
    if (std::size_t(hour) >= hourOffsets_.size()) {
        hourOffsets_.resize(std::size_t(hour) + 1);
    }
    std::optional<seconds>& offset = hourOffsets_[std::size_t(hour)];
    if (!offset) {
        // The same offset at both ends of the hour holds all through it.
        const Instant begins = inputs_.index.FirstStart() + std::chrono::hours{hour};
        const seconds first = inputs_.zone.OffsetAt(begins);
        if (first != inputs_.zone.OffsetAt(begins + std::chrono::hours{1} - seconds{1})) {
            // The entry stays empty here, so an hour holding a change of offset is checked again
            // on each call.
            return ToWallClock(start, inputs_.zone);
        }
        offset = first;
    }
    return std::chrono::floor<std::chrono::minutes>(
        std::chrono::local_seconds((start + *offset).time_since_epoch()));
}

std::string_view RuleFinder::FoldedTitle(std::uint32_t title) {
    // Sized on first use. foldedKnown_ is kept apart because a folded title can be empty.
    if (foldedTitles_.empty()) {
        foldedTitles_.resize(inputs_.index.TitleCount());
        foldedKnown_.resize(inputs_.index.TitleCount(), false);
    }
    if (!foldedKnown_[title]) {
        foldedTitles_[title] = guide::FoldText(inputs_.guide.Text(inputs_.index.TitleText(title)));
        foldedKnown_[title] = true;
    }
    return foldedTitles_[title];
}

const TitlePattern* RuleFinder::PatternFor(const std::string& text, std::string& problem) {
    // Compiled patterns are kept by rule text, so rules with the same text share one.
    auto [kept, added] = patterns_.try_emplace(text);
    if (added) {
        auto compiled = TitlePattern::Compile(text);
        if (auto* pattern = std::get_if<TitlePattern>(&compiled)) {
            kept->second = std::move(*pattern);
        } else {
            // Not kept: the same text gives the same reason again.
            problem = "expressão regular: " + std::get<std::string>(compiled);
            patterns_.erase(kept);
            return nullptr;
        }
    }
    return kept->second ? &*kept->second : nullptr;
}

// Returns either the showings in [from, until), ordered by start and channel, or a problem with
// nothing found.
FoundShowings RuleFinder::Find(const Rule& rule, Instant from, Instant until) {
    FoundShowings found;
    const guide::Guide& guide = inputs_.guide;
    const RuleIndex& index = inputs_.index;
    const auto listFor = [&](std::uint32_t word) {
        return rule.where == Where::Title ? index.InTitles(word) : index.InTexts(word);
    };

    // Whether a programme passes the rule's filters other than its words.
    const auto passes = [&](std::uint32_t programme) {
        const guide::ProgrammeRecord& record = guide.RecordAt(programme);
        const Instant start{seconds(record.start)};
        if (start < from || start >= until) {
            return false;
        }
        if (!rule.channels.empty()) {
            const std::optional<int>& number = inputs_.catalogueNumbers[record.channel];
            if (!number || std::find(rule.channels.begin(), rule.channels.end(), *number) ==
                               rule.channels.end()) {
                return false;
            }
        }
        return (rule.weekdays == kEveryWeekday && !rule.window) ||
               rule.TakesStart(LocalStart(programme));
    };

    std::vector<std::uint32_t> programmes;
    if (rule.regularExpression) {
        std::string problem;
        const TitlePattern* pattern = PatternFor(rule.words, problem);
        if (pattern == nullptr) {
            found.problem = problem;
            return found;
        }
        // Titles repeat: each distinct one is looked through once.
        std::vector<std::int8_t> verdicts(index.TitleCount(), -1);
        for (std::uint32_t programme = 0; programme < guide.ProgrammeCount(); ++programme) {
            if (!passes(programme)) {
                continue;
            }
            const std::uint32_t title = index.TitleNumber(programme);
            if (verdicts[title] < 0) {
                const std::string_view text = guide.Text(index.TitleText(title));
                TitlePattern::Match match = pattern->FindAsGiven(text);
                // The pattern is tried on the title as written first, and on the folded title only
                // when it fails and the title is worth folding.
                if (match == TitlePattern::Match::No && TitlePattern::WorthFolding(text)) {
                    match = pattern->FindAsGiven(FoldedTitle(title));
                }
                // A costly title stops the whole search; programmes matched so far are dropped.
                if (match == TitlePattern::Match::TooCostly) {
                    found.problem =
                        "expressão regular: a busca foi interrompida por demorar demais no "
                        "título “" +
                        std::string(guide.Text(index.TitleText(title))) + "”";
                    return found;
                }
                verdicts[title] = match == TitlePattern::Match::Yes ? 1 : 0;
            }
            if (verdicts[title] == 1) {
                programmes.push_back(programme);
            }
        }
    } else {
        std::vector<std::span<const std::uint32_t>> lists;
        for (const std::string& word : FoldedWordsOf(rule.words)) {
            const std::optional<std::uint32_t> number = index.WordNumber(word);
            if (!number) {
                return found;  // no programme holds this word
            }
            lists.push_back(listFor(*number));
        }
        // Reached only when the words fold to nothing, since an unknown word has already returned.
        if (lists.empty()) {
            found.problem = "a regra não tem palavras";
            return found;
        }
        // Walking the shortest list and binary-searching the others costs about the shortest
        // length times the log of the rest.
        std::sort(lists.begin(), lists.end(),
                  [](const auto& a, const auto& b) { return a.size() < b.size(); });
        for (const std::uint32_t programme : lists.front()) {
            bool inAll = true;
            for (std::size_t list = 1; list < lists.size() && inAll; ++list) {
                inAll = Holds(lists[list], programme);
            }
            if (inAll && passes(programme)) {
                programmes.push_back(programme);
            }
        }
    }

    std::vector<std::span<const std::uint32_t>> excluded;
    // Words unknown to the index are dropped, since no programme holds them. Programmes with
    // excluded words are flagged, not removed.
    for (const std::string& word : FoldedWordsOf(rule.excludedWords)) {
        if (const std::optional<std::uint32_t> number = index.WordNumber(word)) {
            excluded.push_back(listFor(*number));
        }
    }
    // In order of start, then channel: sorted on keys taken out once.
    struct Order {
        std::int64_t start;
        std::uint32_t channel;
        std::uint32_t programme;
        bool operator<(const Order& other) const {
            return std::tie(start, channel, programme) <
                   std::tie(other.start, other.channel, other.programme);
        }
    };
    std::vector<Order> order;
    order.reserve(programmes.size());
    for (const std::uint32_t programme : programmes) {
        const guide::ProgrammeRecord& record = guide.RecordAt(programme);
        order.push_back({record.start, record.channel, programme});
    }
    // The programme number breaks ties, so equal starts on one channel keep a fixed order.
    std::sort(order.begin(), order.end());
    for (std::size_t at = 0; at < order.size(); ++at) {
        programmes[at] = order[at].programme;
    }
    found.showings.reserve(programmes.size());
    for (const std::uint32_t programme : programmes) {
        const bool excludedByWords =
            std::any_of(excluded.begin(), excluded.end(),
                        [programme](const auto& list) { return Holds(list, programme); });
        found.showings.push_back({programme, excludedByWords});
    }
    return found;
}

}  // namespace rolmena::rules
