#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/date_time.h"

// A person's listing in memory. Every entry is two fixed-column texts
// (Windows-1252): its key, which sorts chronologically,
//
//   "02 15  -  18:15  -  32  -  Jornal<spaces to column 75>97SábN"   (81)
//    month day      hour:min   channel  programme            year weekday kind
//
// and its display line, which leads with the month abbreviation, the day and
// the weekday, and is stored in capitals for a special entry:
//
//   "Fev 15 Sáb  -  18:15  -  32  -  Jornal<spaces>97SábN"         (86)
//
// Next year's entries carry the months 13..24 in their keys, so they follow
// every entry of this year.
namespace rolmena {

inline constexpr std::size_t kEntryKeyLength = 81;
inline constexpr std::size_t kDisplayLineLength = 86;
inline constexpr std::size_t kProgrammeLength = 40;

// Where the fields sit, counted from 0. From the key's sixth column on, a key
// and its display line hold the same text, five columns further on in the line.
struct KeyColumn {
    static constexpr std::size_t kMonth = 0;       // two digits
    static constexpr std::size_t kDay = 3;         // two digits, after a space
    static constexpr std::size_t kShared = 5;      // "  -  hh:mm  - ccc  -  programme..."
    static constexpr std::size_t kTime = 10;       // "hh:mm"
    static constexpr std::size_t kProgramme = 27;  // to kYear, filled with spaces
    static constexpr std::size_t kYear = 75;       // two digits
    static constexpr std::size_t kWeekday = 77;    // three letters
    static constexpr std::size_t kKind = 80;       // "N" or "E"
};
struct LineColumn {
    static constexpr std::size_t kMonth = 0;    // the abbreviation
    static constexpr std::size_t kDay = 4;      // two digits, after a space
    static constexpr std::size_t kWeekday = 7;  // three letters
    static constexpr std::size_t kShared = 10;  // the key from its kShared column on
    static constexpr std::size_t kProgramme = KeyColumn::kProgramme + kShared - KeyColumn::kShared;
    // The year, weekday and kind close every line: they are read from its end.
    static constexpr std::size_t kClosingLength =
        kDisplayLineLength - (KeyColumn::kYear + kShared - KeyColumn::kShared);
};
static_assert(LineColumn::kProgramme == 32 && LineColumn::kClosingLength == 6);
static_assert(kEntryKeyLength == KeyColumn::kKind + 1 &&
              kDisplayLineLength == kEntryKeyLength + LineColumn::kShared - KeyColumn::kShared);

enum class EntryKind : char {
    Normal = 'N',
    Special = 'E',
};

// What the agenda screen hands over for a new entry: its selection, the
// chosen channel's number and the programme text.
struct EntryRequest {
    int month = 1;          // 1..12
    int day = 1;            // 1..31
    int hour = 0;           // 0..24
    int minute = 0;         // 0, 5, .., 55
    int channel = 0;        // 0..999
    std::string programme;  // Windows-1252, at most kProgrammeLength characters
    EntryKind kind = EntryKind::Normal;
};

// An entry whose date is fully decided, as its key holds it.
struct EntryKeyFields {
    int keyMonth = 1;  // 1..12, or 13..24 for next year
    int day = 1;
    int hour = 0;
    int minute = 0;
    int channel = 0;
    std::string_view programme;  // cut to kProgrammeLength characters
    std::chrono::year_month_day date;
    EntryKind kind = EntryKind::Normal;
};
std::string MakeEntryKey(const EntryKeyFields& entry);

// The numbers in a key's date and time columns, read once when its entry
// joins the listing, so that ordering the keys and reminding of them need not
// read the texts again. A field is -1 where the key holds no two digits there
// (a key rebuilt from a hand-edited file), and the year too in a key shorter
// than the layout.
struct KeyTime {
    std::int8_t keyMonth = -1;
    std::int8_t day = -1;
    std::int8_t hour = -1;
    std::int8_t minute = -1;
    std::int8_t yearDigits = -1;
    // Digits in all four date and time fields and the layout's separators
    // between them: then Packed() orders two keys as their texts would, as
    // far as those columns go.
    bool orderable = false;

    bool operator==(const KeyTime&) const = default;

    // "MMDDhhmm" as one number.
    std::uint32_t Packed() const {
        return ((std::uint32_t(keyMonth) * 100 + std::uint32_t(day)) * 100 + std::uint32_t(hour)) *
                   100 +
               std::uint32_t(minute);
    }
};
KeyTime ReadKeyTime(std::string_view key);
// The same for the key that a display line gives with `keyMonth` (see
// Listing::RestoreLines), read without building it.
KeyTime ReadLineTime(std::string_view line, int keyMonth);
// The display line of a key: capitals throughout when its last character is "E".
// Columns that a key too short for the layout lacks are left out, and a month
// field that names no month gives three spaces in place of the abbreviation.
std::string DisplayLineFromKey(std::string_view key);

// An entry the engine has accepted: its request, and the date and key month
// its day was decided to fall on. Only Listing's checks make one.
class AcceptedEntry {
  public:
    const EntryRequest& Request() const { return request_; }
    // 1..12, or 13..24 for an entry of next year.
    int KeyMonth() const { return keyMonth_; }
    std::chrono::year_month_day Date() const { return date_; }

  private:
    friend class Listing;
    AcceptedEntry(EntryRequest request, int keyMonth, std::chrono::year_month_day date)
        : request_(std::move(request)), keyMonth_(keyMonth), date_(date) {}

    EntryRequest request_;
    int keyMonth_;
    std::chrono::year_month_day date_;
};

// What the engine decides about a new entry before it joins the listing. The
// screens say what a refusal means and ask what the user must decide.
struct EntryVerdict {
    enum class Kind {
        Accepted,           // `entry` holds it
        NextYearToConfirm,  // a day before today: next year's, if the user says so
        PastTime,           // today, at a time that has passed (the current minute too)
        NoSuchDate,         // a day the year does not have, as 29 February
        TextCannotBeKept,   // the programme holds a double quote, which the file cannot keep
    };
    Kind kind;
    std::optional<AcceptedEntry> entry = std::nullopt;
};

// What a view of the listing is told around each change, so that it can
// follow one row at a time; the listing knows nothing else of views.
class ListingObserver {
  public:
    virtual ~ListingObserver() = default;
    virtual void BeforeInsert(std::size_t row) = 0;
    virtual void AfterInsert(std::size_t row) = 0;
    virtual void BeforeRemove(std::size_t row) = 0;
    virtual void AfterRemove(std::size_t row) = 0;
    // Display lines may read differently; the keys did not change.
    virtual void LinesRewritten() = 0;
    // Everything may have changed.
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
};

class Listing;

// A listing's keys, row by row, as texts built when they are asked for.
class ListingKeys {
  public:
    explicit ListingKeys(const Listing& listing) : listing_(listing) {}
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    std::string operator[](std::size_t row) const;
    std::vector<std::string> Items() const;

  private:
    const Listing& listing_;
};

class Listing {
  public:
    // Checks a new entry against the clock: a programme the listing file
    // cannot keep is refused first; a day before today is next year's only
    // once the user confirms it (then CheckAsNextYear decides); a time that
    // has passed today, or a day the year does not have, is refused.
    static EntryVerdict Check(const EntryRequest& request, const DateTime& now);
    // The check of a day before today that the user confirmed as next year's:
    // its key month is month + 12, and only the programme and the date can
    // still refuse it.
    static EntryVerdict CheckAsNextYear(const EntryRequest& request, const DateTime& now);

    // Puts an accepted entry at its sorted place, after every equal key, and
    // gives its row. The first add after a restore of lines in another form
    // rewrites every display line from its key.
    std::size_t Add(const AcceptedEntry& entry);

    // Rewrites display line i from key i, for every key. An add does so too,
    // but only the first after a restore has any line to change: from then on
    // every line is the one its key gives, and an add touches one row.
    void RebuildDisplay();
    // Removes entry `index` from both lists; an index that refers to no entry
    // changes nothing and gives false.
    bool Delete(std::size_t index);
    void Clear();

    // Replaces the listing with the entries taken back from the listing
    // file. They are put in key order once, equal keys keeping the order they
    // came in, so display line i is always the line of key i, whatever the
    // order of the file.
    //
    // Keys and lines come in two lists of equal length, key i with line i.
    // Lists of different lengths throw std::invalid_argument and change
    // nothing.
    struct RestoredEntries {
        std::vector<std::string> keys;
        std::vector<std::string> lines;
    };
    void Restore(RestoredEntries entries);
    // The same for lines whose keys they give themselves, as every line of
    // the listing file does: its key is the key month's two digits, the
    // day, and the line from its eleventh column on. The key month is the
    // one thing a line cannot tell (its "Fev" is month 02, or 14 next year).
    // A file already in order hands its lines over without a copy. Key months
    // outside 1..24, or lists of different lengths, throw
    // std::invalid_argument and change nothing.
    struct RestoredLines {
        std::vector<std::string> lines;
        std::vector<std::int8_t> keyMonths;
    };
    void RestoreLines(RestoredLines entries);

    // Observers are told of every later change; they must outlive the listing
    // or be removed first.
    void AddObserver(ListingObserver* observer);
    void RemoveObserver(ListingObserver* observer);

    const std::vector<std::string>& Lines() const { return lines_; }
    // Key `row`: most are not kept as texts, but built from their lines.
    std::string Key(std::size_t row) const;
    ListingKeys Keys() const { return ListingKeys(*this); }
    // Row by row, the numbers of each key's date and time.
    const std::vector<KeyTime>& Times() const { return times_; }
    std::size_t Size() const { return lines_.size(); }
    bool Empty() const { return lines_.empty(); }

  private:
    template <typename Notice>
    void Tell(Notice notice) {
        for (ListingObserver* observer : observers_) {
            notice(*observer);
        }
    }

    // The entries, row by row in key order: each display line, the numbers
    // of its key's date and time, and its key when the line does not give
    // it. Only a special entry added since the listing was opened keeps its
    // own: its key keeps the letter case it was typed in, and its line is in
    // capitals.
    std::vector<std::string> lines_;
    std::vector<KeyTime> times_;
    std::vector<std::unique_ptr<std::string>> ownKeys_;

    static EntryVerdict Dated(const EntryRequest& request, const DateTime& now, int keyMonth);
    // Where a new key goes: after every key equal to it.
    std::size_t InsertionPoint(std::string_view key, const KeyTime& time) const;
    // Takes over restored entries, sorting them when they are out of order.
    void Adopt(std::vector<std::string> lines, std::vector<KeyTime> times,
               std::vector<std::unique_ptr<std::string>> ownKeys);
    // Every display line is the one its key gives: true but after a restore
    // of lines that a hand edit left in another form.
    bool linesFollowKeys_ = true;
    std::vector<ListingObserver*> observers_;
};

}  // namespace rolmena
