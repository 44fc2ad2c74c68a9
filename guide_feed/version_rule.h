#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "guide/guide.h"
#include "guide/guide_reader.h"

// Whether a new version of a guide may take the place of the one in use: the
// same rule for a file rewritten on the disk, a download and a guide made by
// a grabber program. Standard C++ only.
namespace rolmena {

struct VersionRefusal {
    enum class Reason {
        Unreadable,    // nothing could be read from it
        Cut,           // its reading stopped before the end of the guide
        LostChannels,  // most channels with programmes in the guide in use have none in it
    };
    Reason reason = Reason::Unreadable;
    // What stopped the reading, naming the file and the line (Unreadable, Cut).
    std::string failure;
    // The channels with programmes in the guide in use, and how many of them
    // still have some in the new version (LostChannels).
    std::size_t channelsBefore = 0;
    std::size_t channelsKept = 0;
};

// Refuses a version that could not be read, one whose reading stopped short
// (cut in the middle of a write or a transfer), and one in which fewer than
// half of the channels that have programmes in the guide in use still have
// some (channels are told apart by their ids). A version that only adds,
// changes or drops a few channels is taken. The first guide of an origin is
// not judged: with nothing in use, whatever could be read is all there is.
std::optional<VersionRefusal> RefuseNewVersion(const guide::Guide& inUse,
                                               const guide::Guide& candidate,
                                               const guide::GuideReport& report);

// Why, as a clause of Brazilian Portuguese to follow "A nova versão do guia
// foi recusada: ": "está incompleta (\"guia.xml\", linha 40: o arquivo
// termina antes do fim do guia)", "só 1 dos 4 canais com programas no guia em
// uso tem programas nela".
std::string DescribeRefusal(const VersionRefusal& refusal);

}  // namespace rolmena
