#pragma once

#include <optional>
#include <string_view>

#include "guide/guide.h"

namespace rolmena::guide {

// A guide's time as an instant: "YYYYMMDDhhmmss" or a shorter form of it
// ("200006031633", "20020905", "200209"), then an offset ("+0100",
// "-0300", "+01:00") or a zone's abbreviation (UTC, GMT, BST, WET, WEST,
// CET, CEST, EET, EEST, BRT, ...), or nothing, which means UTC. Nothing when
// the text is none of these or names a date that does not exist.
std::optional<Instant> ParseXmltvTime(std::string_view text);

}  // namespace rolmena::guide
