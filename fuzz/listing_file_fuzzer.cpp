// Feeds arbitrary bytes to everything that reads a listing file: the counted
// list reader, the restoring of listing lines with their expiry test, the
// display lines rebuilt from the restored keys and the printed form of the
// result. A hand-edited or damaged file must never crash the program, and
// every line kept must stay beside its own key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/counted_list_file.h"
#include "core/listing.h"
#include "core/listing_file.h"
#include "core/print_listing.h"
#include "core/win1252.h"
#include "platform/testing/recording_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace std::chrono_literals;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rolmena::DateTime now{2026y / 2 / 15, 18, 17};

    rolmena::Listing listing;
    const rolmena::CountedListContents contents = rolmena::ParseCountedListContents(bytes);
    (void)rolmena::RestoreListing(contents.items, now, listing);

    // Every kept line is in the layout and gives its key, in key order, and
    // the numbers kept for the key's date and time are the key's own.
    std::string previousKey;
    for (std::size_t i = 0; i < listing.Size(); ++i) {
        const std::string& line = listing.Lines()[i];
        const std::string key = listing.Keys()[i];
        if (line.size() != rolmena::kDisplayLineLength || key.size() != rolmena::kEntryKeyLength ||
            key.substr(3, 2) != line.substr(4, 2) || key.substr(5) != line.substr(10) ||
            !(listing.Times()[i] == rolmena::ReadKeyTime(key)) ||
            (i > 0 && rolmena::win1252::Less(key, previousKey))) {
            __builtin_trap();
        }
        previousKey = key;
    }

    rolmena::RecordingPrinter printer;
    rolmena::PrintListing(printer, "Ana", listing.Lines(), "15/02/2026");
    listing.RebuildDisplay();
    rolmena::PrintListing(printer, "Ana", listing.Lines(), "15/02/2026");
    return 0;
}
