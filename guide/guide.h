#pragma once

#include <cassert>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "guide/block_vector.h"
#include "guide/string_pool.h"

// A TV guide as read from an XMLTV file: its channels and their programmes,
// with times as instants. Texts are UTF-8. The guide grows while a file is
// read and can be used at every step: programmes are numbered in the order
// they were read, and each channel keeps its programmes in order of start.
namespace rolmena::guide {

using Instant = std::chrono::sys_seconds;

struct Channel {
    std::string id;
    // In the file's order, the most usual first.
    std::vector<std::string> displayNames;
    // The channel's number, when a display name gives one ("5", "5 SIC").
    std::optional<int> number;
    // Whether the file describes the channel; programmes naming a channel
    // the file does not describe are kept, and their channel is known by its
    // id alone.
    bool described = false;

    // What to call the channel: its first display name, or its id.
    std::string_view Name() const {
        return displayNames.empty() ? std::string_view(id) : std::string_view(displayNames.front());
    }
};

enum class StopKind : std::uint8_t {
    Given,    // the file gives it
    Implied,  // the next programme's start on the same channel
    Unknown,  // neither: the last programme of its channel without a stop
};

// The marks a programme may carry, as bits of ProgrammeRecord::marks.
enum ProgrammeMark : std::uint8_t {
    kMarkNew = 1,
    kMarkPreviouslyShown = 2,
    kMarkPremiere = 4,
    // The episode text is the one the file gives to show on screen.
    kMarkEpisodeOnScreen = 8,
};

// What the guide holds of one programme, in a few machine words.
struct ProgrammeRecord {
    std::int64_t start = 0;  // seconds since 1970-01-01 UTC
    std::int64_t stop = 0;   // the same, when stopKind is not Unknown
    std::uint32_t channel = 0;
    TextId title = kNoText;
    TextId subTitle = kNoText;
    TextId description = kNoText;
    TextId episode = kNoText;
    std::uint32_t firstCategory = 0;  // into the guide's list of categories
    std::uint16_t categoryCount = 0;
    StopKind stopKind = StopKind::Unknown;
    std::uint8_t marks = 0;  // ProgrammeMark bits
    // What is shown only of the programme chosen (credits, ratings, date,
    // length, the episode numbers as written), packed in the guide's extras:
    // its place + 1, or 0 when there is none.
    std::uint32_t extras = 0;
};

// Someone who made or appears in a programme, as the file names the part:
// "director", "actor", "writer", "presenter", ...
struct Credit {
    std::string_view role;
    std::string_view name;

    bool operator==(const Credit&) const = default;
};

// A classification under some system: "ClassInd" "12", "MPAA" "PG".
struct Rating {
    std::string_view system;
    std::string_view value;

    bool operator==(const Rating&) const = default;
};

// One programme, read through its guide; the views live as long as the guide.
struct Programme {
    std::size_t channel = 0;
    Instant start;
    std::optional<Instant> stop;
    StopKind stopKind = StopKind::Unknown;
    std::string_view title;
    std::string_view subTitle;
    std::string_view description;
    // As the file shows it ("S03E10"), or season and episode counted from 1
    // ("T3 E10").
    std::string_view episode;
    std::vector<std::string_view> categories;
    std::vector<Credit> credits;  // in the file's order
    std::string_view date;        // as the file gives it: "2019", "20190412"
    std::vector<Rating> ratings;
    std::vector<std::string_view> starRatings;  // "3/5"
    std::optional<std::chrono::minutes> length;
    bool isNew = false;
    bool previouslyShown = false;
    bool premiere = false;
    std::string_view episodeOnScreen;  // the onscreen episode-num, as given
    std::string_view episodeXmltvNs;   // the xmltv_ns episode-num, as given ("2.9.0/1")
};

// What a programme brings before the guide keeps it.
struct NewProgramme {
    std::string_view channelId;
    Instant start;
    std::optional<Instant> stop;
    std::string_view title;
    std::string_view subTitle;
    std::string_view description;
    // What the screen shows of the episode: the onscreen number, else one
    // made of the xmltv_ns numbers.
    std::string_view episode;
    std::span<const std::string_view> categories;
    std::span<const Credit> credits;
    std::string_view date;
    std::span<const Rating> ratings;
    std::span<const std::string_view> starRatings;
    std::optional<std::chrono::minutes> length;
    bool isNew = false;
    bool previouslyShown = false;
    bool premiere = false;
    std::string_view episodeOnScreen;
    std::string_view episodeXmltvNs;
};

// The number a channel's display names give: one that is a number alone
// ("13"), else one that starts with a number set apart from a name ("5 SIC",
// "005 - SIC", "7. Canal").
std::optional<int> NumberFromDisplayNames(const std::vector<std::string>& displayNames);

class Guide {
  public:
    Guide() = default;
    Guide(Guide&&) noexcept = default;
    Guide& operator=(Guide&&) noexcept = default;

    const std::vector<Channel>& Channels() const { return channels_; }
    std::optional<std::size_t> FindChannel(std::string_view id) const;

    // The most display names kept for one channel, however many the file
    // gives it.
    static constexpr std::size_t kMostDisplayNames = 64;

    std::size_t ProgrammeCount() const { return programmes_.size(); }
    // The programme numbered `index`, below ProgrammeCount(): a number from
    // anywhere else (another guide, a guide read before) goes through
    // FindProgramme or FindRecord.
    Programme ProgrammeAt(std::size_t index) const;
    const ProgrammeRecord& RecordAt(std::size_t index) const {
        assert(index < programmes_.size());
        return programmes_[index];
    }
    // The same, or nothing when the guide has no programme of that number.
    std::optional<Programme> FindProgramme(std::size_t index) const;
    const ProgrammeRecord* FindRecord(std::size_t index) const {
        return index < programmes_.size() ? &programmes_[index] : nullptr;
    }
    std::string_view Text(TextId id) const { return texts_.Text(id); }
    // The programme's category `at`, below its categoryCount.
    TextId CategoryAt(const ProgrammeRecord& record, std::size_t at) const {
        return categories_[record.firstCategory + at];
    }

    // The channel's programmes, by number, in order of start (equal starts in
    // the order read).
    std::span<const std::uint32_t> ProgrammesOf(std::size_t channel) const {
        return byChannel_[channel];
    }
    // The channel's programmes on the air at `at` and the one after it, as
    // positions in ProgrammesOf(channel); what is not there is left empty.
    struct NowAndNext {
        std::optional<std::size_t> now;
        std::optional<std::size_t> next;
    };
    NowAndNext NowAndNextOn(std::size_t channel, Instant at) const;

    // Adds a channel the file describes; a second description of the same id
    // adds the names the first one lacked, up to kMostDisplayNames.
    std::size_t DescribeChannel(std::string_view id, std::vector<std::string> displayNames);
    // Adds a programme; false when the guide already has it (same channel,
    // start and title), which leaves it as it was.
    bool AddProgramme(const NewProgramme& programme);
    // Puts the channels whose programmes came out of order back in order and
    // works out the stops the file left out. The reader calls it after each
    // part it reads, so that the guide is in order whenever it is looked at.
    void Settle();

    // Makes room for about this many programmes and their texts.
    void Expect(std::size_t programmes);
    // Brings the table slot of a text that is about to be added nearer.
    void PrefetchText(std::string_view text) const { texts_.Prefetch(text); }

    // Bytes held in memory by the guide (texts, records and indexes).
    std::size_t BytesHeld() const;

  private:
    std::size_t ChannelFor(std::string_view id);
    bool IsDuplicate(const ProgrammeRecord& record);
    bool InDuplicateTable(const ProgrammeRecord& record) const;
    void RememberForDuplicates(std::uint32_t index);
    void GrowDuplicateTable();
    std::uint32_t KeepExtras(const NewProgramme& programme, bool episodeOnScreenKept);
    void ReadExtras(const ProgrammeRecord& record, Programme& programme) const;

    std::vector<Channel> channels_;
    std::unordered_map<std::string, std::size_t> channelIndex_;
    BlockVector<ProgrammeRecord> programmes_;
    BlockVector<TextId> categories_;
    StringPool texts_;
    ByteBlocks extras_;
    std::string packing_;  // a programme's extras while they are packed
    TextId lastRatingSystem_ = kNoText;
    std::vector<std::vector<std::uint32_t>> byChannel_;
    // Per channel: whether its list has fallen out of order since the last
    // Settle, whether it has changed since then, and how far its stops are
    // settled; and the channels that changed.
    std::vector<bool> unsorted_;
    std::vector<bool> touched_;
    std::vector<std::size_t> settled_;
    std::vector<std::size_t> changed_;
    // Duplicates are found by looking at the programmes of the same start at
    // the end of their channel's list while a channel comes in order, which
    // is how files are written; a channel that comes out of order is looked
    // up from then on in a table: open addressing over programme numbers + 1
    // (0 marks a free slot), keyed by channel, start and title, each with the
    // key's upper bits, so that a miss seldom looks at a record.
    std::vector<bool> hashed_;
    std::size_t duplicateCount_ = 0;
    struct DuplicateSlot {
        std::uint32_t programme = 0;
        std::uint32_t key = 0;
    };
    FixedArray<DuplicateSlot> duplicateSlots_ = FixedArray<DuplicateSlot>(1024);
};

}  // namespace rolmena::guide
