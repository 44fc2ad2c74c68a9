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
    registro_ = std::make_unique<Registro>(*this, services_.dataDirectory);
    look::PinPalette(registro_.get());
    registro_->show();
}

void ScreenFlow::ShowStartScreen() {
    registro_->hide();
    if (!inicio_) {
        inicio_ = std::make_unique<Inicio>(*this);
        look::PinPalette(inicio_.get());
        inicio_->Form_Load();
    }
    inicio_->show();
}

void ScreenFlow::OpenAgenda() {
    // Setting the owner label of an agenda that is not loaded loads it first:
    // its opening sequence runs for the current user before the label is set.
    auto agenda = std::make_unique<Agenda>(*this);
    look::PinPalette(agenda.get());
    if (!agenda->Form_Load()) {
        return;
    }
    agenda->SetOwner(state_.currentUser);
    inicio_->hide();
    agenda_ = agenda.release();
    agenda_->showMaximized();
}

void ScreenFlow::ReturnFromAgenda() {
    state_.returning = true;
    inicio_->show();
    DiscardAgenda();
}

void ScreenFlow::DiscardAgenda() {
    if (!agenda_) {
        return;
    }
    // The close request runs first; it finds the returning flag and clears it.
    Agenda* agenda = agenda_;
    agenda_ = nullptr;
    agenda->close();
    // Destroyed once the handler that discards it has returned.
    agenda->deleteLater();
    std::erase_if(discarded_, [](const QPointer<Agenda>& gone) { return gone.isNull(); });
    discarded_.emplace_back(agenda);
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

void ScreenFlow::EditChannels() {
    if (!agenda_) {
        return;
    }
    agenda_->hide();
    if (!editor_) {
        editor_ = std::make_unique<Editcanais>(*this);
        look::PinPalette(editor_.get());
        editor_->Form_Load(*agenda_);
    }
    editor_->show();
}

void ScreenFlow::ReturnFromEditor() {
    editor_->hide();
    if (agenda_) {
        agenda_->show();
    }
}

void ScreenFlow::SessionEnding() {
    if (ended_) {
        return;
    }
    // The channel changes are written by the editor's way back, which the
    // session will not wait for.
    if (editor_ && editor_->isVisible()) {
        editor_->SaveChannels(OnFailure::StayQuiet);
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
