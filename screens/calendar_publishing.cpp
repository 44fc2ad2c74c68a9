#include "screens/calendar_publishing.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimeZone>

#include "caldav/listing_publisher.h"
#include "screens/publish_dialog.h"
#include "screens/qt_text.h"
#include "screens/services.h"
#include "screens/shared_catalogue.h"

namespace rolmena {

CalendarPublishing::CalendarPublishing(QMainWindow& window, QMenu& menu, const Services& services,
                                       std::string owner, Listing& listing,
                                       SharedCatalogue& catalogue)
    : window_(window),
      services_(services),
      owner_(std::move(owner)),
      listing_(listing),
      catalogue_(catalogue) {
    QAction* setUp = menu.addAction(QStringLiteral("Publicar num servidor de calendário..."));
    setUp->setObjectName(QStringLiteral("PublicarCalendario"));
    connect(setUp, &QAction::triggered, this, &CalendarPublishing::OpenSetUp);

    channelsQuiet_.setSingleShot(true);
    channelsQuiet_.setInterval(kChannelsQuietMs);
    connect(&channelsQuiet_, &QTimer::timeout, this, &CalendarPublishing::RepublishChannels);
    catalogue_.AddObserver(this);
    window_.installEventFilter(this);
}

// The publisher stops following the listing before it goes.
CalendarPublishing::~CalendarPublishing() {
    catalogue_.RemoveObserver(this);
}

QString CalendarPublishing::Owner() const {
    return FromWindows1252(owner_);
}

void CalendarPublishing::ListingOpened() {
    opened_ = true;
    if (const std::optional<caldav::PublishAccount> account = caldav::LoadPublishAccount(Owner())) {
        Publish(*account);
    }
}

void CalendarPublishing::ChannelsChanged() {
    // A publisher started later reads the catalogue as it is then.
    if (!publisher_) {
        return;
    }
    channelsChanged_ = true;
    // While the window is hidden (the channel editor shows in its place),
    // the changes wait for it to show again.
    if (window_.isVisible()) {
        channelsQuiet_.start();
    }
}

void CalendarPublishing::RepublishChannels() {
    if (!channelsChanged_ || !publisher_ || !window_.isVisible()) {
        return;
    }
    channelsChanged_ = false;
    publisher_->Refresh();
}

bool CalendarPublishing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show && channelsChanged_) {
        channelsQuiet_.start();
    }
    return QObject::eventFilter(watched, event);
}

void CalendarPublishing::Publish(const caldav::PublishAccount& account) {
    if (!opened_) {
        return;
    }
    // The new publisher reads the catalogue as it is now.
    channelsChanged_ = false;
    channelsQuiet_.stop();
    publisher_ = std::make_unique<caldav::ListingPublisher>(caldav::ListingPublisher::Setup{
        listing_, catalogue_.Catalogue().Items(), services_.clock, owner_, services_.dataDirectory,
        account, keyring_, QTimeZone::systemTimeZoneId().toStdString()});
    connect(publisher_.get(), &caldav::ListingPublisher::StatusChanged, this,
            &CalendarPublishing::ShowStatus);
    // Said once, in a box of its own, after the answer that brought it has
    // been dealt with.
    connect(
        publisher_.get(), &caldav::ListingPublisher::ProblemToTell, this,
        [this](const QString& text) {
            services_.dialogs.MessageBox(Message{text.toStdString(), Buttons::Ok, Icon::Exclamation,
                                                 "Publicar num servidor de calendário"});
        },
        Qt::QueuedConnection);
    connect(
        publisher_.get(), &caldav::ListingPublisher::PasswordNeeded, this,
        [this] {
            services_.dialogs.MessageBox(Message{
                "Sem chaveiro da área de trabalho, a senha do servidor de calendário é pedida "
                "uma vez a cada vez que o programa abre: escreva-a em \"Publicar num servidor "
                "de calendário...\", no menu Calendário.",
                Buttons::Ok, Icon::Exclamation, "Publicar num servidor de calendário"});
        },
        Qt::QueuedConnection);
    ShowStatus(publisher_->StatusText());
    publisher_->Start();
}

void CalendarPublishing::OpenSetUp() {
    PublishDialog dialog(Owner(), caldav::LoadPublishAccount(Owner()), services_.dialogs, keyring_,
                         &window_);
    connect(&dialog, &PublishDialog::Configured, this, &CalendarPublishing::Publish);
    connect(&dialog, &PublishDialog::StopRequested, this, [this](bool removeEvents) {
        if (publisher_) {
            publisher_->StopPublishing(removeEvents);
        }
    });
    dialog.exec();
}

void CalendarPublishing::ShowStatus(const QString& text) {
    if (status_ == nullptr) {
        status_ = new QLabel(&window_);
        status_->setObjectName(QStringLiteral("publicacao"));
        status_->setAccessibleName(QStringLiteral("Publicação no servidor de calendário"));
        window_.statusBar()->setSizeGripEnabled(false);
        window_.statusBar()->addWidget(status_, 1);
    }
    status_->setText(text);
    // Read by its name, then by what it says now.
    status_->setAccessibleDescription(text);
}

}  // namespace rolmena
