/*
 * Keeps the sorted list of channel items, with the appointments pseudo-channel tracked by its row,
 * not by its text. Insert and Remove move appointmentsRow_ so that it follows the pseudo-channel,
 * while Replace rebuilds the whole list and finds the pseudo-channel again. Load and Save move
 * only the real channels to and from the channel file. Each change is bracketed by Before and
 * After notices, sent to the observers in the order they were added.
 */
#include "core/channel_catalogue.h"

#include <algorithm>
#include <iterator>

#include "core/counted_list_file.h"
#include "core/data_files.h"

namespace rolmena {

ChannelCatalogue::ChannelCatalogue() : items_(SortedTextList::FromOrdered(DefaultChannelList())) {
    // The built-in list opens with the pseudo-channel.
    appointmentsRow_ = 0;
}

SortedTextList ChannelCatalogue::Channels() const {
    std::vector<std::string> channels;
    channels.reserve(items_.Size());
    for (std::size_t row = 0; row < items_.Size(); ++row) {
        // The pseudo-channel is skipped by its position, so a real channel with the same text is
        // still kept.
        if (row != appointmentsRow_) {
            channels.push_back(items_[row]);
        }
    }
    return SortedTextList::FromOrdered(std::move(channels));
}

std::size_t ChannelCatalogue::Insert(std::string item) {
    // The row is worked out before the list changes, so observers learn it in BeforeInsert while
    // the old rows still stand.
    const std::size_t row = items_.InsertionPoint(item);
    Tell([row](ChannelObserver& observer) { observer.BeforeInsert(row); });
    items_.Insert(std::move(item));
    // An item placed at or before the pseudo-channel's row pushes it down: with the pseudo-channel
    // at 3, an insert at 3 moves it to 4.
    if (row <= appointmentsRow_) {
        ++appointmentsRow_;
    }
    Tell([row](ChannelObserver& observer) { observer.AfterInsert(row); });
    return row;
}

bool ChannelCatalogue::Remove(std::size_t row) {
    if (row >= items_.Size() || row == appointmentsRow_) {
        return false;
    }
    Tell([row](ChannelObserver& observer) { observer.BeforeRemove(row); });
    items_.RemoveAt(row);
    // Only a removal above the pseudo-channel shifts it up; a removal below it leaves its row
    // alone.
    if (row < appointmentsRow_) {
        --appointmentsRow_;
    }
    Tell([row](ChannelObserver& observer) { observer.AfterRemove(row); });
    return true;
}

void ChannelCatalogue::RemoveAllChannels() {
    Replace({});
}

void ChannelCatalogue::Replace(std::vector<std::string> channels) {
    // The pseudo-channel goes first, so that of the items equal to it, which
    // the sort keeps in the order they came, it is the first.
    std::vector<std::string> items;
    items.reserve(channels.size() + 1);
    items.emplace_back(kAppointmentsChannel);
    items.insert(items.end(), std::make_move_iterator(channels.begin()),
                 std::make_move_iterator(channels.end()));
    SortedTextList sorted(std::move(items));
    // Because the sort is stable and the pseudo-channel went in first, find lands on it and not on
    // a channel with equal text.
    const auto found = std::find(sorted.begin(), sorted.end(), kAppointmentsChannel);
    // Both the row and the items change between BeforeReset and AfterReset, so observers never see
    // one updated without the other.
    Tell([](ChannelObserver& observer) { observer.BeforeReset(); });
    appointmentsRow_ = static_cast<std::size_t>(found - sorted.begin());
    items_ = std::move(sorted);
    Tell([](ChannelObserver& observer) { observer.AfterReset(); });
}

bool ChannelCatalogue::Load(const std::filesystem::path& dataDirectory) {
    const std::filesystem::path file = ChannelFile(dataDirectory);
    if (!FileExists(file)) {
        return true;
    }
    CountedListContents contents = ReadCountedListContents(file);
    // Replace runs only after the read has returned, so a FileError thrown while reading leaves
    // the catalogue as it was.
    Replace(std::move(contents.items));
    return contents.clean;
}

void ChannelCatalogue::Save(const std::filesystem::path& dataDirectory) const {
    WriteCountedList(ChannelFile(dataDirectory), Channels().Items());
}

void ChannelCatalogue::AddObserver(ChannelObserver* observer) {
    observers_.push_back(observer);
}

void ChannelCatalogue::RemoveObserver(ChannelObserver* observer) {
    // std::erase removes every copy of the pointer, so an observer that was added twice is removed
    // completely.
    std::erase(observers_, observer);
}

}  // namespace rolmena
