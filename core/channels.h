#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sorted_text_list.h"

// Channel items. A channel is one text, "003 - Record": a number field of three
// characters, " - ", and the name. The catalogue of a run (ChannelCatalogue)
// is one sorted list of them, with the appointments pseudo-channel among them.
namespace rolmena {

inline constexpr std::string_view kAppointmentsChannel = "000 - Compromissos";

// The built-in catalogue, 49 items in sorted order, the pseudo-channel first.
const std::vector<std::string>& DefaultChannelList();

// The number field read leniently (leading digits, 0 when none).
int ChannelNumber(std::string_view item);
// The number field and the name: the first three characters, and the text from
// the seventh on (empty for an item of six characters or fewer).
std::string ChannelNumberField(std::string_view item);
std::string ChannelName(std::string_view item);

// "7" → "007 - name", "12" → "012 - name", three characters as typed. The
// caller has checked that numberText holds one to three characters and that
// the name is not empty.
std::string MakeChannelItem(std::string_view numberText, std::string_view name);

// The first item, from index 0, whose number is n.
std::optional<std::size_t> FindChannel(const SortedTextList& list, int n);
// The number of the last item in list order; 0 for an empty list.
int MaximumChannel(const SortedTextList& list);
// The number of the item at count / 2 - 1; 0 for a list of fewer than two items.
int MiddleChannel(const SortedTextList& list);

}  // namespace rolmena
