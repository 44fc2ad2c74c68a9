#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "caldav/password_store.h"
#include "caldav/publish_account.h"
#include "core/channel_catalogue.h"
#include "core/listing.h"

class QLabel;
class QMainWindow;
class QMenu;

namespace rolmena {

class SharedCatalogue;
struct Services;

namespace caldav {
class ListingPublisher;
}

// The agenda's publishing to a calendar server: the menu item that opens the
// set-up box, the publisher of the open listing, and the line at the foot of
// the window that says how publishing stands. Nothing shows until the
// listing's owner publishes.
//
// The events name the channels, so a change to the channel catalogue writes
// them again where they now read differently: once the catalogue has been
// still for a moment and the window shows again, so that the channel
// editor's "Todos" and the channels typed in anew after it make one
// publication, not one for each step.
class CalendarPublishing : public QObject, private ChannelObserver {
    Q_OBJECT

  public:
    // Adds "Publicar num servidor de calendário..." to `menu`. The services,
    // the listing and the catalogue must outlive this; `owner` (Windows-1252)
    // is whose listing it is.
    CalendarPublishing(QMainWindow& window, QMenu& menu, const Services& services,
                       std::string owner, Listing& listing, SharedCatalogue& catalogue);
    ~CalendarPublishing() override;

    // The listing has been read: publishing starts, if its owner publishes.
    void ListingOpened();

    // How long the catalogue must be still before its changes are published.
    static constexpr int kChannelsQuietMs = 500;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // ChannelObserver: each change is noted; they are published together.
    void BeforeInsert(std::size_t) override {}
    void AfterInsert(std::size_t) override { ChannelsChanged(); }
    void BeforeRemove(std::size_t) override {}
    void AfterRemove(std::size_t) override { ChannelsChanged(); }
    void BeforeReset() override {}
    void AfterReset() override { ChannelsChanged(); }

    void ChannelsChanged();
    void RepublishChannels();
    void OpenSetUp();
    void Publish(const caldav::PublishAccount& account);
    void ShowStatus(const QString& text);
    QString Owner() const;

    QMainWindow& window_;
    const Services& services_;
    const std::string owner_;
    Listing& listing_;
    SharedCatalogue& catalogue_;
    caldav::KeyringPasswords keyring_;
    std::unique_ptr<caldav::ListingPublisher> publisher_;
    QLabel* status_ = nullptr;
    bool opened_ = false;
    // The catalogue changed since the events were last worked out.
    bool channelsChanged_ = false;
    QTimer channelsQuiet_;
};

}  // namespace rolmena
