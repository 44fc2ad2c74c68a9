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
#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "screens/agenda.h"
#include "screens/delayed_save.h"
#include "screens/list_box.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_text.h"
#include "screens/screen_flow.h"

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

Editcanais::Editcanais(ScreenFlow& flow) : QMainWindow(nullptr), flow_(flow) {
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
    autosave_ = new DelayedSave(
        [this](OnFailure onFailure) { return flow_.Ended() || SaveChannels(onFailure); }, this);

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

    list1_ = AddList<ListBox>(form, QStringLiteral("List1"), {360, 1680, 1935, 3000}, kBlue,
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
    label3_ = AddLabel(form, QStringLiteral("Label3"), QStringLiteral("Nº"), {3600, 1560, 495, 255},
                       headingLook);
    label4_ = AddLabel(form, QStringLiteral("Label4"), QStringLiteral("Nome"),
                       {4920, 1560, 615, 255}, headingLook);
    text1_ = AddNumberBox(form, QStringLiteral("Text1"), {3600, 1800, 495, 285}, newGroup);
    text2_ = AddNameBox(form, QStringLiteral("Text2"), {4200, 1770, 2295, 285}, newGroup);
    command4_ =
        AddButton(form, QStringLiteral("Command4"), QStringLiteral("OK"), {6600, 1680, 495, 375});
    command4_->setAccessibleDescription(QStringLiteral("Incluir o novo canal"));

    const QString modifyGroup = QStringLiteral("Modificar canal");
    label5_ = AddLabel(form, QStringLiteral("Label5"), QStringLiteral("Nº"), {3600, 2400, 495, 255},
                       headingLook);
    label6_ = AddLabel(form, QStringLiteral("Label6"), QStringLiteral("Nome"),
                       {4920, 2400, 615, 255}, headingLook);
    text3_ = AddNumberBox(form, QStringLiteral("Text3"), {3600, 2640, 495, 285}, modifyGroup);
    text4_ = AddNameBox(form, QStringLiteral("Text4"), {4200, 2640, 2295, 285}, modifyGroup);
    command5_ =
        AddButton(form, QStringLiteral("Command5"), QStringLiteral("OK"), {6600, 2520, 495, 375});
    command5_->setAccessibleDescription(QStringLiteral("Gravar o canal modificado"));

    voltar_ = AddButton(form, QStringLiteral("Command6"), QStringLiteral("Voltar"),
                        {6360, 4080, 735, 615});

    ShowNewGroup(false);
    ShowModifyGroup(false);

    connect(list1_, &ListBox::Click, this, &Editcanais::List1_Click);
    connect(novo_, &QPushButton::clicked, this, &Editcanais::Command1_Click);
    connect(command4_, &QPushButton::clicked, this, &Editcanais::Command4_Click);
    connect(modificar_, &QPushButton::clicked, this, &Editcanais::Command2_Click);
    connect(command5_, &QPushButton::clicked, this, &Editcanais::Command5_Click);
    connect(um_, &QPushButton::clicked, this, &Editcanais::Command7_Click);
    connect(todos_, &QPushButton::clicked, this, &Editcanais::Command8_Click);
    connect(voltar_, &QPushButton::clicked, this, &Editcanais::Command6_Click);
}

void Editcanais::BuildTabOrder() {
    QWidget* const order[] = {list1_,    novo_,  modificar_, text1_,  text2_, command4_,
                              command5_, text3_, text4_,     voltar_, um_,    todos_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    // The first show puts the focus on the list.
    list1_->setFocus();
}

void Editcanais::ShowNewGroup(bool visible) {
    for (QWidget* control : {static_cast<QWidget*>(label3_), static_cast<QWidget*>(label4_),
                             static_cast<QWidget*>(text1_), static_cast<QWidget*>(text2_),
                             static_cast<QWidget*>(command4_)}) {
        control->setVisible(visible);
    }
}

void Editcanais::ShowModifyGroup(bool visible) {
    for (QWidget* control : {static_cast<QWidget*>(label5_), static_cast<QWidget*>(label6_),
                             static_cast<QWidget*>(text3_), static_cast<QWidget*>(text4_),
                             static_cast<QWidget*>(command5_)}) {
        control->setVisible(visible);
    }
}

void Editcanais::Form_Load(const Agenda& agenda) {
    channels_ = EditorListFrom(agenda.Channels());
    channelFileUnreadable_ = agenda.ChannelFileUnreadable();
    QStringList items;
    for (const std::string& item : channels_) {
        items.append(FromWindows1252(item));
    }
    list1_->SetItems(items);
}

Agenda& Editcanais::AgendaList() const {
    return *flow_.AgendaScreen();
}

void Editcanais::InsertChannel(const std::string& item) {
    const std::size_t row = channels_.Insert(item);
    list1_->InsertItem(int(row), FromWindows1252(item));
    AgendaList().InsertChannel(item);
    autosave_->Schedule();
}

void Editcanais::RemoveChannel(std::size_t index) {
    if (index >= channels_.Size()) {
        return;
    }
    const std::string item = channels_[index];
    channels_.RemoveAt(index);
    list1_->RemoveItem(int(index));
    AgendaList().RemoveChannel(item);
    autosave_->Schedule();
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
    text1_->setFocus();
}

void Editcanais::Command4_Click() {
    Dialogs& dialogs = flow_.Environment().dialogs;
    if (text1_->text() == QLatin1String("0")) {
        dialogs.MessageBox(NoChannelZeroMessage());
        return;
    }
    if (text1_->text().isEmpty() && text2_->text().isEmpty()) {
        // Both fields empty: the user gave up the new channel.
        ShowNewGroup(false);
        return;
    }
    if (text1_->text().isEmpty() || text2_->text().isEmpty()) {
        dialogs.MessageBox(IncompleteMessage());
        return;
    }
    const std::string item = MakeChannelItem(StoredText(text1_), StoredText(text2_));
    text1_->clear();
    text2_->clear();
    InsertChannel(item);
    ShowNewGroup(false);
}

void Editcanais::Command2_Click() {
    const int selected = list1_->SelectedRow();
    if (selected < 0) {
        return;
    }
    selectedChannel_ = std::size_t(selected);
    ShowModifyGroup(true);
    novo_->setEnabled(false);
    um_->setEnabled(false);
    todos_->setEnabled(false);
    text3_->setFocus();
    const std::string& item = channels_[*selectedChannel_];
    text3_->setText(FromWindows1252(ChannelNumberField(item)));
    text4_->setText(FromWindows1252(ChannelName(item)));
}

void Editcanais::Command5_Click() {
    Dialogs& dialogs = flow_.Environment().dialogs;
    if (text3_->text() == QLatin1String("0")) {
        dialogs.MessageBox(NoChannelZeroMessage());
        return;
    }
    if (text3_->text().isEmpty() || text4_->text().isEmpty()) {
        // Unlike a new channel, emptying both fields does not close the group.
        dialogs.MessageBox(IncompleteMessage());
        return;
    }
    // The item replaced is the one standing at the remembered index now; the
    // list may have changed since "Modificar".
    if (!selectedChannel_ || *selectedChannel_ >= channels_.Size()) {
        return;
    }
    const std::string item = MakeChannelItem(StoredText(text3_), StoredText(text4_));
    text3_->clear();
    text4_->clear();
    RemoveChannel(*selectedChannel_);
    InsertChannel(item);
    ShowModifyGroup(false);
    novo_->setEnabled(true);
    modificar_->setEnabled(false);
}

void Editcanais::Command7_Click() {
    const int selected = list1_->SelectedRow();
    if (selected < 0) {
        return;
    }
    selectedChannel_ = std::size_t(selected);
    RemoveChannel(*selectedChannel_);
    // No channel stays marked: a second "Um" deletes nothing.
    list1_->clearSelection();
}

void Editcanais::Command8_Click() {
    if (flow_.Environment().dialogs.MessageBox(DeleteAllQuestion()) != Answer::Ok) {
        return;
    }
    channels_.Clear();
    list1_->SetItems({});
    Agenda& agenda = AgendaList();
    agenda.RemoveAllChannels();
    agenda.InsertChannel(std::string(kAppointmentsChannel));
    autosave_->Schedule();
}

void Editcanais::Command6_Click() {
    // An open group stays open for the next show, with its fields emptied.
    text1_->clear();
    text2_->clear();
    text3_->clear();
    text4_->clear();
    novo_->setEnabled(true);
    modificar_->setEnabled(false);
    um_->setEnabled(false);
    todos_->setEnabled(false);
    AgendaList().PlaceChannelSelector(MaximumChannel(channels_), MiddleChannel(channels_));
    // A failure is reported; the editor keeps its list, and its next "Voltar"
    // writes the file again.
    SaveChannels(OnFailure::Report);
    flow_.ReturnFromEditor();
}

void Editcanais::Help4_Click() {
    flow_.ShowEditorHelp();
}

void Editcanais::WriteChannels() {
    const std::filesystem::path& dataDirectory = flow_.Environment().dataDirectory;
    if (channelFileUnreadable_) {
        throw FileError(ChannelFile(dataDirectory), FileAccess::Write,
                        FileProblem::UnreadWhenOpened);
    }
    PrepareDataDirectory(dataDirectory);
    rolmena::SaveChannels(dataDirectory, channels_);
}

bool Editcanais::SaveChannels(OnFailure onFailure) {
    autosave_->Cancel();
    return SaveFile(
        flow_.Environment().dialogs, [this] { WriteChannels(); }, onFailure);
}

void Editcanais::closeEvent(QCloseEvent* event) {
    if (flow_.Ended()) {
        event->accept();
        return;
    }
    // The close box goes back to the agenda screen as "Voltar" does, so that
    // a window of the program stays visible and the changes are written.
    event->ignore();
    Command6_Click();
}

}  // namespace rolmena
