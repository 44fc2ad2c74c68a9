/*
 * Holds the built-in channel catalogue and the helpers that split and build channel items: a
 * three-character number field, " - " and a name. The catalogue is built once and handed out by
 * reference. The list lookups all go through ChannelNumber, which reads only an item's first three
 * characters.
 */
#include "core/channels.h"

#include "core/lenient_number.h"
#include "core/win1252.h"

namespace rolmena {

const std::vector<std::string>& DefaultChannelList() {
    // Kept exactly as the catalogue has always read: 008, 023 and 054 have two
    // spaces after their second hyphen, and 022 ends with a space.
    static const std::vector<std::string> list = [] {
        const char* const items[] = {
            "000 - Compromissos",
            "003 - Record",
            "006 - Manchete",
            "008 - SBT -  Alterosa",
            "010 - Bandeirantes",
            "011 - TV Minas",
            "013 - Rede Globo",
            "014 - CNT - Curitiba",
            "015 - Canal 15",
            "016 - CNN",
            "017 - TNT",
            "018 - CUL - Cultura SP",
            "019 - TVE - Espanha",
            "020 - Canal Cidade",
            "021 - TV Educativa RJ",
            "022 - SPT - Shoptime ",
            "023 - ESPN -  Internacional",
            "024 - SPO - Sportv",
            "025 - Canal 25",
            "026 - RTPI - Portugal",
            "027 - USA Networks",
            "028 - MSW - Multishow",
            "029 - MTV - Brasil",
            "030 - FOX",
            "031 - CAR - Cartoon Networks",
            "032 - DCY - Discovery",
            "033 - GNT",
            "034 - DWL - Deustch Welle",
            "035 - Rede Mulher",
            "036 - Rede Vida",
            "037 - WAR - Warner",
            "038 - SNY - Sony",
            "039 - Câmara dos Deputados",
            "040 - TVL - TV Legislativa",
            "041 - TV Senado",
            "042 - Universitário",
            "043 - Globo News",
            "044 - Canal Comunitário",
            "045 - Eurochannel",
            "046 - UNO - Teleuno",
            "047 - CMT",
            "048 - TC1 - Telecine 1",
            "049 - HBO",
            "050 - HBO2",
            "051 - TRA - Travel Channel",
            "052 - TLN - Telenotícias",
            "053 - TV 5 - Canadá/França",
            "054 - ESPN -  Brasil",
            "055 - RUR - Canal Rural",
        };
        // The lambda fills the function-local static once, on the first call.
        std::vector<std::string> converted;
        for (const char* item : items) {
            converted.push_back(win1252::FromUtf8Literal(item));
        }
        return converted;
    }();
    return list;
}

int ChannelNumber(std::string_view item) {
    return LenientNumber(item.substr(0, 3));
}

std::string ChannelNumberField(std::string_view item) {
    return std::string(item.substr(0, 3));
}

std::string ChannelName(std::string_view item) {
    // Skips the number field and " - ", so "003 - Record" gives "Record"; the size test keeps
    // substr from throwing std::out_of_range on items under six characters.
    return item.size() > 6 ? std::string(item.substr(6)) : std::string();
}

std::string MakeChannelItem(std::string_view numberText, std::string_view name) {
    std::string item;
    // Pads with zeros to three characters; a longer numberText is kept whole, not cut.
    if (numberText.size() < 3) {
        item.assign(3 - numberText.size(), '0');
    }
    item += numberText;
    item += " - ";
    item += name;
    return item;
}

std::optional<std::size_t> FindChannel(const SortedTextList& list, int n) {
    // A linear scan that does not rely on the sort order; when two items share a number, the
    // earlier one wins.
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (ChannelNumber(list[i]) == n) {
            return i;
        }
    }
    return std::nullopt;
}

int MaximumChannel(const SortedTextList& list) {
    // Reads only the last item, so the result is the highest number only as far as the list's
    // order puts it last.
    return list.Empty() ? 0 : ChannelNumber(list.Items().back());
}

int MiddleChannel(const SortedTextList& list) {
    // With fewer than two items, Size() / 2 - 1 would wrap around the unsigned index; with 49
    // items it reads index 23.
    if (list.Size() < 2) {
        return 0;
    }
    return ChannelNumber(list[list.Size() / 2 - 1]);
}

}  // namespace rolmena
