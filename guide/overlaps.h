#pragma once

#include <cstddef>
#include <optional>

#include "guide/guide.h"

// Programmes of one channel that overlap: guides write the same slot twice
// when they join two sources, or a programme that starts before the one
// before it ends. A programme given twice (same start and title) is kept once
// by the guide and is no overlap.
namespace rolmena::guide {

struct Overlap {
    std::size_t channel = 0;
    std::size_t earlier = 0;  // programme numbers
    std::size_t later = 0;
};

struct Overlaps {
    // Programmes that start before the programme before them on their
    // channel (in order of start) ends by the stop the file gives it.
    std::size_t count = 0;
    // The one that starts first, the first channel's on a tie.
    std::optional<Overlap> first;
};

Overlaps FindOverlaps(const Guide& guide);

}  // namespace rolmena::guide
