// Feeds arbitrary bytes to what reads a channel file: the counted list
// reader, the catalogue built from it, and the numbers the channel selector
// takes from it. A damaged file must never crash the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel_catalogue.h"
#include "core/channels.h"
#include "core/counted_list_file.h"
#include "core/sorted_text_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rolmena::CountedListContents contents = rolmena::ParseCountedListContents(bytes);

    rolmena::ChannelCatalogue catalogue;
    catalogue.Replace(contents.items);
    const rolmena::SortedTextList& agenda = catalogue.Items();
    const rolmena::SortedTextList editor = catalogue.Channels();
    if (editor.Size() + 1 != agenda.Size() ||
        agenda[catalogue.AppointmentsRow()] != rolmena::kAppointmentsChannel) {
        __builtin_trap();
    }
    const int maximum = rolmena::MaximumChannel(agenda);
    const int middle = rolmena::MiddleChannel(editor);
    if (maximum < 0 || middle < 0 || !rolmena::FindChannel(agenda, 0)) {
        __builtin_trap();
    }
    for (const std::string& item : editor) {
        const std::string rebuilt =
            rolmena::MakeChannelItem(rolmena::ChannelNumberField(item), rolmena::ChannelName(item));
        if (item.size() > 6 && item.substr(3, 3) == " - " && rebuilt != item) {
            __builtin_trap();
        }
    }
    return 0;
}
