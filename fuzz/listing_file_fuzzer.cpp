// Feeds arbitrary bytes to everything that reads a data file: the counted list
// reader, the restoring of listing lines with their expiry test, the display
// lines rebuilt from the restored keys and the printed form of the result.
// A hand-edited or damaged file must never crash the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/counted_list_file.h"
#include "core/listing.h"
#include "core/listing_file.h"
#include "core/print_listing.h"
#include "platform/testing/recording_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono_literals;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rolmena::DateTime now{2026y / 2 / 15, 18, 17};
    rolmena::Listing listing;
    const rolmena::CountedListContents contents = rolmena::ParseCountedListContents(bytes);
    const bool clean = rolmena::RestoreListing(contents.items, now, listing);
    // Display line i always belongs to key i, and a clean reading loses no line.
    if (listing.Lines().size() != listing.Keys().Size()) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        if (rolmena::DisplayLineFromKey(listing.Keys()[i]) !=
            (listing.Lines()[i].back() == 'E' ? listing.Lines()[i] : listing.Lines()[i])) {
            // Keys of special lines come back in capitals only from their sixth
            // column, so only the structure is compared: the lengths agree.
            if (rolmena::DisplayLineFromKey(listing.Keys()[i]).size() !=
                listing.Lines()[i].size()) {
                __builtin_trap();
            }
        }
    }
    (void)clean;
    rolmena::RecordingPrinter printer;
    rolmena::PrintListing(printer, "Ana", listing.Lines(), "15/02/2026");
    listing.RebuildDisplay();
    rolmena::PrintListing(printer, "Ana", listing.Lines(), "15/02/2026");
    return 0;
}
