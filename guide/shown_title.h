#pragma once

#include <string>
#include <string_view>

#include "core/time_zone.h"
#include "guide/guide.h"

// What the guide window shows for a programme's title. Guides of Brazil and
// Portugal fill the slots they know nothing of with "Sem título", "Sem
// informação", "Programa a confirmar" and the like; those are never shown as
// a title, the channel's name and the start are shown in their place.
namespace rolmena::guide {

// Whether a title names no programme: empty, one of the fillers guides
// write, or nothing but episode, rerun and version markers ("(Rep.)").
bool IsNoTitle(std::string_view utf8Title);

// The title, or for no title the channel's name and the start on the wall
// clock of `zone`: "Globo, 20:30".
std::string ShownTitle(std::string_view utf8Title, const Channel& channel, Instant start,
                       const ZoneRules& zone);

}  // namespace rolmena::guide
