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
    const std::string yearDigits = "26";
    const std::string nowText = rolmena::NowComparisonText(now);

    rolmena::Listing listing;
    for (std::string& line : rolmena::ParseCountedList(bytes)) {
        auto restored = rolmena::RestoreLine(line, yearDigits);
        if (restored && rolmena::IsRetained(*restored, yearDigits, nowText)) {
            listing.AppendRestored(std::move(restored->key), std::move(line));
        }
    }
    rolmena::RecordingPrinter printer;
    rolmena::PrintListing(printer, "Ana", listing.Lines(), "15/02/2026");
    listing.RebuildDisplay();
    rolmena::PrintListing(printer, "Ana", listing.Lines(), "15/02/2026");
    return 0;
}
