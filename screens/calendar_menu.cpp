#include "screens/calendar_menu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimeZone>

#include "core/file_error.h"
#include "ical/listing_export.h"
#include "screens/calendar_publishing.h"
#include "screens/desktop_reminders.h"
#include "screens/file_messages.h"
#include "screens/qt_text.h"
#include "screens/save_place.h"
#include "screens/services.h"
#include "screens/shared_catalogue.h"

namespace rolmena {

namespace {

const QString kRemindersKey = QStringLiteral("reminders/desktop");

// The user's settings of this program, ~/.config/Rolmena/Rolmena.conf on Linux.
QSettings Settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Rolmena"),
                     QStringLiteral("Rolmena"));
}

}  // namespace

CalendarMenu::CalendarMenu(QMainWindow& window, const Services& services, std::string owner,
                           Listing& listing, SharedCatalogue& catalogue)
    : services_(services),
      owner_(std::move(owner)),
      listing_(listing),
      channels_(catalogue.Catalogue().Items()) {
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Calendário"));
    menu->setObjectName(QStringLiteral("Calendario"));

    QAction* exportFile = menu->addAction(QStringLiteral("Exportar para calendário (.ics)..."));
    exportFile->setObjectName(QStringLiteral("ExportarCalendario"));
    connect(exportFile, &QAction::triggered, this, &CalendarMenu::Export);

    publishing_ =
        std::make_unique<CalendarPublishing>(window, *menu, services_, owner_, listing, catalogue);

    reminders_ = menu->addAction(QStringLiteral("Lembretes na área de trabalho"));
    reminders_->setObjectName(QStringLiteral("Lembretes"));
    reminders_->setCheckable(true);
    reminders_->setChecked(RemindersOn());
    connect(reminders_, &QAction::toggled, this, &CalendarMenu::SetReminders);
}

// The reminders stop following the listing before it goes.
CalendarMenu::~CalendarMenu() = default;

bool CalendarMenu::RemindersOn() {
    return Settings().value(kRemindersKey, true).toBool();
}

void CalendarMenu::ListingOpened() {
    opened_ = true;
    FollowSetting();
    publishing_->ListingOpened();
}

void CalendarMenu::SetReminders(bool on) {
    QSettings settings = Settings();
    settings.setValue(kRemindersKey, on);
    settings.sync();
    FollowSetting();
}

void CalendarMenu::FollowSetting() {
    const Services& services = services_;
    const bool wanted = opened_ && reminders_->isChecked() && services.notifier != nullptr &&
                        services.alarms != nullptr;
    if (!wanted) {
        running_.reset();
    } else if (!running_) {
        running_ = std::make_unique<DesktopReminders>(listing_, channels_, services.clock,
                                                      *services.alarms, *services.notifier);
    }
}

void CalendarMenu::Export() {
    const Services& services = services_;
    const std::string& owner = owner_;
    const QString baseName = owner.empty() ? QStringLiteral("listagem") : FromWindows1252(owner);
    const std::filesystem::path suggested = SuggestedSaveFile(baseName + QStringLiteral(".ics"));
    const std::optional<std::filesystem::path> file = services.dialogs.SaveFileName(
        "Exportar para calendário", suggested, "Arquivos iCalendar (*.ics)");
    if (!file) {
        return;
    }
    try {
        ExportListing(*file, owner, listing_, channels_, services.clock.Now(),
                      QTimeZone::systemTimeZoneId().toStdString());
    } catch (const FileError& error) {
        services.dialogs.MessageBox(CannotWriteMessage(error));
    }
}

}  // namespace rolmena
