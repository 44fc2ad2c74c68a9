/*
 * Drives the program's screens and the guide feed. Start shows Registro; its Proceed leads to
 * Inicio, whose Proceed opens an Agenda for one owner, and the agenda's signals lead to the
 * channel editor, help windows, guide window and guide origin box. files_, catalogue_ and
 * guideChannels_ are shared with the screens built here. The feed is made once, from the saved
 * origin or the first one chosen. End runs once, guarded by ended_, hides every screen and emits
 * Finished; the windows are deleted in the destructor.
 */
#include "screens/screen_flow.h"

#include "screens/agenda.h"
#include <QStandardPaths>

#include "core/channels.h"
#include "guide_feed/guide_feed.h"
#include "screens/editcanais.h"
#include "screens/guide_channels.h"
#include "screens/guide_origin_box.h"
#include "screens/guide_window.h"
#include "screens/help_window.h"
#include "screens/inicio.h"
#include "screens/look.h"
#include "screens/qt_text.h"
#include "screens/registro.h"

namespace rolmena {

namespace {

// The downloaded guides: ~/.cache/Rolmena.
std::filesystem::path GuideCacheFolder() {
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                   .toStdString()) /
           "Rolmena";
}

// Hides a window that stays hidden a while, and gives its native window and
// the pixels behind it back to the window system: a window keeps a picture of
// itself as large as it is, even hidden. Shown again, it is made anew.
class HiddenWindow : public QWidget {
  public:
    // QWidget::destroy is protected, and taking its address through this subclass is what lets a
    // static member call it on any widget; with both arguments true the native windows of the
    // widget and its children are released.
    static void Release(QWidget* window) {
        window->hide();
        (window->*&HiddenWindow::destroy)(true, true);
    }
};

Message NoGuideMessage() {
    return {"Ainda não há guia lido.\rEscolha a origem do guia no menu Guia da listagem.",
            Buttons::Ok, Icon::Exclamation, "Importar do guia"};
}

Message NothingToImportMessage() {
    return {"Todos os canais do guia já estão no catálogo.", Buttons::Ok, Icon::None,
            "Importar do guia"};
}

// The channels to add, one a line; a long list shows its start.
Message ImportQuestion(const std::vector<std::string>& items) {
    // Caps the listed lines: with 40 channels the first 25 are listed, then "e mais 15".
    constexpr std::size_t kShown = 25;
    std::string text = items.size() == 1 ? "Este canal do guia será incluído no catálogo:\r"
                                         : "Estes " + std::to_string(items.size()) +
                                               " canais do guia serão incluídos no catálogo:\r";
    for (std::size_t at = 0; at < items.size() && at < kShown; ++at) {
        text += "\r" + items[at];
    }
    if (items.size() > kShown) {
        text += "\re mais " + std::to_string(items.size() - kShown);
    }
    return {text, Buttons::OkCancel, Icon::Question, "Importar do guia"};
}

}  // namespace

// The initializer reads services_, the moved-in member, not the moved-from parameter.
ScreenFlow::ScreenFlow(Services services)
    : services_(std::move(services)),
      guideChannels_(std::make_unique<GuideChannels>(services_.dialogs, catalogue_)) {}

// guide_, agenda_, the discarded agendas and the help windows have no Qt parent that owns them, so
// they are deleted here; a QPointer whose window is already gone yields null, which delete
// ignores. Agendas still waiting on deleteLater when the event loop stopped are caught through
// discarded_.
ScreenFlow::~ScreenFlow() {
    delete guide_.data();
    delete agenda_;
    for (const QPointer<Agenda>& agenda : discarded_) {
        delete agenda.data();
    }
    for (const QPointer<HelpWindow>& window : help_) {
        delete window.data();
    }
}

void ScreenFlow::Start() {
    registro_ = std::make_unique<Registro>(services_.dataDirectory);
    look::PinPalette(registro_.get());
    connect(registro_.get(), &Registro::Proceed, this, &ScreenFlow::ShowStartScreen);
    connect(registro_.get(), &Registro::Leave, this, &ScreenFlow::End);
    registro_->show();
}

// Inicio is built and loaded only once; a return from the agenda shows the same one again.
void ScreenFlow::ShowStartScreen() {
    HiddenWindow::Release(registro_.get());
    if (!inicio_) {
        inicio_ = std::make_unique<Inicio>(services_.dialogs, files_, services_.dataDirectory);
        look::PinPalette(inicio_.get());
        connect(inicio_.get(), &Inicio::Proceed, this, &ScreenFlow::OpenAgenda);
        connect(inicio_.get(), &Inicio::Leave, this, &ScreenFlow::End);
        connect(inicio_.get(), &Inicio::Help, this, &ScreenFlow::ShowStartHelp);
        inicio_->Form_Load();
    }
    inicio_->show();
}

// If Form_Load fails, the unique_ptr deletes the agenda and the start screen stays as it was. Only
// a loaded agenda is connected, takes the start screen's place and passes to agenda_, which
// ReturnFromAgenda or the destructor deletes.
void ScreenFlow::OpenAgenda(const std::string& owner) {
    // The agenda is loaded for the owner before the start screen goes: its
    // opening sequence runs, and sets the owner label, while the start
    // screen still shows.
    auto agenda = std::make_unique<Agenda>(services_, files_, catalogue_, owner);
    look::PinPalette(agenda.get());
    if (!agenda->Form_Load()) {
        return;
    }
    connect(agenda.get(), &Agenda::Back, this, &ScreenFlow::ReturnFromAgenda);
    connect(agenda.get(), &Agenda::Leave, this, &ScreenFlow::End);
    connect(agenda.get(), &Agenda::EditChannels, this, &ScreenFlow::EditChannels);
    connect(agenda.get(), &Agenda::Help, this, &ScreenFlow::ShowAgendaHelp);
    connect(agenda.get(), &Agenda::ShowGuide, this, &ScreenFlow::ShowGuide);
    connect(agenda.get(), &Agenda::ChooseGuideOrigin, this, &ScreenFlow::ChooseGuideOrigin);
    HiddenWindow::Release(inicio_.get());
    agenda_ = agenda.release();
    agenda_->showMaximized();
    StartFeed();
}

// Both PartRead and GuideReplaced make guideChannels_ drop its matches, so they are worked out
// again against the guide's new contents.
void ScreenFlow::MakeFeed() {
    feed_ = std::make_unique<GuideFeed>(services_.clock, GuideCacheFolder());
    GuideChannels* channels = guideChannels_.get();
    for (const auto signal : {&GuideFeed::PartRead, &GuideFeed::GuideReplaced}) {
        connect(feed_.get(), signal, channels, &GuideChannels::ForgetMatches);
    }
}

// Without a saved origin no feed exists until one is chosen in ChooseGuideOrigin.
void ScreenFlow::StartFeed() {
    if (feed_) {
        return;
    }
    if (const std::optional<GuideOrigin> origin = SavedGuideOrigin()) {
        MakeFeed();
        feed_->Follow(*origin);
    }
}

// The guide window is built once, with a reference to the current agenda, and sized to three
// quarters of it; with no feed yet, the origin box is asked for first and its choice then opens
// the guide.
void ScreenFlow::ShowGuide() {
    if (agenda_ == nullptr) {
        return;
    }
    if (!feed_) {
        ChooseGuideOrigin();
        return;
    }
    if (!guide_) {
        guide_ = new GuideWindow(services_, *feed_, *guideChannels_, *agenda_);
        look::PinPalette(guide_);
        guide_->resize(agenda_->size() * 3 / 4);
    }
    guide_->show();
    guide_->raise();
    guide_->activateWindow();
}

void ScreenFlow::ChooseGuideOrigin() {
    if (agenda_ == nullptr) {
        return;
    }
    // open() returns at once; the work happens in the Chosen handler. thenShowGuide is fixed when
    // the box opens, while feed_ is checked again when the choice arrives: a box opened with no
    // feed shows the guide afterwards, and an open guide window is brought forward again.
    auto* box = new GuideOriginBox(services_.dialogs, SavedGuideOrigin(), agenda_);
    look::PinPalette(box);
    // Asked for on the way to the guide, the origin chosen opens it.
    const bool thenShowGuide = !feed_;
    connect(box, &GuideOriginBox::Chosen, this, [this, thenShowGuide](const GuideOrigin& origin) {
        SaveGuideOrigin(origin);
        if (!feed_) {
            MakeFeed();
        }
        feed_->Follow(origin);
        if (thenShowGuide || guide_) {
            ShowGuide();
        }
    });
    box->open();
}

// Runs before an agenda is discarded, since the guide window holds a reference to that agenda;
// clearing guide_ makes the next ShowGuide build a new window.
void ScreenFlow::CloseGuide() {
    if (guide_) {
        guide_->hide();
        guide_->deleteLater();
        guide_ = nullptr;
    }
}

void ScreenFlow::ImportGuideChannels() {
    std::vector<guide::Channel> missing;
    bool guideRead = false;
    // guideRead stays false both with no feed and with a guide that has no channels, and either
    // way the same message is shown.
    if (feed_) {
        const GuideFeed::View view = feed_->Look();
        guideRead = !view.Guide().Channels().empty();
        guideChannels_->SeeGuide(view.Guide().Channels());
        for (const guide::Channel& channel : view.Guide().Channels()) {
            if (!guideChannels_->Known(channel)) {
                missing.push_back(channel);
            }
        }
    }
    if (!guideRead) {
        services_.dialogs.MessageBox(NoGuideMessage());
        return;
    }
    if (missing.empty()) {
        services_.dialogs.MessageBox(NothingToImportMessage());
        return;
    }
    // Each one's number is decided as it is added, so the ones before count.
    std::vector<std::string> items;
    {
        // If NewItemFor gives no item for a channel, listing stops there.
        std::vector<int> taken;
        for (const guide::Channel& channel : missing) {
            std::optional<std::string> item = guideChannels_->NewItemFor(channel, taken);
            if (!item) {
                break;
            }
            taken.push_back(ChannelNumber(*item));
            // toStdString gives UTF-8, the form in which the message text is passed.
            items.push_back(FromWindows1252(*item).toStdString());
        }
    }
    if (services_.dialogs.MessageBox(ImportQuestion(items)) != Answer::Ok) {
        return;
    }
    // Channels are added in the order listed; at the first failure the rest are skipped, and those
    // already added stay in the catalogue.
    for (const guide::Channel& channel : missing) {
        if (!guideChannels_->AddToCatalogue(channel)) {
            break;
        }
    }
}

// The start screen is shown before the agenda is hidden, so a window stays on screen throughout.
void ScreenFlow::ReturnFromAgenda() {
    CloseGuide();
    inicio_->show();
    // Discarded: gone from the screen now, destroyed once the handler that
    // discards it has returned.
    Agenda* agenda = agenda_;
    agenda_ = nullptr;
    agenda->hide();
    agenda->deleteLater();
    // Agendas already deleted are pruned, so the list does not grow with each visit.
    std::erase_if(discarded_, [](const QPointer<Agenda>& gone) { return gone.isNull(); });
    discarded_.emplace_back(agenda);
}

void ScreenFlow::EditChannels() {
    agenda_->hide();
    if (!editor_) {
        editor_ = std::make_unique<Editcanais>(services_.dialogs, catalogue_);
        look::PinPalette(editor_.get());
        connect(editor_.get(), &Editcanais::Back, this, &ScreenFlow::ReturnFromEditor);
        connect(editor_.get(), &Editcanais::Help, this, &ScreenFlow::ShowEditorHelp);
        connect(editor_.get(), &Editcanais::ImportFromGuide, this,
                &ScreenFlow::ImportGuideChannels);
        editor_->Form_Load();
    }
    editor_->show();
}

// The agenda hears of the change before the catalogue file is written, and is shown again only if
// one exists.
void ScreenFlow::ReturnFromEditor() {
    if (agenda_) {
        agenda_->ChannelsEdited();
    }
    // A failure is reported; the catalogue stays as it is, and the next
    // change or "Voltar" writes the file again.
    catalogue_.SaveNow(OnFailure::Report);
    editor_->hide();
    if (agenda_) {
        agenda_->show();
    }
}

void ScreenFlow::ShowStartHelp() {
    ShowHelp(HelpPage::Start);
}

void ScreenFlow::ShowAgendaHelp() {
    ShowHelp(HelpPage::Agenda);
}

void ScreenFlow::ShowEditorHelp() {
    ShowHelp(HelpPage::Editor);
}

// help_ is indexed by the page's value: one window per page, reused while it lives.
void ScreenFlow::ShowHelp(HelpPage page) {
    QPointer<HelpWindow>& window = help_[static_cast<std::size_t>(page)];
    if (!window) {
        window = new HelpWindow(page);
        look::PinPalette(window);
        // Discarded by its close box: the window deletes itself, and the
        // next show builds a new one.
        connect(window, &HelpWindow::Discarded, this,
                [this, page] { help_[static_cast<std::size_t>(page)] = nullptr; });
    }
    window->show();
    window->raise();
    window->activateWindow();
}

GuideWindow* ScreenFlow::GuideScreen() const {
    return guide_;
}

HelpWindow* ScreenFlow::HelpScreen(HelpPage page) const {
    return help_[static_cast<std::size_t>(page)];
}

// Changed files are saved with no boxes, because the desktop session is ending; once End has run,
// nothing is saved again.
void ScreenFlow::SessionEnding() {
    if (ended_) {
        return;
    }
    files_.SaveChanged(OnFailure::StayQuiet);
    End();
}

void ScreenFlow::End() {
    if (ended_) {
        return;
    }
    ended_ = true;
    // Called before the screens are hidden, and only on the first call to End.
    files_.EndOfRun();
    for (QWidget* screen :
         {static_cast<QWidget*>(registro_.get()), static_cast<QWidget*>(inicio_.get()),
          static_cast<QWidget*>(agenda_), static_cast<QWidget*>(editor_.get())}) {
        if (screen != nullptr) {
            screen->hide();
        }
    }
    for (const QPointer<HelpWindow>& window : help_) {
        if (window) {
            window->hide();
        }
    }
    if (guide_) {
        guide_->hide();
    }
    emit Finished();
}

}  // namespace rolmena
