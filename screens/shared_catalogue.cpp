#include "screens/shared_catalogue.h"

#include "core/data_files.h"

namespace rolmena {

SharedCatalogue::SharedCatalogue(KeptFiles& files, const std::filesystem::path& dataDirectory,
                                 QObject* parent)
    : QObject(parent),
      everyItem_(catalogue_),
      channelsOnly_(catalogue_, everyItem_),
      file_(
          files, ChannelFile(dataDirectory),
          [this, dataDirectory] { return catalogue_.Load(dataDirectory); },
          [this, dataDirectory] { catalogue_.Save(dataDirectory); }) {}

void SharedCatalogue::Open() {
    if (opened_) {
        return;
    }
    opened_ = true;
    file_.Open();
}

void SharedCatalogue::Insert(std::string item) {
    catalogue_.Insert(std::move(item));
    file_.Changed();
}

void SharedCatalogue::Remove(std::size_t channelRow) {
    if (channelRow < ChannelCount() && catalogue_.Remove(catalogue_.RowOfChannel(channelRow))) {
        file_.Changed();
    }
}

void SharedCatalogue::RemoveAllChannels() {
    catalogue_.RemoveAllChannels();
    file_.Changed();
}

}  // namespace rolmena
