#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

#include "screens/app_state.h"
#include "screens/kept_file.h"

namespace rolmena {

class Registro;
class Inicio;
class Agenda;
class Editcanais;
class HelpWindow;
enum class HelpPage;

// The program's windows and the moves between them. It owns the AppState and
// the screens: the description screen for the whole run, the start screen from
// its first show on (it is never discarded), the agenda screen, which is built
// afresh by every "Prosseguir" and discarded by its "Voltar", and the channel
// editor from its first show on (it is only ever hidden).
class ScreenFlow : public QObject {
    Q_OBJECT

  public:
    explicit ScreenFlow(Services services);
    ~ScreenFlow() override;

    AppState& State() { return state_; }
    const Services& Environment() const { return services_; }
    KeptFiles& Files() { return files_; }

    // Program start: the description screen alone.
    void Start();

    // The description screen's OK: the start screen, loaded on its first show.
    void ShowStartScreen();
    // "Prosseguir": opens the current user's agenda in place of the start
    // screen. When the listing cannot be opened the user is told and the start
    // screen stays.
    void OpenAgenda();
    // The agenda screen's "Voltar", after it saved: back to the start screen as
    // it was left, and the agenda screen is discarded.
    void ReturnFromAgenda();

    // The help windows.
    void ShowStartHelp();
    void ShowAgendaHelp();
    void ShowEditorHelp();

    // "Editar canais": the channel editor in place of the agenda screen, which
    // stays loaded. The first show loads the editor from the agenda's list.
    void EditChannels();
    // The editor's "Voltar", after it wrote the channel file: back to the
    // agenda screen as it was left.
    void ReturnFromEditor();

    // A help window: built in its first state when there is none, otherwise
    // shown as it was left; in front either way. At most one of each kind.
    void ShowHelp(HelpPage page);

    // The log-off or shutdown of the session: what is open is saved, as its
    // "Sair" would, and the program ends.
    void SessionEnding();

    // The program stops: every window goes away and no close handler runs.
    void End();
    bool Ended() const { return ended_; }

    // The screens, or nullptr while not loaded.
    Registro* RegistroScreen() const { return registro_.get(); }
    Inicio* InicioScreen() const { return inicio_.get(); }
    Agenda* AgendaScreen() const { return agenda_; }
    Editcanais* EditorScreen() const { return editor_.get(); }
    HelpWindow* HelpScreen(HelpPage page) const;

  signals:
    void Finished();

  private:
    void DiscardAgenda();

    AppState state_;
    Services services_;
    KeptFiles files_{services_.dialogs};
    std::unique_ptr<Registro> registro_;
    std::unique_ptr<Inicio> inicio_;
    Agenda* agenda_ = nullptr;  // owned while loaded
    // Agendas discarded and not yet destroyed: they go with the flow at the
    // latest, before the files they keep.
    std::vector<QPointer<Agenda>> discarded_;
    std::unique_ptr<Editcanais> editor_;
    // Owned while open; a help window closed by its close box deletes itself.
    std::array<QPointer<HelpWindow>, 3> help_;
    bool ended_ = false;
};

}  // namespace rolmena
