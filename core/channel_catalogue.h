#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/channels.h"
#include "core/sorted_text_list.h"

namespace rolmena {

// What a view of the catalogue is told around each change, so that it can
// follow one row at a time; the catalogue knows nothing else of views.
class ChannelObserver {
  public:
    virtual ~ChannelObserver() = default;
    virtual void BeforeInsert(std::size_t row) = 0;
    virtual void AfterInsert(std::size_t row) = 0;
    virtual void BeforeRemove(std::size_t row) = 0;
    virtual void AfterRemove(std::size_t row) = 0;
    // Everything may have changed.
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
};

// The channel catalogue of a run: one sorted list of channel items, the
// appointments pseudo-channel among them. The agenda chooses from every item;
// the channel editor edits every item but the pseudo-channel, which is what
// the channel file holds. The pseudo-channel has a row of its own, kept
// wherever the items around it go: a channel of the same text, or one that
// sorts before it, is a channel like any other.
class ChannelCatalogue {
  public:
    // The built-in catalogue.
    ChannelCatalogue();
    ChannelCatalogue(const ChannelCatalogue&) = delete;
    ChannelCatalogue& operator=(const ChannelCatalogue&) = delete;

    // Every item in order, the pseudo-channel included.
    const SortedTextList& Items() const { return items_; }
    std::size_t AppointmentsRow() const { return appointmentsRow_; }
    // Every item but the pseudo-channel, in order: the channel file's items.
    SortedTextList Channels() const;
    // The row of the channel that stands at `channelIndex` of Channels().
    std::size_t RowOfChannel(std::size_t channelIndex) const {
        return channelIndex < appointmentsRow_ ? channelIndex : channelIndex + 1;
    }

    // Puts a channel at its sorted place, after every equal item; gives its row.
    std::size_t Insert(std::string item);
    // Removes the channel at `row`; false for a row that holds no channel
    // (the pseudo-channel's, or one past the end).
    bool Remove(std::size_t row);
    // Every channel goes; the pseudo-channel stays.
    void RemoveAllChannels();
    // The catalogue becomes the pseudo-channel and these channels, sorted.
    void Replace(std::vector<std::string> channels);

    // With a channel file, the catalogue becomes the pseudo-channel and the
    // file's items; without one it is left as it is. Gives whether the file
    // read back cleanly. Throws FileError, leaving the catalogue unchanged.
    [[nodiscard]] bool Load(const std::filesystem::path& dataDirectory);
    // Writes the channels to the channel file. Throws FileError.
    void Save(const std::filesystem::path& dataDirectory) const;

    // Observers are told of every later change; they must outlive the
    // catalogue or be removed first.
    void AddObserver(ChannelObserver* observer);
    void RemoveObserver(ChannelObserver* observer);

  private:
    template <typename Notice>
    void Tell(Notice notice) {
        for (ChannelObserver* observer : observers_) {
            notice(*observer);
        }
    }

    SortedTextList items_;
    std::size_t appointmentsRow_ = 0;
    std::vector<ChannelObserver*> observers_;
};

}  // namespace rolmena
