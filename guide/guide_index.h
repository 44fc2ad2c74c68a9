#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_zone.h"
#include "guide/guide.h"

// What the guide window looks things up in: the guide's programmes in order
// of start, each with its texts folded for searching, and the local day each
// starts on. Built alongside the guide while it is read (on the reading
// thread), and read by searches (on the window's thread) while the guide and
// the index stand still.
namespace rolmena::guide {

class GuideIndex {
  public:
    explicit GuideIndex(const ZoneRules& zone);
    ~GuideIndex();
    GuideIndex(GuideIndex&&) noexcept;
    GuideIndex& operator=(GuideIndex&&) noexcept;
    GuideIndex(const GuideIndex&) = delete;
    GuideIndex& operator=(const GuideIndex&) = delete;

    // Takes in the programmes the guide has gained since the last call (all of
    // them at first); the guide must be the same one every time, settled.
    void Update(const Guide& guide);
    // How many of the guide's programmes the index holds; grows with Update.
    std::size_t Indexed() const;

    // Every programme number, by start; equal starts by channel, then by
    // number.
    const std::vector<std::uint32_t>& ByStart() const;
    // The programme's title, sub-title and description with case and accents
    // folded away (FoldText), one after another, split by '\n', and after
    // them the Latin form (LatinForm) of each of their words in another
    // script, folded too: what a search looks for its words in. Folded when
    // asked: the index keeps the words, not the texts.
    static std::string FoldedTexts(const Guide& guide, std::uint32_t programme);
    // Whether folded texts hold every word typed, as a search finds them.
    static bool Holds(std::string_view foldedTexts, std::string_view typed);
    // The local day on which the programme starts.
    std::chrono::local_days DayOf(std::uint32_t programme) const;
    // The local days from `now`'s day to the day of the last start, each once.
    std::vector<std::chrono::local_days> Days(Instant now) const;

    // Whether the programme has ended by `now`: its stop has passed; a
    // programme whose stop is unknown has ended once it began more than an
    // hour ago.
    bool HasEnded(std::uint32_t programme, Instant now) const;

    std::size_t BytesHeld() const;

  private:
    friend class GuideSearch;
    struct Data;
    const ZoneRules* zone_;
    // Never null but in an index moved from, which may only be assigned to
    // or destroyed.
    std::unique_ptr<Data> data_;
};

// What the window's search asks for.
struct GuideQuery {
    // Typed text: words in any order, each to be found in the title, the
    // sub-title or the description, case and accents ignored, inside a word
    // of them. A word of one letter that is finished (a space follows it) is
    // found as a word of its own ("o" in "o auto da compadecida", "2" in "2
    // filhos"), punctuation around it aside: inside words, one letter would
    // find nearly everything.
    std::string words;
    std::optional<std::size_t> channel;          // a guide channel, or every channel
    std::optional<std::chrono::local_days> day;  // a local day, or every day
    Instant now;                                 // what has ended by then is left out
    // More guide channels shown as one with `channel` (the user's one
    // channel that a guide gives twice, or the user's channels all).
    std::vector<std::size_t> moreChannels = {};
};

// Searches an index, remembering the last answer: a query that narrows the
// last one (the same channel and day, the same time or a later one, and each
// of the last words found inside the new word in its place, with any words
// more after them: letters typed at the end, or words added) looks only
// through the last answer, so that each letter typed costs less than the one
// before. The guide and the index must stand still during a call; when the
// index has grown since, the search starts afresh.
class GuideSearch {
  public:
    // Programme numbers, in order of start as ByStart gives them.
    const std::vector<std::uint32_t>& Find(const Guide& guide, const GuideIndex& index,
                                           const GuideQuery& query);
    // Forgets the last answer (a new guide).
    void Forget();

    // A word as the search looks for it: inside words, or as a word.
    struct Word {
        std::string text;
        bool whole = false;
        friend bool operator==(const Word&, const Word&) = default;
    };
    static std::vector<Word> WordsTyped(std::string_view typed);

  private:
    std::vector<std::uint32_t> answer_;
    // What the answer was found for.
    bool remembered_ = false;
    std::uint64_t stamp_ = 0;
    std::vector<Word> words_;
    std::vector<std::size_t> channels_;
    std::optional<std::chrono::local_days> day_;
    Instant now_;
    // Room for the search's marks: one bit a word of the index, one bit a
    // programme.
    std::vector<std::uint64_t> wordMarks_;
    std::vector<std::uint64_t> programmeMarks_;
};

}  // namespace rolmena::guide
