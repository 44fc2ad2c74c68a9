/*
 * Counts, channel by channel, the programmes that start before the stop given for the programme
 * listed before them, and keeps the overlap whose later programme starts first.
 */
#include "guide/overlaps.h"

namespace rolmena::guide {

Overlaps FindOverlaps(const Guide& guide) {
    Overlaps found;
    for (std::size_t channel = 0; channel < guide.Channels().size(); ++channel) {
        const auto programmes = guide.ProgrammesOf(channel);
        for (std::size_t at = 1; at < programmes.size(); ++at) {
            const ProgrammeRecord& before = guide.RecordAt(programmes[at - 1]);
            const ProgrammeRecord& record = guide.RecordAt(programmes[at]);
            // A stop the file doesn't give cannot overlap anything, and a programme starting
            // exactly at the stop is no overlap.
            if (before.stopKind != StopKind::Given || record.start >= before.stop) {
                continue;
            }
            ++found.count;
            if (!found.first || record.start < guide.RecordAt(found.first->later).start) {
                found.first = Overlap{channel, programmes[at - 1], programmes[at]};
            }
        }
    }
    return found;
}

}  // namespace rolmena::guide
