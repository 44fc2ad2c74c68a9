#pragma once

#include <chrono>
#include <optional>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/time_zone.h"
#include "guide/guide.h"
#include "guide/guide_index.h"
#include "guide/guide_reader.h"

// Reading a guide file on a thread of its own, and handing what it read to
// the thread that started it. Nothing read is ever seen by that thread before
// it takes it: the reading thread parses into data of its own and shares no
// guide, no index and no lock with anyone.
namespace rolmena {

// What one part of a guide file brought, in data of its own: the channels
// described in it (or described further) and its programmes in the order
// read, texts included. The feed's thread adds it to the guide it shows.
struct GuidePart {
    struct Slice {
        std::uint32_t at = 0;
        std::uint32_t size = 0;
    };
    struct Described {
        std::string id;
        std::vector<std::string> displayNames;
    };
    // A programme, with every text as a slice of `texts` and its lists as
    // runs of `slices` (categories, star ratings, then credits and ratings as
    // pairs: role and name, system and value).
    struct Item {
        std::uint32_t channel = 0;  // into channelIds
        std::int64_t start = 0;
        std::int64_t stop = 0;
        bool stopGiven = false;
        Slice title;
        Slice subTitle;
        Slice description;
        Slice episode;
        Slice date;
        Slice episodeOnScreen;
        Slice episodeXmltvNs;
        std::uint32_t firstSlice = 0;  // into slices
        std::uint16_t categoryCount = 0;
        std::uint16_t starRatingCount = 0;
        std::uint16_t creditCount = 0;
        std::uint16_t ratingCount = 0;
        std::optional<std::chrono::minutes> length;
        bool isNew = false;
        bool previouslyShown = false;
        bool premiere = false;
    };
    std::vector<Described> described;
    std::vector<std::string> channelIds;
    std::vector<Item> programmes;
    std::vector<Slice> slices;
    std::string texts;
    // Roughly how many programmes the whole guide holds (first part only).
    std::size_t expectedProgrammes = 0;
};

// Cuts a guide that grows into parts: each call gives what it gained since the
// call before.
class PartCutter {
  public:
    GuidePart Next(const guide::Guide& guide);

  private:
    std::size_t programmes_ = 0;
    // Per channel of the guide read: how many display names were handed over,
    // and whether it was handed over as described.
    std::vector<std::size_t> namesHanded_;
    std::vector<bool> describedHanded_;
};

// Adds a part to a guide and settles it. The guide gets the same programmes,
// in the same order and with the same numbers, as the guide the part was cut
// from.
void AddPart(const GuidePart& part, guide::Guide& guide);

// One reading of a guide file, on a thread of its own.
class GuideReading {
  public:
    enum class Mode {
        // Hands over each part as it is read: the first guide of an origin,
        // which the window shows growing.
        Growing,
        // Reads the guide and its index aside and hands them over whole at
        // the end: a new version, judged before it takes the place of the
        // guide in use.
        Whole,
    };
    struct Settings {
        std::size_t partSize = guide::GuideReader::kDefaultPart;
        const ZoneRules* zone = nullptr;
        // Called on the reading thread after each part but the last (tests).
        std::function<void()> afterPart;
    };
    struct End {
        guide::GuideReport report;
        std::vector<std::string> problemLines;
        std::size_t programmes = 0;
        // Whole: the guide read and its index.
        std::unique_ptr<guide::Guide> guide;
        std::unique_ptr<guide::GuideIndex> index;
    };
    struct Handed {
        double progress = 0;
        std::optional<GuidePart> part;  // Growing
        std::optional<End> end;         // the last thing handed over
    };

    // `wake` is called on the reading thread whenever something is handed
    // over while nothing else waited to be taken; it must only post.
    GuideReading(QString file, Mode mode, Settings settings, std::function<void()> wake);
    // Stops the reading between two parts and waits for its thread.
    ~GuideReading();
    GuideReading(const GuideReading&) = delete;
    GuideReading& operator=(const GuideReading&) = delete;

    // On the thread that started it: the next thing handed over, if any.
    // Never waits for the reading thread beyond a moment's lock of the queue.
    std::optional<Handed> Take();
    bool Waiting() const;

    const QString& File() const { return file_; }
    Mode ReadMode() const { return mode_; }

  private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared, const std::string& path, Mode mode,
                    const Settings& settings);

    QString file_;
    Mode mode_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace rolmena
