#include "screens/screen_flow.h"

#include "screens/agenda.h"
#include "screens/editcanais.h"
#include "screens/help_window.h"
#include "screens/inicio.h"
#include "screens/look.h"
#include "screens/registro.h"

namespace rolmena {

ScreenFlow::ScreenFlow(Services services) : services_(std::move(services)) {}

ScreenFlow::~ScreenFlow() {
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

void ScreenFlow::ShowStartScreen() {
    registro_->hide();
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
    inicio_->hide();
    agenda_ = agenda.release();
    agenda_->showMaximized();
}

void ScreenFlow::ReturnFromAgenda() {
    inicio_->show();
    // Discarded: gone from the screen now, destroyed once the handler that
    // discards it has returned.
    Agenda* agenda = agenda_;
    agenda_ = nullptr;
    agenda->hide();
    agenda->deleteLater();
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
        editor_->Form_Load();
    }
    editor_->show();
}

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

HelpWindow* ScreenFlow::HelpScreen(HelpPage page) const {
    return help_[static_cast<std::size_t>(page)];
}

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
    emit Finished();
}

}  // namespace rolmena
