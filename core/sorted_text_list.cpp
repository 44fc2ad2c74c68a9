/*
 * Keeps items_ ascending by win1252::Less. The constructor sorts once, and FromOrdered takes the
 * caller's order unchecked. Insert places a text through the binary search of InsertionPoint, and
 * RemoveAt erases by index after a bounds check.
 */
#include "core/sorted_text_list.h"

#include <algorithm>

#include "core/win1252.h"

namespace rolmena {

SortedTextList::SortedTextList(std::vector<std::string> texts) : items_(std::move(texts)) {
    const auto less = [](const std::string& a, const std::string& b) {
        return win1252::Less(a, b);
    };
    // Texts already in order, as every file the program writes holds them,
    // cost one pass.
    if (!std::is_sorted(items_.begin(), items_.end(), less)) {
        // Stable, so equal texts keep their given order, as Insert would have placed them.
        std::stable_sort(items_.begin(), items_.end(), less);
    }
}

SortedTextList SortedTextList::FromOrdered(std::vector<std::string> texts) {
    SortedTextList list;
    // Not checked: out-of-order texts would mislead the binary search of InsertionPoint.
    list.items_ = std::move(texts);
    return list;
}

std::size_t SortedTextList::InsertionPoint(std::string_view text) const {
    // upper_bound gives the first item greater than the text, past every equal one; inserting
    // "ANA" into ["ana", "bia"] gives 1.
    const auto position = std::upper_bound(
        items_.begin(), items_.end(), text,
        [](std::string_view a, const std::string& b) { return win1252::Less(a, b); });
    return static_cast<std::size_t>(position - items_.begin());
}

std::size_t SortedTextList::Insert(std::string text) {
    const std::size_t position = InsertionPoint(text);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(text));
    return position;
}

bool SortedTextList::RemoveAt(std::size_t index) {
    if (index >= items_.size()) {
        return false;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace rolmena
