#include "screens/channel_model.h"

#include "screens/qt_text.h"

namespace rolmena {

ChannelModel::ChannelModel(ChannelCatalogue& catalogue, QObject* parent)
    : QAbstractListModel(parent), catalogue_(catalogue) {
    catalogue_.AddObserver(this);
}

ChannelModel::~ChannelModel() {
    catalogue_.RemoveObserver(this);
}

int ChannelModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(catalogue_.Items().Size());
}

QVariant ChannelModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) {
        return QVariant();
    }
    return FromWindows1252(catalogue_.Items()[static_cast<std::size_t>(index.row())]);
}

void ChannelModel::BeforeInsert(std::size_t row) {
    beginInsertRows(QModelIndex(), int(row), int(row));
}

void ChannelModel::AfterInsert(std::size_t /*row*/) {
    endInsertRows();
}

void ChannelModel::BeforeRemove(std::size_t row) {
    beginRemoveRows(QModelIndex(), int(row), int(row));
}

void ChannelModel::AfterRemove(std::size_t /*row*/) {
    endRemoveRows();
}

void ChannelModel::BeforeReset() {
    beginResetModel();
}

void ChannelModel::AfterReset() {
    endResetModel();
}

ChannelsOnlyModel::ChannelsOnlyModel(const ChannelCatalogue& catalogue, ChannelModel& everyItem,
                                     QObject* parent)
    : QSortFilterProxyModel(parent), catalogue_(catalogue) {
    setSourceModel(&everyItem);
}

bool ChannelsOnlyModel::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const {
    // Asked only of rows as they come in or after a reset, when the
    // catalogue already knows where the pseudo-channel stands.
    return std::size_t(sourceRow) != catalogue_.AppointmentsRow();
}

}  // namespace rolmena
