#include "screens/editcanais.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "core/channels.h"
#include "screens/list_view.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_text.h"
#include "screens/shared_catalogue.h"

namespace rolmena {

using namespace look;

namespace {

constexpr int kDesignWidth = 7440;
constexpr int kDesignHeight = 5190;
constexpr std::uint32_t kEditorTitleBackground = 0x0080FFFF;  // pale yellow
constexpr int kNumberLength = 3;

Message NoChannelZeroMessage() {
    return {"Não existe o 'Canal 0'; modifique-o!", Buttons::Ok, Icon::Exclamation, "Atenção"};
}

Message IncompleteMessage() {
    return {"Está incompleto;\ré obrigatório ter um número e um nome!", Buttons::Ok,
            Icon::Exclamation, "Atenção"};
}

Message DeleteAllQuestion() {
    return {
        "              ! ! !    ATENÇÃO    ! ! !\r\r"
        "Se EXCLUIR TODOS, sua lista será ZERADA\r\r"
        "e você terá que refazê-la toda!\r\r"
        "             ? ?  CONTINUA  ? ?",
        Buttons::OkCancel, Icon::Question, "Atenção"};
}

// The validator lets through only what Windows-1252 holds.
std::string StoredText(const QLineEdit* box) {
    return ToWindows1252(box->text()).value_or(std::string());
}

QLineEdit* AddTextBox(QWidget* parent, const QString& name, const Twips& place,
                      const QString& accessibleName, const QString& group) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(ToPixels(place));
    box->setFont(DialogFont());
    box->setAccessibleName(accessibleName);
    box->setAccessibleDescription(group);
    SetTextColour(box, Bgr(kRed));
    return box;
}

// Digits only, as the heading "Nº" says: a letter or a sign would make a
// channel whose number reads as 0, which no selector reaches.
QLineEdit* AddNumberBox(QWidget* parent, const QString& name, const Twips& place,
                        const QString& group) {
    QLineEdit* box = AddTextBox(parent, name, place, QStringLiteral("Nº"), group);
    box->setMaxLength(kNumberLength);
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    box->setInputMethodHints(Qt::ImhDigitsOnly);
    return box;
}

QLineEdit* AddNameBox(QWidget* parent, const QString& name, const Twips& place,
                      const QString& group) {
    QLineEdit* box = AddTextBox(parent, name, place, QStringLiteral("Nome"), group);
    // A double quote or a character without a Windows-1252 byte would not
    // survive the channel file.
    box->setValidator(new StorableTextValidator(box));
    return box;
}

}  // namespace

Editcanais::Editcanais(Dialogs& dialogs, SharedCatalogue& catalogue)
    : QMainWindow(nullptr), dialogs_(dialogs), catalogue_(catalogue) {
    setObjectName(QStringLiteral("Editcanais"));
    setWindowTitle(QStringLiteral("TV por assinatura - Editor de canais"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    QAction* help = menuBar()->addAction(QStringLiteral("&Ajuda"));
    help->setObjectName(QStringLiteral("Help4"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &Editcanais::Help4_Click);

    BuildControls();
    BuildTabOrder();

    // The border can be dragged, but never below the design size that shows
    // every control.
    centralWidget()->setMinimumSize(Pixels(kDesignWidth), Pixels(kDesignHeight));
    PlaceWindow(this, 1050, 1455);
}

void Editcanais::BuildControls() {
    auto* form = new QWidget(this);
    SetBackground(form, Bgr(kScreenBackground));
    setCentralWidget(form);

    const LabelLook headingLook = LabelLook().OnBackground(kLightGrey).Bordered().Centred();

    AddLabel(form, QStringLiteral("Label1"), QStringLiteral("Grelmo"), {2400, 360, 2655, 615},
             TitleLook(24).OnBackground(kEditorTitleBackground));
    AddLabel(form, QStringLiteral("Label2"), QStringLiteral("Canais"), {840, 1440, 975, 255},
             headingLook);

    channelList_ = AddList<ListView>(form, QStringLiteral("List1"), {360, 1680, 1935, 3000}, kBlue,
                                     QStringLiteral("Canais"));

    novo_ = AddButton(form, QStringLiteral("Command1"), QStringLiteral("Novo"),
                      {2520, 1680, 975, 375}, Bgr(kLightGrey));
    modificar_ = AddButton(form, QStringLiteral("Command2"), QStringLiteral("Modificar"),
                           {2520, 2520, 975, 375});
    modificar_->setEnabled(false);

    QWidget* frame1 = AddFrame(form, QStringLiteral("Frame1"), QStringLiteral("Excluir"),
                               {2520, 3600, 975, 1095}, kScreenBackground);
    um_ = AddButton(frame1, QStringLiteral("Command7"), QStringLiteral("Um"), {120, 360, 735, 255},
                    Bgr(kLightGrey));
    um_->setEnabled(false);
    um_->setAccessibleDescription(QStringLiteral("Excluir o canal marcado"));
    todos_ = AddButton(frame1, QStringLiteral("Command8"), QStringLiteral("Todos"),
                       {120, 720, 735, 255}, Bgr(kLightGrey));
    todos_->setEnabled(false);
    todos_->setAccessibleDescription(QStringLiteral("Excluir todos os canais"));

    const QString newGroup = QStringLiteral("Novo canal");
    newNumberHeading_ = AddLabel(form, QStringLiteral("Label3"), QStringLiteral("Nº"),
                                 {3600, 1560, 495, 255}, headingLook);
    newNameHeading_ = AddLabel(form, QStringLiteral("Label4"), QStringLiteral("Nome"),
                               {4920, 1560, 615, 255}, headingLook);
    newNumber_ = AddNumberBox(form, QStringLiteral("Text1"), {3600, 1800, 495, 285}, newGroup);
    newName_ = AddNameBox(form, QStringLiteral("Text2"), {4200, 1770, 2295, 285}, newGroup);
    newOk_ =
        AddButton(form, QStringLiteral("Command4"), QStringLiteral("OK"), {6600, 1680, 495, 375});
    newOk_->setAccessibleDescription(QStringLiteral("Incluir o novo canal"));

    const QString modifyGroup = QStringLiteral("Modificar canal");
    changedNumberHeading_ = AddLabel(form, QStringLiteral("Label5"), QStringLiteral("Nº"),
                                     {3600, 2400, 495, 255}, headingLook);
    changedNameHeading_ = AddLabel(form, QStringLiteral("Label6"), QStringLiteral("Nome"),
                                   {4920, 2400, 615, 255}, headingLook);
    changedNumber_ =
        AddNumberBox(form, QStringLiteral("Text3"), {3600, 2640, 495, 285}, modifyGroup);
    changedName_ = AddNameBox(form, QStringLiteral("Text4"), {4200, 2640, 2295, 285}, modifyGroup);
    changedOk_ =
        AddButton(form, QStringLiteral("Command5"), QStringLiteral("OK"), {6600, 2520, 495, 375});
    changedOk_->setAccessibleDescription(QStringLiteral("Gravar o canal modificado"));

    voltar_ = AddButton(form, QStringLiteral("Command6"), QStringLiteral("Voltar"),
                        {6360, 4080, 735, 615});
    importar_ = AddButton(form, QStringLiteral("ImportarGuia"),
                          QStringLiteral("Importar do guia..."), {3600, 4320, 2295, 375});
    importar_->setAccessibleDescription(
        QStringLiteral("Incluir os canais do guia de programação que faltam no catálogo"));

    ShowNewGroup(false);
    ShowModifyGroup(false);

    connect(channelList_, &ListView::Click, this, &Editcanais::List1_Click);
    connect(novo_, &QPushButton::clicked, this, &Editcanais::Command1_Click);
    connect(newOk_, &QPushButton::clicked, this, &Editcanais::Command4_Click);
    connect(modificar_, &QPushButton::clicked, this, &Editcanais::Command2_Click);
    connect(changedOk_, &QPushButton::clicked, this, &Editcanais::Command5_Click);
    connect(um_, &QPushButton::clicked, this, &Editcanais::Command7_Click);
    connect(todos_, &QPushButton::clicked, this, &Editcanais::Command8_Click);
    connect(voltar_, &QPushButton::clicked, this, &Editcanais::Command6_Click);
    connect(importar_, &QPushButton::clicked, this, &Editcanais::ImportFromGuide);
}

void Editcanais::BuildTabOrder() {
    QWidget* const order[] = {channelList_, novo_,   modificar_, newNumber_,
                              newName_,     newOk_,  changedOk_, changedNumber_,
                              changedName_, voltar_, um_,        todos_, importar_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // The first show puts the focus on the list.
    channelList_->setFocus();
}

void Editcanais::ShowNewGroup(bool visible) {
    for (QWidget* control :
         {static_cast<QWidget*>(newNumberHeading_), static_cast<QWidget*>(newNameHeading_),
          static_cast<QWidget*>(newNumber_), static_cast<QWidget*>(newName_),
          static_cast<QWidget*>(newOk_)}) {
        control->setVisible(visible);
    }
}

void Editcanais::ShowModifyGroup(bool visible) {
    for (QWidget* control :
         {static_cast<QWidget*>(changedNumberHeading_), static_cast<QWidget*>(changedNameHeading_),
          static_cast<QWidget*>(changedNumber_), static_cast<QWidget*>(changedName_),
          static_cast<QWidget*>(changedOk_)}) {
        control->setVisible(visible);
    }
}

void Editcanais::Form_Load() {
    channelList_->setModel(catalogue_.ChannelsOnly());
}

void Editcanais::List1_Click() {
    modificar_->setEnabled(true);
    um_->setEnabled(true);
    todos_->setEnabled(true);
    um_->setFocus();
}

void Editcanais::Command1_Click() {
    ShowNewGroup(true);
    modificar_->setEnabled(false);
    um_->setEnabled(false);
    todos_->setEnabled(false);
    newNumber_->setFocus();
}

void Editcanais::Command4_Click() {
    if (newNumber_->text() == QLatin1String("0")) {
        dialogs_.MessageBox(NoChannelZeroMessage());
        return;
    }
    if (newNumber_->text().isEmpty() && newName_->text().isEmpty()) {
        // Both fields empty: the user gave up the new channel.
        ShowNewGroup(false);
        return;
    }
    if (newNumber_->text().isEmpty() || newName_->text().isEmpty()) {
        dialogs_.MessageBox(IncompleteMessage());
        return;
    }
    const std::string item = MakeChannelItem(StoredText(newNumber_), StoredText(newName_));
    newNumber_->clear();
    newName_->clear();
    catalogue_.Insert(item);
    ShowNewGroup(false);
}

void Editcanais::Command2_Click() {
    const int selected = channelList_->SelectedRow();
    if (selected < 0) {
        return;
    }
    selectedChannel_ = std::size_t(selected);
    ShowModifyGroup(true);
    novo_->setEnabled(false);
    um_->setEnabled(false);
    todos_->setEnabled(false);
    changedNumber_->setFocus();
    const std::string& item = catalogue_.Channel(*selectedChannel_);
    changedNumber_->setText(FromWindows1252(ChannelNumberField(item)));
    changedName_->setText(FromWindows1252(ChannelName(item)));
}

void Editcanais::Command5_Click() {
    if (changedNumber_->text() == QLatin1String("0")) {
        dialogs_.MessageBox(NoChannelZeroMessage());
        return;
    }
    if (changedNumber_->text().isEmpty() || changedName_->text().isEmpty()) {
        // Unlike a new channel, emptying both fields does not close the group.
        dialogs_.MessageBox(IncompleteMessage());
        return;
    }
    // The item replaced is the one standing at the remembered index now; the
    // list may have changed since "Modificar".
    if (!selectedChannel_ || *selectedChannel_ >= catalogue_.ChannelCount()) {
        return;
    }
    const std::string item = MakeChannelItem(StoredText(changedNumber_), StoredText(changedName_));
    changedNumber_->clear();
    changedName_->clear();
    catalogue_.Remove(*selectedChannel_);
    catalogue_.Insert(item);
    ShowModifyGroup(false);
    novo_->setEnabled(true);
    modificar_->setEnabled(false);
}

void Editcanais::Command7_Click() {
    const int selected = channelList_->SelectedRow();
    if (selected < 0) {
        return;
    }
    selectedChannel_ = std::size_t(selected);
    catalogue_.Remove(*selectedChannel_);
    // No channel stays marked: a second "Um" deletes nothing.
    channelList_->clearSelection();
}

void Editcanais::Command8_Click() {
    if (dialogs_.MessageBox(DeleteAllQuestion()) != Answer::Ok) {
        return;
    }
    catalogue_.RemoveAllChannels();
}

void Editcanais::Command6_Click() {
    // An open group stays open for the next show, with its fields emptied.
    newNumber_->clear();
    newName_->clear();
    changedNumber_->clear();
    changedName_->clear();
    novo_->setEnabled(true);
    modificar_->setEnabled(false);
    um_->setEnabled(false);
    todos_->setEnabled(false);
    emit Back();
}

void Editcanais::Help4_Click() {
    emit Help();
}

void Editcanais::closeEvent(QCloseEvent* event) {
    // Hidden, the screen is not the user's to close (the run has ended): it
    // goes without a word.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // The close box goes back to the agenda screen as "Voltar" does, so that
    // a window of the program stays visible and the changes are written.
    event->ignore();
    Command6_Click();
}

}  // namespace rolmena
