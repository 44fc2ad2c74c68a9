#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "guide/guide.h"
#include "platform/clock.h"

// Whether the guide in use is running out, or has not been renewed for too
// long, and the notice that says so in the guide window's foot, in Brazilian
// Portuguese: "O guia termina amanhã às 06:00; a última atualização foi há 3
// dias." QtCore only.
//
// A guide runs out when its last programme ends less than 24 hours ahead (or
// has ended); it is old when the last good update (the moment the guide in
// use was taken: read from its file, downloaded, or made by a grabber and
// judged fit) is more than 48 hours ago. A guide whose source quietly stopped
// giving new days, or a grabber that keeps failing, shows no error of its
// own: this notice is what tells the household before the guide is empty.
//
// How the guide window is to use it: take GuideEnd once for each guide shown
// (when the feed is Ready after a reading, and on each GuideReplaced; never
// while a first reading still grows the guide, and never on a paint, since it
// looks at every programme). Then ask GuideFreshness with that end, the time
// of the last good update and the run's clock, show `text` in the foot when
// the notice is Due, and ask again at `recheckAt`: that is the first moment
// the answer can change (a threshold crossed, the age gaining a day) and
// never later than the next midnight of the wall clock, when "hoje",
// "amanhã" and "ontem" move on. A single-shot timer to `recheckAt`, restarted
// on each answer and on each new guide, is all the window needs.
namespace rolmena {

// A guide runs out when it ends less than this far ahead ...
inline constexpr std::chrono::hours kGuideRunsOutWithin{24};
// ... and is old when its last good update is more than this far behind.
inline constexpr std::chrono::hours kGuideOldAfter{48};

// When the guide's programmes end: the latest stop of any programme, given by
// the file or implied by the next programme; a programme whose stop is
// unknown counts by its start. Nothing when the guide has no programmes.
std::optional<guide::Instant> GuideEnd(const guide::Guide& guide);

struct GuideFreshness {
    // The guide ends less than kGuideRunsOutWithin ahead, or has ended.
    bool runsOut = false;
    bool ended = false;
    // The last good update is more than kGuideOldAfter behind.
    bool old = false;
    // One sentence, empty when the notice is not due: "O guia termina hoje
    // às 23:00.", "O guia terminou em 12/12 às 06:00; a última atualização
    // foi há 3 dias.", "A última atualização foi há 4 dias."
    QString text;
    // When to ask again.
    guide::Instant recheckAt;

    bool Due() const { return runsOut || old; }
};

// `guideEnd` as GuideEnd gives it; `lastUpdate` nothing when no guide was
// ever taken. Times are worded on the clock's wall clock: "hoje às 23:00",
// "amanhã às 06:00", "na segunda-feira, 30/03, às 00:30" (only a day whose
// clocks go forward puts that within 24 hours), "ontem às 23:00", "em 12/12
// às 06:00" ("em 30/12/2025 às 06:00" in another year).
GuideFreshness FreshnessOf(std::optional<guide::Instant> guideEnd,
                           std::optional<guide::Instant> lastUpdate, const Clock& clock);

}  // namespace rolmena
