#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>

#include "core/channel_catalogue.h"

namespace rolmena {

// The channel catalogue as rows of a Qt model: every item, the appointments
// pseudo-channel included. Each insert or removal of the catalogue inserts or
// removes exactly its one row.
class ChannelModel : public QAbstractListModel, private ChannelObserver {
    Q_OBJECT

  public:
    // Follows `catalogue` until destroyed, which must happen before the
    // catalogue is.
    explicit ChannelModel(ChannelCatalogue& catalogue, QObject* parent = nullptr);
    ~ChannelModel() override;
    ChannelModel(const ChannelModel&) = delete;
    ChannelModel& operator=(const ChannelModel&) = delete;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    void BeforeInsert(std::size_t row) override;
    void AfterInsert(std::size_t row) override;
    void BeforeRemove(std::size_t row) override;
    void AfterRemove(std::size_t row) override;
    void BeforeReset() override;
    void AfterReset() override;

    ChannelCatalogue& catalogue_;
};

// The channels alone, as the channel editor lists them: the model less the
// pseudo-channel's row, wherever it stands.
class ChannelsOnlyModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    ChannelsOnlyModel(const ChannelCatalogue& catalogue, ChannelModel& everyItem,
                      QObject* parent = nullptr);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    const ChannelCatalogue& catalogue_;
};

}  // namespace rolmena
