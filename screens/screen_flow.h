#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "screens/kept_file.h"
#include "screens/services.h"
#include "screens/shared_catalogue.h"

namespace rolmena {

class Registro;
class Inicio;
class Agenda;
class Editcanais;
class HelpWindow;
class GuideChannels;
class GuideFeed;
class GuideWindow;
enum class HelpPage;

// The program's windows and the moves between them. The windows report what
// the user asked for; the flow decides what follows, as a main window does
// with the widgets it holds. It owns, for the whole run, the data files kept
// and the channel catalogue, and the screens: the description screen, the
// start screen from its first show on (it is never discarded), the agenda
// screen, built afresh by every "Prosseguir" and discarded by its "Voltar",
// and the channel editor from its first show on (it is only ever hidden).
class ScreenFlow : public QObject {
    Q_OBJECT

  public:
    explicit ScreenFlow(Services services);
    ~ScreenFlow() override;

    // Program start: the description screen alone.
    void Start();
    // The description screen's OK: the start screen, loaded on its first show.
    void ShowStartScreen();
    // "Prosseguir": the agenda of `owner` (Windows-1252) in place of the
    // start screen. When the listing cannot be opened the user is told and
    // the start screen stays.
    void OpenAgenda(const std::string& owner);

    // A help window: built in its first state when there is none, otherwise
    // shown as it was left; in front either way. At most one of each kind.
    void ShowHelp(HelpPage page);
    void ShowStartHelp();
    void ShowAgendaHelp();
    void ShowEditorHelp();

    // The log-off or shutdown of the session: every kept file with changes
    // not yet on disk is written, whichever screen shows, and the program
    // ends.
    void SessionEnding();

    // The program stops: every window goes away and no close handler runs;
    // nothing is written any more.
    void End();
    bool Ended() const { return ended_; }

    // The screens, or nullptr while not loaded.
    Registro* RegistroScreen() const { return registro_.get(); }
    Inicio* InicioScreen() const { return inicio_.get(); }
    Agenda* AgendaScreen() const { return agenda_; }
    Editcanais* EditorScreen() const { return editor_.get(); }
    HelpWindow* HelpScreen(HelpPage page) const;
    GuideWindow* GuideScreen() const;
    // The run's TV guide, once an origin has been chosen (in this run or an
    // earlier one) and an agenda opened.
    GuideFeed* Feed() const { return feed_.get(); }

    // "Guia de programação...": the guide window over the agenda, asking for
    // the guide's origin first when none was ever chosen.
    void ShowGuide();
    // "Escolher a origem do guia...".
    void ChooseGuideOrigin();

  signals:
    void Finished();

  private:
    // The agenda's "Voltar", after it saved: back to the start screen as it
    // was left, and the agenda screen is discarded.
    void ReturnFromAgenda();
    // "Editar canais": the channel editor in place of the agenda screen,
    // which stays loaded.
    void EditChannels();
    // The editor's "Voltar": the agenda's channel selector follows the
    // catalogue, the channel file is written, and the agenda shows again.
    void ReturnFromEditor();
    // The editor's "Importar do guia...": the guide's channels that the
    // catalogue lacks are shown, and added if the user agrees.
    void ImportGuideChannels();
    // Follows the saved origin, if any, from the first agenda on.
    void StartFeed();
    void MakeFeed();
    void CloseGuide();

    Services services_;
    KeptFiles files_{services_.dialogs};
    SharedCatalogue catalogue_{files_, services_.dataDirectory};
    std::unique_ptr<Registro> registro_;
    std::unique_ptr<Inicio> inicio_;
    Agenda* agenda_ = nullptr;  // owned while loaded
    // Agendas discarded and not yet destroyed: they go with the flow at the
    // latest, before the files they keep.
    std::vector<QPointer<Agenda>> discarded_;
    std::unique_ptr<Editcanais> editor_;
    // Owned while open; a help window closed by its close box deletes itself.
    std::array<QPointer<HelpWindow>, 3> help_;
    std::unique_ptr<GuideChannels> guideChannels_;
    std::unique_ptr<GuideFeed> feed_;
    QPointer<GuideWindow> guide_;
    bool ended_ = false;
};

}  // namespace rolmena
