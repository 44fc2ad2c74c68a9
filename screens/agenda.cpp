#include "screens/agenda.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>

#include "core/calendar.h"
#include "core/channels.h"
#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/lenient_number.h"
#include "core/listing_file.h"
#include "core/print_listing.h"
#include "screens/calendar_menu.h"
#include "screens/entry_questions.h"
#include "screens/file_messages.h"
#include "screens/kept_file.h"
#include "screens/list_box.h"
#include "screens/list_view.h"
#include "screens/listing_view.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_text.h"
#include "screens/save_place.h"
#include "screens/selector.h"
#include "screens/shared_catalogue.h"

namespace rolmena {

using namespace look;

namespace {

constexpr int kDesignWidth = 8925;
constexpr int kDesignHeight = 6435;

// The hidden table list: the month abbreviations, the English month names
// (never read) and the weekday names.
QStringList TableTexts() {
    QStringList texts;
    for (const std::string& month : MonthAbbreviations()) {
        texts.append(FromWindows1252(month));
    }
    for (const char* month : {"January", "February", "March", "April", "May", "June", "July",
                              "August", "September", "October", "November", "December"}) {
        texts.append(QLatin1String(month));
    }
    for (const std::string& weekday : WeekdayNames()) {
        texts.append(FromWindows1252(weekday));
    }
    return texts;
}

QString TwoDigitText(int value) {
    return QString::fromStdString(TwoDigit(value));
}

// The system's short date form; a system with no language set has none of its
// own, and gets the day, month and year that a Portuguese reader expects.
QString ShortDate(std::chrono::year_month_day date) {
    const QLocale locale;
    if (locale.language() == QLocale::C) {
        return QString::fromStdString(ShortDateText(date));
    }
    const QDate qdate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
    return locale.toString(qdate, QLocale::ShortFormat);
}

Message NoPrinterQuestion() {
    return {
        "Não há impressora instalada neste computador.\r"
        "Deseja salvar a listagem como um arquivo PDF?",
        Buttons::YesNo, Icon::Question, "Impressão"};
}

Message PrintFailedMessage(const PrinterError& error) {
    return {std::string("A listagem não foi impressa.\r") + error.what(), Buttons::Ok,
            Icon::Exclamation, "Impressão"};
}

}  // namespace

Agenda::Agenda(const Services& services, KeptFiles& files, SharedCatalogue& catalogue,
               std::string owner)
    : QMainWindow(nullptr),
      services_(services),
      files_(files),
      catalogue_(catalogue),
      owner_(std::move(owner)) {
    setObjectName(QStringLiteral("Agenda"));
    setWindowTitle(QStringLiteral("TV por assinatura - Listagem de programas"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    QAction* help = menuBar()->addAction(QStringLiteral("&Ajuda"));
    help->setObjectName(QStringLiteral("Help2"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &Agenda::Help2_Click);
    calendar_ = std::make_unique<CalendarMenu>(*this, services_, owner_, listing_, catalogue_);
    AddGuideMenu();

    BuildControls();
    BuildTabOrder();

    // The design size and place, for when the maximized window is restored.
    // A few controls reach past the design width; the window never shrinks
    // below what shows them whole.
    QWidget* form = centralWidget();
    const QRect controls = form->childrenRect();
    form->setMinimumSize(std::max(Pixels(kDesignWidth), controls.right() + Pixels(120)),
                         std::max(Pixels(kDesignHeight), controls.bottom() + Pixels(60)));
    setGeometry(Pixels(450), Pixels(690), form->minimumWidth(), form->minimumHeight());
}

// The models stop following the listing before it goes.
Agenda::~Agenda() = default;

void Agenda::AddGuideMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Guia"));
    menu->setObjectName(QStringLiteral("Guia"));
    QAction* show = menu->addAction(QStringLiteral("Guia de programação..."));
    show->setObjectName(QStringLiteral("GuiaProgramacao"));
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(show, &QAction::triggered, this, &Agenda::ShowGuide);
    QAction* origin = menu->addAction(QStringLiteral("Escolher a origem do guia..."));
    origin->setObjectName(QStringLiteral("OrigemGuia"));
    connect(origin, &QAction::triggered, this, &Agenda::ChooseGuideOrigin);
}

void Agenda::BuildControls() {
    auto* form = new QWidget(this);
    SetBackground(form, Bgr(kScreenBackground));
    setCentralWidget(form);

    const LabelLook titleLook = TitleLook(20.25);
    // A name wider than the label, from a hand-edited people file, is cut at
    // the right on its one line.
    const LabelLook ownerLook = TitleLook(18).OnOneLine();
    const LabelLook headingLook = LabelLook().OnBackground(kLightGrey).Bordered().Centred();
    const LabelLook valueLook =
        LabelLook().OnBackground(kWhite).InColour(kBlue).Bordered().Centred();
    const LabelLook dateLook = LabelLook(valueLook).WithFont(ListFont());
    const LabelLook columnsLook = LabelLook().OnBackground(kLightGrey).Bordered().OnOneLine();

    AddLabel(form, QStringLiteral("Titulo"), QStringLiteral("Grelmo"), {480, 240, 3495, 495},
             titleLook);
    ownerLabel_ =
        AddLabel(form, QStringLiteral("dono"), QString(), {6480, 240, 2535, 495}, ownerLook);
    calendarTables_ = AddList<ListBox>(form, QStringLiteral("List2"), {4200, 240, 1335, 450});
    calendarTables_->SetItems(TableTexts());
    calendarTables_->setVisible(false);
    dateLabel_ =
        AddLabel(form, QStringLiteral("Label9"), QString(), {480, 1080, 2295, 255}, dateLook);

    AddLabel(form, QStringLiteral("Label3"), QStringLiteral("Mês"), {480, 1440, 495, 255},
             headingLook);
    AddLabel(form, QStringLiteral("Label2"), QStringLiteral("Dia"), {1320, 1440, 495, 255},
             headingLook);
    AddLabel(form, QStringLiteral("Label4"), QStringLiteral("Hora"), {2160, 1440, 495, 255},
             headingLook);
    AddLabel(form, QStringLiteral("Label5"), QStringLiteral("Min"), {3000, 1440, 495, 255},
             headingLook);
    AddLabel(form, QStringLiteral("Label6"), QStringLiteral("Ch"), {3840, 1440, 495, 255},
             headingLook);

    meses_ = AddScrollBar(form, QStringLiteral("meses"), {600, 1800, 255, 975}, {1, 12, 1, 2},
                          QStringLiteral("Mês"));
    dias_ = AddScrollBar(form, QStringLiteral("dias"), {1440, 1800, 255, 975}, {1, 31, 1, 15},
                         QStringLiteral("Dia"));
    horas_ = AddScrollBar(form, QStringLiteral("horas"), {2280, 1800, 255, 975}, {0, 24, 1, 11},
                          QStringLiteral("Hora"));
    minutos_ = AddScrollBar(form, QStringLiteral("minutos"), {3120, 1800, 255, 975},
                            {kMinuteScrollMinimum, kMinuteScrollMaximum, kMinuteScrollStep, 1},
                            QStringLiteral("Min"));
    canais_ = AddScrollBar(form, QStringLiteral("canais"), {3960, 1800, 255, 975}, {0, 60, 1, 0},
                           QStringLiteral("Ch"));

    AddLabel(form, QStringLiteral("escolha"), QStringLiteral("Programa"), {4560, 1920, 1095, 255},
             headingLook);
    programme_ = new QLineEdit(form);
    programme_->setObjectName(QStringLiteral("Text1"));
    programme_->setGeometry(ToPixels({4560, 2160, 4695, 375}));
    programme_->setFont(ListFont());
    programme_->setMaxLength(int(kProgrammeLength));
    programme_->setValidator(new StorableTextValidator(programme_));
    programme_->setAccessibleName(QStringLiteral("Programa"));
    SetTextColour(programme_, Bgr(kBlue));

    addHeading_ = AddLabel(form, QStringLiteral("Label7"), QStringLiteral("Incluir na listagem"),
                           {6960, 2640, 2295, 255}, LabelLook().Bordered().Centred());
    addHeading_->setEnabled(false);

    mes_ = AddLabel(form, QStringLiteral("mes"), QStringLiteral("02"), {480, 2880, 495, 255},
                    valueLook);
    dia_ = AddLabel(form, QStringLiteral("dia"), QStringLiteral("15"), {1320, 2880, 495, 255},
                    valueLook);
    hora_ = AddLabel(form, QStringLiteral("hora"), QStringLiteral("12"), {2160, 2880, 495, 255},
                     valueLook);
    minuto_ = AddLabel(form, QStringLiteral("minuto"), QStringLiteral("00"), {3000, 2880, 495, 255},
                       valueLook);
    canal_ = AddLabel(form, QStringLiteral("canal"), QStringLiteral("0"), {3840, 2880, 495, 255},
                      valueLook);

    // A screen reader hears each selector's value as its caption shows it.
    meses_->SpeakValue({.text = [this] { return mes_->text(); }});
    dias_->SpeakValue({.text = [this] { return dia_->text(); }});
    horas_->SpeakValue({.text = [this] { return hora_->text(); }});
    minutos_->SpeakValue({.text = [this] { return minuto_->text(); },
                          .shownFromScroll = MinuteFromScroll,
                          .scrollFromShown = ScrollFromMinute});
    canais_->SpeakValue({.text = [this] { return SpokenChannel(); }});

    especial_ = AddButton(form, QStringLiteral("Especial"), QStringLiteral("Especial"),
                          {6960, 3000, 1095, 255}, Bgr(kLightGrey));
    especial_->setEnabled(false);
    transferir_ = AddButton(form, QStringLiteral("Transferir"), QStringLiteral("Normal"),
                            {8160, 3000, 1095, 255}, Bgr(kLightGrey));
    transferir_->setEnabled(false);
    channel_ =
        AddButton(form, QStringLiteral("Channel"), QStringLiteral("Escolha do canal pelo nome"),
                  {480, 3240, 2535, 255}, Bgr(kLightGrey));
    editlista_ = AddButton(form, QStringLiteral("Editlista"), QStringLiteral("Editar canais"),
                           {3360, 3240, 1455, 255});
    AddLabel(form, QStringLiteral("Label8"), QStringLiteral("Sua lista"), {3360, 3600, 1455, 255},
             headingLook);
    AddLabel(form, QStringLiteral("path"),
             QStringLiteral("      Data             Horário      Canal      Programa"),
             {360, 3840, 7935, 255}, columnsLook);
    lineRows_ = std::make_unique<ListingModel>(listing_, ListingModel::Shows::Lines);
    keyRows_ = std::make_unique<ListingModel>(listing_, ListingModel::Shows::Keys);
    listagem_ = AddList<ListingView>(form, QStringLiteral("listagem"), {360, 4080, 7935, 1950},
                                     kRed, QStringLiteral("Sua lista"));
    listagem_->setModel(lineRows_.get());
    listTemp_ = AddList<ListingView>(form, QStringLiteral("ListTemp"), {1560, 4320, 3735, 840});
    listTemp_->setModel(keyRows_.get());
    listTemp_->setVisible(false);

    voltar_ =
        AddButton(form, QStringLiteral("voltar"), QStringLiteral("Voltar"), {8520, 4680, 735, 375});
    sair_ = AddButton(form, QStringLiteral("sair"), QStringLiteral("Sair"), {8760, 5520, 495, 375});
    apagar_ = AddButton(form, QStringLiteral("Apagar"), QStringLiteral("Excluir"),
                        {360, 6120, 1095, 255}, Bgr(kGrey));
    apagar_->setEnabled(false);
    impressao_ = AddButton(form, QStringLiteral("Impressão"), QStringLiteral("Impressão"),
                           {7200, 6120, 1095, 255}, Bgr(kLightGrey));
    impressao_->setEnabled(false);

    // The channel chooser opens over the channel selector and its captions, so
    // it is made last to lie on top of them.
    chooserHeading_ = AddLabel(form, QStringLiteral("Label1"), QStringLiteral("Escolha o canal"),
                               {3960, 1080, 2535, 255}, headingLook);
    chooserHeading_->setVisible(false);
    channelChooser_ = AddList<ListView>(form, QStringLiteral("List1"), {3600, 1320, 3255, 2160},
                                        kBlue, QStringLiteral("Escolha o canal"));
    channelChooser_->setModel(catalogue_.EveryItem());
    channelChooser_->setVisible(false);
    channelChooser_->ChooseByKeysOnConfirm();

    connect(meses_, &QScrollBar::valueChanged, this, &Agenda::meses_Change);
    connect(dias_, &QScrollBar::valueChanged, this, &Agenda::dias_Change);
    connect(horas_, &QScrollBar::valueChanged, this, &Agenda::horas_Change);
    connect(minutos_, &QScrollBar::valueChanged, this, &Agenda::minutos_Change);
    connect(canais_, &QScrollBar::valueChanged, this, &Agenda::canais_Change);
    connect(channel_, &QPushButton::clicked, this, &Agenda::Channel_Click);
    connect(channelChooser_, &ListView::Click, this, &Agenda::List1_Click);
    connect(channelChooser_, &ListView::Dismissed, this, &Agenda::CloseChannelChooser);
    connect(programme_, &QLineEdit::textChanged, this, &Agenda::Text1_Change);
    connect(especial_, &QPushButton::clicked, this, &Agenda::Especial_Click);
    connect(transferir_, &QPushButton::clicked, this, &Agenda::Transferir_Click);
    connect(listagem_, &ListingView::Click, this, &Agenda::listagem_Click);
    connect(apagar_, &QPushButton::clicked, this, &Agenda::Apagar_Click);
    connect(impressao_, &QPushButton::clicked, this, &Agenda::Impressao_Click);
    connect(editlista_, &QPushButton::clicked, this, &Agenda::Editlista_Click);
    connect(voltar_, &QPushButton::clicked, this, &Agenda::voltar_Click);
    connect(sair_, &QPushButton::clicked, this, &Agenda::sair_Click);
}

void Agenda::BuildTabOrder() {
    for (QWidget* quiet :
         {static_cast<QWidget*>(calendarTables_), static_cast<QWidget*>(listTemp_)}) {
        quiet->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* const order[] = {
        meses_,  dias_, horas_,    minutos_, canais_,  programme_,      transferir_, impressao_,
        voltar_, sair_, listagem_, apagar_,  channel_, channelChooser_, especial_,   editlista_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

bool Agenda::Form_Load() {
    const DateTime now = services_.clock.Now();

    // The selection starts at now; each selector set to a new value runs its
    // change handler, and the captions are then written from the selection.
    selectedDay_ = int(unsigned(now.date.day()));
    selectedMonth_ = int(unsigned(now.date.month()));
    selectedHour_ = now.hour;
    selectedMinute_ = RoundDownToFive(now.minute);
    dias_->setValue(selectedDay_);
    meses_->setValue(selectedMonth_);
    horas_->setValue(selectedHour_);
    minutos_->setValue(ScrollFromMinute(selectedMinute_));
    dia_->setText(TwoDigitText(selectedDay_));
    mes_->setText(TwoDigitText(selectedMonth_));
    hora_->setText(TwoDigitText(selectedHour_));
    minuto_->setText(TwoDigitText(selectedMinute_));
    ShowDateCaption(now.date);

    std::filesystem::path file;
    try {
        file = ListingFile(services_.dataDirectory, owner_);
    } catch (const UnsafeNameError& error) {
        services_.dialogs.MessageBox(UnsafeNameMessage(error));
        return false;
    }
    listingFile_ = new KeptFile(
        files_, file, [this, file, now] { return LoadListing(file, now, listing_); },
        [this, file] { rolmena::SaveListing(file, listing_); }, this);
    // Opening a listing that could not be read would write it over at the
    // next "Voltar"; it stays closed instead.
    if (!listingFile_->Open()) {
        return false;
    }
    catalogue_.Open();
    canais_->setMaximum(MaximumChannel(catalogue_.Catalogue().Items()));
    calendar_->ListingOpened();

    if (!listing_.Empty()) {
        impressao_->setEnabled(true);
    }
    ownerLabel_->setText(FromWindows1252(owner_));
    CentreWhileItFits(ownerLabel_);
    return true;
}

void Agenda::ChannelsEdited() {
    const SortedTextList channels = catalogue_.Catalogue().Channels();
    // A catalogue whose number fields are not all digits can give a middle
    // number past the last one; the selector keeps such a value in its range.
    canais_->setMaximum(std::max(MaximumChannel(channels), canais_->minimum()));
    canais_->setValue(MiddleChannel(channels));
    canal_->setText(QString::number(canais_->value()));
}

QString Agenda::SpokenChannel() const {
    const QString number = canal_->text();
    const std::optional<std::size_t> found =
        FindChannel(catalogue_.Catalogue().Items(), LenientNumber(number.toStdString()));
    if (!found) {
        return number;
    }
    return number + QStringLiteral(" - ") +
           FromWindows1252(ChannelName(catalogue_.Catalogue().Items()[*found]));
}

void Agenda::ApplyDayRange() {
    const DayRange range =
        ApplyMonthLength(selectedMonth_, dias_->value(), int(services_.clock.Now().date.year()));
    // Lowering the maximum pulls the value down, which raises dias_Change.
    dias_->setMaximum(range.maximum);
    dias_->setValue(range.day);
}

void Agenda::ShowDateCaption(std::chrono::year_month_day date) {
    const DateCaptionText caption = DateCaption(date);
    dateLabel_->setText(FromWindows1252(caption.text));
    SetTextColour(dateLabel_,
                  QColor(caption.colour.red, caption.colour.green, caption.colour.blue));
}

void Agenda::RefreshDateLabel() {
    ShowDateCaption(SelectedDate(selectedMonth_, selectedDay_, services_.clock.Now()));
}

void Agenda::meses_Change(int value) {
    selectedMonth_ = value;
    ApplyDayRange();
    mes_->setText(TwoDigitText(selectedMonth_));
    RefreshDateLabel();
}

void Agenda::dias_Change(int /*value*/) {
    // The value is read after the pull-down, which may have lowered it.
    ApplyDayRange();
    selectedDay_ = dias_->value();
    dia_->setText(TwoDigitText(selectedDay_));
    RefreshDateLabel();
}

void Agenda::horas_Change(int value) {
    selectedHour_ = value;
    hora_->setText(TwoDigitText(selectedHour_));
}

void Agenda::minutos_Change(int value) {
    selectedMinute_ = MinuteFromScroll(value);
    minuto_->setText(TwoDigitText(selectedMinute_));
}

void Agenda::canais_Change(int value) {
    // A number with no channel leaves the caption on the last number that had
    // one, and that is the channel an entry receives.
    if (FindChannel(catalogue_.Catalogue().Items(), value)) {
        canal_->setText(QString::number(value));
    }
}

void Agenda::Channel_Click() {
    channel_->setVisible(false);
    channelChooser_->setVisible(true);
    chooserHeading_->setVisible(true);
    editlista_->setVisible(false);
    channelChooser_->setFocus();
}

void Agenda::List1_Click(int row) {
    const int number = ChannelNumber(catalogue_.Catalogue().Items()[static_cast<std::size_t>(row)]);
    // A number the selector cannot hold (only from a hand-edited channel
    // file) leaves the selector and the caption alone.
    if (number >= canais_->minimum() && number <= canais_->maximum()) {
        canais_->setValue(number);
    }
    CloseChannelChooser();
}

void Agenda::CloseChannelChooser() {
    // The focus goes back to the button that opened the chooser, not on to
    // whatever follows the hidden list.
    const bool chooserHadFocus = focusWidget() == channelChooser_;
    channel_->setVisible(true);
    channelChooser_->setVisible(false);
    chooserHeading_->setVisible(false);
    editlista_->setVisible(true);
    if (chooserHadFocus) {
        channel_->setFocus();
    }
}

void Agenda::Text1_Change() {
    transferir_->setEnabled(true);
    addHeading_->setEnabled(true);
    especial_->setEnabled(true);
}

bool Agenda::AddEntry(const EntryRequest& request) {
    if (!AddAsking(listing_, request, services_.clock.Now(), services_.dialogs)) {
        return false;
    }
    apagar_->setEnabled(true);
    listingFile_->Changed();
    ShowSelectedLine();
    impressao_->setEnabled(true);
    emit ListingChanged();
    return true;
}

bool Agenda::AddFromGuide(const EntryRequest& request) {
    meses_->setValue(request.month);
    dias_->setValue(request.day);
    horas_->setValue(request.hour);
    minutos_->setValue(ScrollFromMinute(RoundDownToFive(request.minute)));
    selectedMinute_ = request.minute;
    minuto_->setText(TwoDigitText(selectedMinute_));
    // The channel may have joined the catalogue just now.
    canais_->setMaximum(
        std::max(MaximumChannel(catalogue_.Catalogue().Items()), canais_->minimum()));
    if (request.channel >= canais_->minimum() && request.channel <= canais_->maximum()) {
        canais_->setValue(request.channel);
    }
    canal_->setText(QString::number(request.channel));
    programme_->setText(FromWindows1252(request.programme));
    return AddEntry(request);
}

void Agenda::AddTypedEntry(EntryKind kind) {
    const EntryRequest request{
        .month = selectedMonth_,
        .day = selectedDay_,
        .hour = selectedHour_,
        .minute = selectedMinute_,
        .channel = LenientNumber(canal_->text().toStdString()),
        // The validator lets through only what Windows-1252 holds.
        .programme = ToWindows1252(programme_->text()).value_or(std::string()),
        .kind = kind,
    };
    if (!AddEntry(request)) {
        return;
    }
    programme_->setText(QString());
    transferir_->setEnabled(false);
    addHeading_->setEnabled(false);
    especial_->setEnabled(false);
}

void Agenda::Especial_Click() {
    AddTypedEntry(EntryKind::Special);
}

void Agenda::Transferir_Click() {
    AddTypedEntry(EntryKind::Normal);
}

void Agenda::listagem_Click(int row) {
    selectedLine_ = static_cast<std::size_t>(row);
    apagar_->setEnabled(true);
}

void Agenda::ShowSelectedLine() {
    // The list forgets its selection when a line comes or goes, but the index
    // of the line clicked last stays what "Excluir" deletes.
    listagem_->ShowSelected(selectedLine_ ? int(*selectedLine_) : -1);
}

void Agenda::Apagar_Click() {
    if (selectedLine_ && listing_.Delete(*selectedLine_)) {
        listingFile_->Changed();
        ShowSelectedLine();
        emit ListingChanged();
    }
    if (listing_.Empty()) {
        impressao_->setEnabled(false);
        apagar_->setEnabled(false);
    }
}

void Agenda::Impressao_Click() {
    PrintListingOut();
}

void Agenda::PrintListingOut() {
    const Services& services = services_;
    const std::string& owner = owner_;

    std::unique_ptr<Printer> printer = services.printers.DefaultPrinter();
    if (!printer) {
        if (services.dialogs.MessageBox(NoPrinterQuestion()) != Answer::Yes) {
            return;
        }
        const QString baseName =
            owner.empty() ? QStringLiteral("listagem") : FromWindows1252(owner);
        const std::filesystem::path suggested =
            SuggestedSaveFile(baseName + QStringLiteral(".pdf"));
        const std::optional<std::filesystem::path> file = services.dialogs.SaveFileName(
            "Salvar a listagem como PDF", suggested, "Arquivos PDF (*.pdf)");
        if (!file) {
            return;
        }
        printer = services.printers.PdfFile(*file);
    }
    try {
        PrintListing(*printer, owner, listing_.Lines(),
                     ShortDate(services.clock.Now().date).toStdString());
    } catch (const PrinterError& error) {
        services.dialogs.MessageBox(PrintFailedMessage(error));
    }
}

void Agenda::Editlista_Click() {
    emit EditChannels();
}

void Agenda::Help2_Click() {
    emit Help();
}

void Agenda::voltar_Click() {
    // A listing that could not be saved stays open, so nothing is lost.
    if (!listingFile_->SaveNow(OnFailure::Report)) {
        return;
    }
    listing_.Clear();
    emit Back();
}

void Agenda::sair_Click() {
    if (listingFile_->SaveNow(OnFailure::AskToLeave)) {
        emit Leave();
    }
}

void Agenda::closeEvent(QCloseEvent* event) {
    // Hidden, the screen is not the user's to close (the run has ended): it
    // goes without a word.
    if (!isVisible()) {
        event->accept();
        return;
    }
    // Closing the window keeps the listing, as "Sair" does.
    if (listingFile_->SaveNow(OnFailure::AskToLeave)) {
        event->accept();
        emit Leave();
    } else {
        event->ignore();
    }
}

}  // namespace rolmena
