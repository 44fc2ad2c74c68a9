#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "core/listing.h"
#include "core/sorted_text_list.h"

class QAction;
class QMainWindow;

namespace rolmena {

class CalendarPublishing;
class DesktopReminders;
class SharedCatalogue;
struct Services;

// The agenda's "&Calendário" menu: the listing exported as an iCalendar file
// that calendar programs import, published to a calendar server, and the
// desktop reminders of the open listing, on or off as the user last left
// them.
class CalendarMenu : public QObject {
    Q_OBJECT

  public:
    // Adds the menu to the window's menu bar, after what is there. The
    // services, the listing and the channel catalogue must outlive the menu;
    // `owner` (Windows-1252) names the calendar.
    CalendarMenu(QMainWindow& window, const Services& services, std::string owner, Listing& listing,
                 SharedCatalogue& catalogue);
    ~CalendarMenu() override;

    // The listing has been read: its reminders start, if they are on.
    void ListingOpened();

    // Whether reminders are on, as remembered between runs (on at first).
    static bool RemindersOn();

  private:
    void Export();
    void SetReminders(bool on);
    void FollowSetting();

    const Services& services_;
    const std::string owner_;
    Listing& listing_;
    const SortedTextList& channels_;
    QAction* reminders_ = nullptr;
    bool opened_ = false;
    std::unique_ptr<DesktopReminders> running_;
    // The listing published to a calendar server, when its owner publishes.
    std::unique_ptr<CalendarPublishing> publishing_;
};

}  // namespace rolmena
