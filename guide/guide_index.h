#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

    // Takes in the programmes the guide has gained since the last call (all of
    // them at first); the guide must be the same one every time, settled.
    void Update(const Guide& guide);
    // How many of the guide's programmes the index holds; grows with Update.
    std::size_t Indexed() const;

    // Every programme number, by start; equal starts by channel, then by
    // number.
    const std::vector<std::uint32_t>& ByStart() const;
    // The programme's title, sub-title and description with case and accents
    // folded away (FoldText), one after another, split by '\n'.
    std::string_view FoldedTexts(std::uint32_t programme) const;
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
    struct Data;
    const ZoneRules& zone_;
    // ... (private data of the index's own choosing)
};

// What the window's search asks for.
struct GuideQuery {
    // Typed text: words in any order, each to be found in the title, the
    // sub-title or the description, case and accents ignored.
    std::string words;
    std::optional<std::size_t> channel;        // a guide channel, or every channel
    std::optional<std::chrono::local_days> day;  // a local day, or every day
    Instant now;                                 // what has ended by then is left out
};

// Searches an index, remembering the last answer: a query that narrows the
// last one (the same channel, day and time, and words that only add letters
// or words to the last ones) looks only through the last answer, so that each
// letter typed costs less than the one before. The guide and the index must
// stand still during a call; when the index has grown since, the search
// starts afresh.
class GuideSearch {
  public:
    // Programme numbers, in order of start as ByStart gives them.
    const std::vector<std::uint32_t>& Find(const Guide& guide, const GuideIndex& index,
                                           const GuideQuery& query);
    // Forgets the last answer (a new guide).
    void Forget();
};

}  // namespace rolmena::guide
