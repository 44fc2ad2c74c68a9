#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "caldav/password_store.h"
#include "caldav/publish_account.h"
#include "core/listing.h"
#include "core/sorted_text_list.h"

class QLabel;
class QMainWindow;
class QMenu;

namespace rolmena {

struct Services;

namespace caldav {
class ListingPublisher;
}

// The agenda's publishing to a calendar server: the menu item that opens the
// set-up box, the publisher of the open listing, and the line at the foot of
// the window that says how publishing stands. Nothing shows until the
// listing's owner publishes.
class CalendarPublishing : public QObject {
    Q_OBJECT

  public:
    // Adds "Publicar num servidor de calendário..." to `menu`. The services,
    // the listing and the channels must outlive this; `owner` (Windows-1252)
    // is whose listing it is.
    CalendarPublishing(QMainWindow& window, QMenu& menu, const Services& services,
                       std::string owner, Listing& listing, const SortedTextList& channels);
    ~CalendarPublishing() override;

    // The listing has been read: publishing starts, if its owner publishes.
    void ListingOpened();
    // The channel names changed: the events are written again where they
    // read differently.
    void ChannelsChanged();

  private:
    void OpenSetUp();
    void Publish(const caldav::PublishAccount& account);
    void ShowStatus(const QString& text);
    QString Owner() const;

    QMainWindow& window_;
    const Services& services_;
    const std::string owner_;
    Listing& listing_;
    const SortedTextList& channels_;
    caldav::KeyringPasswords keyring_;
    std::unique_ptr<caldav::ListingPublisher> publisher_;
    QLabel* status_ = nullptr;
    bool opened_ = false;
};

}  // namespace rolmena
