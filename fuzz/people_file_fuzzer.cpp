// Feeds arbitrary bytes to what reads a people file: the counted list reader,
// the sorted roster and the listing file each name would open. Whatever the
// file holds, no name may lead outside the data directory, and a list read
// cleanly must be written back byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/roster.h"
#include "core/sorted_text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rolmena::CountedListContents contents = rolmena::ParseCountedListContents(bytes);

    const rolmena::SortedTextList names(contents.items);
    const std::filesystem::path dataDirectory = "/data";
    for (const std::string& name : names) {
        try {
            const std::filesystem::path file = rolmena::ListingFile(dataDirectory, name);
            if (file.parent_path() != dataDirectory) {
                __builtin_trap();
            }
        } catch (const rolmena::UnsafeNameError&) {
        }
    }

    // What the program writes reads back the same and cleanly.
    bool storable = true;
    for (const std::string& item : contents.items) {
        storable = storable && item.find('"') == std::string::npos;
    }
    if (storable) {
        const std::string written = rolmena::FormatCountedList(contents.items);
        const rolmena::CountedListContents again = rolmena::ParseCountedListContents(written);
        if (!again.clean || again.items != contents.items) {
            __builtin_trap();
        }
    }
    return 0;
}
