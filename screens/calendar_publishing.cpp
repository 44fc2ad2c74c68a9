#include "screens/calendar_publishing.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimeZone>

#include "caldav/listing_publisher.h"
#include "screens/publish_dialog.h"
#include "screens/qt_text.h"
#include "screens/services.h"

namespace rolmena {

CalendarPublishing::CalendarPublishing(QMainWindow& window, QMenu& menu, const Services& services,
                                       std::string owner, Listing& listing,
                                       const SortedTextList& channels)
    : window_(window),
      services_(services),
      owner_(std::move(owner)),
      listing_(listing),
      channels_(channels) {
    QAction* setUp = menu.addAction(QStringLiteral("Publicar num servidor de calendário..."));
    setUp->setObjectName(QStringLiteral("PublicarCalendario"));
    connect(setUp, &QAction::triggered, this, &CalendarPublishing::OpenSetUp);
}

// The publisher stops following the listing before it goes.
CalendarPublishing::~CalendarPublishing() = default;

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
    if (publisher_) {
        publisher_->Refresh();
    }
}

void CalendarPublishing::Publish(const caldav::PublishAccount& account) {
    if (!opened_) {
        return;
    }
    publisher_ = std::make_unique<caldav::ListingPublisher>(caldav::ListingPublisher::Setup{
        listing_, channels_, services_.clock, owner_, services_.dataDirectory, account, keyring_,
        QTimeZone::systemTimeZoneId().toStdString()});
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
}

}  // namespace rolmena
