/*
 * Builds and runs the start screen, where a household picks, adds or removes a name before opening
 * that person's agenda. The constructor lays out the form, the menus and the buttons, and ties
 * roster_ to a KeptFile, so reading and writing the people file follow the run's shared rules;
 * Form_Load must then run to fill the list. The list's rows stand for roster_'s names by index,
 * which Nomes_Click and Command4_Click rely on. Selecting a name sets currentUser_ and enables the
 * buttons; "Prosseguir", "Sair" and the close box save the roster before raising Proceed or Leave.
 */
#include "screens/inicio.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>

#include "core/data_files.h"
#include "core/win1252.h"
#include "screens/file_messages.h"
#include "screens/kept_file.h"
#include "screens/list_box.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_text.h"

namespace rolmena {

using namespace look;

namespace {

// The input box that asks for a new name.
constexpr std::string_view kNamePrompt =
    "Entre com seu nome;\r\n(máximo de 8 caracteres, sem espaços)";
constexpr std::string_view kNameTitle = "Entrada do nome";

// What the user is told of each problem of a new name.
Message NameProblemMessage(NameProblem problem) {
    // NotAFileName, and any value outside the enum, falls through to the generic message after the
    // switch.
    switch (problem) {
        case NameProblem::TooLong:
            return {"Excesso de caracteres!\rRepetir.", Buttons::Ok, Icon::Exclamation,
                    "Erro de entrada"};
        case NameProblem::Space:
            return {"Não pode conter espaços no nome!\rRepetir.", Buttons::Ok, Icon::None,
                    std::string(kProgramTitle)};
        case NameProblem::AlreadyListed:
            return {"Já existe um nome igual na lista!\rEscolha outro.", Buttons::Ok,
                    Icon::Exclamation, "Repetição de nome"};
        case NameProblem::NotAFileName:
            break;
    }
    return {"Caracteres não permitidos no nome!\rRepetir.", Buttons::Ok, Icon::Exclamation,
            "Erro de entrada"};
}

}  // namespace

Inicio::Inicio(Dialogs& dialogs, KeptFiles& files, const std::filesystem::path& dataDirectory)
    : QMainWindow(nullptr), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Início"));
    setWindowTitle(QStringLiteral("TV por assinatura - Programação"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* form = new QWidget(this);
    SetUpForm(form, 7290, 4545, kScreenBackground);
    setCentralWidget(form);
    // The fixed size constraint makes the window take the form's size, and the user cannot resize
    // it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    AddLabel(form, QStringLiteral("Label1"), QStringLiteral("Grelmo"), {1560, 360, 3975, 615},
             TitleLook(24));

    QWidget* frame = AddFrame(form, QStringLiteral("Frame1"), QStringLiteral("Quem é você?"),
                              {960, 1440, 2895, 2655}, kLightGrey);
    novo_ = AddButton(frame, QStringLiteral("Command3"), QStringLiteral("Novo"),
                      {720, 480, 1335, 375}, Bgr(kLightGrey));
    nomes_ = AddList<ListBox>(frame, QStringLiteral("Nomes"), {600, 1200, 1695, 900}, kBlue,
                              QStringLiteral("Quem é você?"));
    excluir_ = AddButton(frame, QStringLiteral("Command4"), QStringLiteral("Excluir"),
                         {1080, 2280, 735, 255}, Bgr(kLightGrey));
    // Both stay disabled until Nomes_Click sees a name selected.
    excluir_->setEnabled(false);

    prosseguir_ = AddButton(form, QStringLiteral("Command2"), QStringLiteral("Prosseguir"),
                            {5400, 2280, 1095, 375});
    prosseguir_->setEnabled(false);
    sair_ =
        AddButton(form, QStringLiteral("Command1"), QStringLiteral("Sair"), {6000, 3720, 495, 375});

    // The keyboard goes from "Novo" through the frame's list and "Excluir", then on to
    // "Prosseguir" and "Sair".
    setTabOrder(novo_, nomes_);
    setTabOrder(nomes_, excluir_);
    setTabOrder(excluir_, prosseguir_);
    setTabOrder(prosseguir_, sair_);

    BuildMenus();
    PlaceWindow(this, 1260, 1710);

    // The lambdas capture dataDirectory by value, because the constructor's reference need not
    // outlive it. With this screen as its parent, the KeptFile goes with the screen and leaves the
    // run's list of files as it does.
    peopleFile_ = new KeptFile(
        files, PeopleFile(dataDirectory),
        [this, dataDirectory] { return roster_.Load(dataDirectory); },
        [this, dataDirectory] { roster_.Save(dataDirectory); }, this);

    connect(nomes_, &ListBox::Click, this, &Inicio::Nomes_Click);
    connect(novo_, &QPushButton::clicked, this, &Inicio::Command3_Click);
    connect(excluir_, &QPushButton::clicked, this, &Inicio::Command4_Click);
    connect(prosseguir_, &QPushButton::clicked, this, &Inicio::Command2_Click);
    connect(sair_, &QPushButton::clicked, this, &Inicio::Command1_Click);
}

void Inicio::BuildMenus() {
    QAction* help = menuBar()->addAction(QStringLiteral("&Ajuda"));
    help->setObjectName(QStringLiteral("Help1"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &Inicio::Help1_Click);

    QMenu* about = menuBar()->addMenu(QStringLiteral("&Sôbre"));
    about->setObjectName(QStringLiteral("About"));
    const std::pair<const char*, QString> items[] = {
        {"Prog", QStringLiteral("        Grelmo 1.0")},
        {"nd1", QString()},
        {"Autor", QStringLiteral("Autoria: equipe do Rolmena")},
        {"nd2", QString()},
        {"email", QStringLiteral("Contato: veja o arquivo README do programa")},
        {"nd3", QString()},
        {"dat", QStringLiteral("            Fev/97")},
    };
    // Each item gets only a caption and an object name; none is connected, so choosing one does
    // nothing.
    for (const auto& [name, caption] : items) {
        QAction* item = about->addAction(caption);
        item->setObjectName(QLatin1String(name));
    }
}

void Inicio::Form_Load() {
    // Open's result is ignored: when the file could not be read, the list shows what roster_
    // holds, and the KeptFile refuses every later write.
    peopleFile_->Open();
    ShowNames();
}

void Inicio::ShowNames() {
    QStringList names;
    for (const std::string& name : roster_.Names()) {
        names.append(FromWindows1252(name));
    }
    nomes_->SetItems(names);
}

void Inicio::Nomes_Click(int row) {
    // The row indexes roster_.Names() directly, so it must be a row of the list as ShowNames or
    // Command4_Click left it.
    currentUser_ = roster_.Names()[static_cast<std::size_t>(row)];
    excluir_->setEnabled(true);
    prosseguir_->setEnabled(true);
}

void Inicio::Command3_Click() {
    // The answer is taken exactly as typed; an empty one, or Cancel, ends it
    // without a word.
    const std::string answer = dialogs_.InputBox(kNamePrompt, kNameTitle);
    if (answer.empty()) {
        return;
    }
    // Each problem found gets its own message box, in the order returned, and the name is added
    // only when there is none.
    const std::vector<NameProblem> problems = NameProblems(answer, roster_.Names());
    for (const NameProblem problem : problems) {
        dialogs_.MessageBox(NameProblemMessage(problem));
    }
    if (!problems.empty()) {
        return;
    }
    // Every character fits the code page: a name that does not fit has a problem.
    const std::string name = win1252::FromUtf8(answer).value_or(std::string());
    roster_.Add(name);
    // The list follows the roster; the previous selection goes with the
    // rewrite, and selecting the new name by its text raises Nomes_Click.
    ShowNames();
    nomes_->SelectText(FromWindows1252(name));
    // Marks the roster changed, so the delayed save writes it shortly without the user waiting.
    peopleFile_->Changed();
}

void Inicio::Command4_Click() {
    const int selected = nomes_->SelectedRow();
    // If the roster refuses the removal, the row stays, but the selection is still cleared below.
    if (selected >= 0 && roster_.Remove(static_cast<std::size_t>(selected))) {
        nomes_->RemoveItem(selected);
    }
    nomes_->clearSelection();
    // "Prosseguir" stays enabled, so Proceed then carries an empty name.
    currentUser_.clear();
    excluir_->setEnabled(false);
    // A removal is written at once rather than later; a failure is reported and the screen stays
    // as it is.
    peopleFile_->SaveNow(OnFailure::Report);
}

void Inicio::Command2_Click() {
    // A roster that could not be written is reported; the agenda opens all
    // the same, and the next save tries again.
    peopleFile_->SaveNow(OnFailure::Report);
    // Proceed is raised whatever the save returned.
    emit Proceed(currentUser_);
}

void Inicio::Command1_Click() {
    // A name added with "Novo" is kept: the roster is saved on the way out.
    if (peopleFile_->SaveNow(OnFailure::AskToLeave)) {
        emit Leave();
    }
}

void Inicio::Help1_Click() {
    emit Help();
}

void Inicio::closeEvent(QCloseEvent* event) {
    // Hidden, the screen is not the user's to close (the run has ended): it
    // goes without a word.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // The close box keeps the same rules as "Sair": when the user declines to leave without the
    // roster written, ignoring the event keeps the window open.
    if (peopleFile_->SaveNow(OnFailure::AskToLeave)) {
        event->accept();
        emit Leave();
    } else {
        event->ignore();
    }
}

}  // namespace rolmena
