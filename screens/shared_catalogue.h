#pragma once

#include <QObject>
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/channel_catalogue.h"
#include "screens/channel_model.h"
#include "screens/kept_file.h"

class QAbstractItemModel;

namespace rolmena {

// The channel catalogue of the run, as the screens share it: the one list,
// the channel file it is kept in, and one model over it. The agenda's chooser
// shows every row; the channel editor and whatever else edits the channels
// see the channels alone. Every change shows in every view at once, and
// reaches the disk within a moment.
class SharedCatalogue : public QObject {
    Q_OBJECT

  public:
    SharedCatalogue(KeptFiles& files, const std::filesystem::path& dataDirectory,
                    QObject* parent = nullptr);

    // Reads the channel file, the first time a run asks; from then on the
    // catalogue is the one in memory. Without a file it is the built-in one.
    void Open();

    const ChannelCatalogue& Catalogue() const { return catalogue_; }
    // Every item, the appointments pseudo-channel included.
    QAbstractItemModel* EveryItem() { return &everyItem_; }
    // The channels alone; their rows are the channel rows below.
    QAbstractItemModel* ChannelsOnly() { return &channelsOnly_; }

    std::size_t ChannelCount() const { return catalogue_.Items().Size() - 1; }
    const std::string& Channel(std::size_t channelRow) const {
        return catalogue_.Items()[catalogue_.RowOfChannel(channelRow)];
    }
    void Insert(std::string item);
    // A row that holds no channel changes nothing.
    void Remove(std::size_t channelRow);
    void RemoveAllChannels();

    // What else follows the catalogue is told of every change, as the models
    // are; it must be removed before it goes.
    void AddObserver(ChannelObserver* observer) { catalogue_.AddObserver(observer); }
    void RemoveObserver(ChannelObserver* observer) { catalogue_.RemoveObserver(observer); }

    // Writes the channel file now; see KeptFile::SaveNow.
    bool SaveNow(OnFailure onFailure) { return file_.SaveNow(onFailure); }

  private:
    ChannelCatalogue catalogue_;
    ChannelModel everyItem_;
    ChannelsOnlyModel channelsOnly_;
    KeptFile file_;
    bool opened_ = false;
};

}  // namespace rolmena
