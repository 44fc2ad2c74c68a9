/*
 * Matches a guide's channels to entries of the program's channel catalogue. ChannelKey reduces a
 * UTF-8 name to a key: the folded text's letters and digits, words joined without separators, with
 * trailing quality words dropped. CatalogueMatcher keys each numbered catalogue entry once. Match
 * tries the guide channel's number first and falls back to its names, giving a catalogue index
 * only when exactly one entry fits.
 */
#include "guide/channel_match.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "core/channels.h"
#include "core/win1252.h"
#include "guide/text_fold.h"

namespace rolmena::guide {

namespace {

bool IsQualityEnding(std::string_view word) {
    return word == "hd" || word == "sd" || word == "fhd" || word == "uhd" || word == "4k";
}

// The name after a number that stands in front of it ("5 SIC" → "SIC").
std::optional<std::string_view> NameAfterNumber(std::string_view name) {
    std::size_t at = 0;
    while (at < name.size() && name[at] == ' ') {
        ++at;
    }
    const std::size_t digitsFrom = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
        ++at;
    }
    const std::size_t separatorsFrom = at;
    while (at < name.size() && std::string_view(" .:-").find(name[at]) != std::string_view::npos) {
        ++at;
    }
    // No leading digits, no separator after them, or nothing after the separators gives nothing:
    // "5SIC", "SIC" and "5 " all do.
    if (separatorsFrom == digitsFrom || at == separatorsFrom || at == name.size()) {
        return std::nullopt;
    }
    return name.substr(at);
}

// An empty key is dropped and duplicates are skipped, so a name of punctuation alone adds nothing.
void AddKey(std::vector<std::string>& keys, std::string key) {
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
        keys.push_back(std::move(key));
    }
}

// An empty key never matches, so a catalogue entry whose name keys to nothing can be found only by
// number.
bool HasKey(const std::vector<std::string>& keys, const std::string& key) {
    return !key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string ChannelKey(std::string_view utf8Name) {
    const std::string folded = FoldText(utf8Name);
    // Starts with one empty word so back() always exists; a run of several separators opens at
    // most one new word.
    std::vector<std::string> words(1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(folded.data());
    const auto length = static_cast<int32_t>(folded.size());
    for (int32_t at = 0; at < length;) {
        const int32_t from = at;
        UChar32 codePoint = 0;
        // A malformed sequence gives a negative code point, which then separates words like any
        // other non-alphanumeric character.
        U8_NEXT(bytes, at, length, codePoint);
        if (codePoint >= 0 && u_isalnum(codePoint)) {
            words.back().append(folded, static_cast<std::size_t>(from),
                                static_cast<std::size_t>(at - from));
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    // The first word is always kept: folded "sic hd" keys as "sic", while a lone "hd" stays "hd".
    while (words.size() > 1 && IsQualityEnding(words.back())) {
        words.pop_back();
    }
    std::string key;
    for (const std::string& word : words) {
        key += word;
    }
    return key;
}

CatalogueMatcher::CatalogueMatcher(std::span<const std::string> catalogue) {
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        const std::string& item = catalogue[index];
        const int number = ChannelNumber(item);
        // Items whose number is 0 are never matched; index keeps the position in the span given,
        // which is what Match returns.
        if (number == 0) {
            continue;
        }
        // The Windows-1252 name is converted to UTF-8 so that it is keyed exactly as the guide's
        // names are.
        entries_.push_back(Entry{index, number, ChannelKey(win1252::ToUtf8(ChannelName(item)))});
    }
}

std::optional<std::size_t> CatalogueMatcher::Match(const Channel& channel) const {
    std::vector<std::string> keys;
    for (const std::string& name : channel.displayNames) {
        AddKey(keys, ChannelKey(name));
        // "5 SIC" thus gives keys both for the whole name and for "SIC".
        if (const std::optional<std::string_view> rest = NameAfterNumber(name)) {
            AddKey(keys, ChannelKey(*rest));
        }
    }
    const auto onlyOne = [](const std::vector<const Entry*>& fits) -> std::optional<std::size_t> {
        if (fits.size() == 1) {
            return fits.front()->index;
        }
        return std::nullopt;
    };
    std::vector<const Entry*> fits;
    // A channel number of 0 counts as no number.
    if (channel.number && *channel.number != 0) {
        for (const Entry& entry : entries_) {
            if (entry.number == *channel.number) {
                fits.push_back(&entry);
            }
        }
        // If no entry or several remain after the names decide, the answer is nothing, without
        // searching the whole catalogue by name.
        if (fits.size() > 1) {
            // Two entries share the number: the names decide between them.
            std::erase_if(fits, [&keys](const Entry* entry) { return !HasKey(keys, entry->key); });
            return onlyOne(fits);
        }
        // A single entry with the number wins even when the names disagree.
        if (fits.size() == 1) {
            return fits.front()->index;
        }
    }
    // Reached with fits empty; two entries with the same key give nothing.
    for (const Entry& entry : entries_) {
        if (HasKey(keys, entry.key)) {
            fits.push_back(&entry);
        }
    }
    return onlyOne(fits);
}

}  // namespace rolmena::guide
