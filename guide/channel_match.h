#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "guide/guide.h"

namespace rolmena::guide {

// Finds which entry of the user's channel catalogue ("NNN - Name", Windows-1252,
// as the engine keeps it) a guide channel is: by the number the guide gives
// it, else by its display names compared whole with the entry's whole name,
// case, accents, spaces and punctuation folded away and an ending "HD", "SD",
// "FHD", "UHD" or "4K" ignored. A part of a name is never enough: "M.tv" is
// not "029 - MTV - Brasil", nor "SporTV" "024 - SPO - Sportv". It answers
// only when exactly one entry fits; otherwise the user is the one to say.
// The appointments entry (number 0) is never a channel of a guide.
class CatalogueMatcher {
  public:
    explicit CatalogueMatcher(std::span<const std::string> catalogue);

    // The index of the entry in the catalogue given, or nothing.
    std::optional<std::size_t> Match(const Channel& channel) const;

  private:
    struct Entry {
        std::size_t index;
        int number;
        std::string key;
    };
    std::vector<Entry> entries_;
};

// A name as channel matching compares it: "SIC Notícias HD" → "sicnoticias".
std::string ChannelKey(std::string_view utf8Name);

}  // namespace rolmena::guide
