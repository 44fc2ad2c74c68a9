#include "screens/guide_window.h"

#include <QAccessible>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "core/calendar.h"
#include "guide/listing_title.h"
#include "guide/text_fold.h"
#include "guide_feed/guide_feed.h"
#include "screens/agenda.h"
#include "screens/guide_channels.h"
#include "screens/look.h"
#include "screens/program_icon.h"
#include "screens/qt_text.h"

namespace rolmena {

using namespace look;

namespace {

// Rows whose texts are kept at once; the view asks only for those it shows.
constexpr qsizetype kRowsKept = 4000;
// The channel's column in a row, in characters.
constexpr int kChannelWidth = 18;

const std::array<const char*, 7> kWeekdays = {"domingo",      "segunda-feira", "terça-feira",
                                              "quarta-feira", "quinta-feira",  "sexta-feira",
                                              "sábado"};

QString TwoDigits(int value) {
    return QString::fromStdString(TwoDigit(value));
}

QString WeekdayOf(std::chrono::year_month_day date) {
    return QString::fromUtf8(kWeekdays[std::size_t(WeekdayIndex(date) - 1)]);
}

QString DayMonth(std::chrono::year_month_day date) {
    return TwoDigits(int(unsigned(date.day()))) + QLatin1Char('/') +
           TwoDigits(int(unsigned(date.month())));
}

QString ClockTime(const DateTime& moment) {
    return TwoDigits(moment.hour) + QLatin1Char(':') + TwoDigits(moment.minute);
}

DateTime WallClock(guide::Instant instant, const Clock& clock) {
    return FromLocalMinute(ToWallClock(instant, clock.Zone()));
}

Message HelpMessage() {
    return {"Procurar: escreva palavras do título, do subtítulo ou da descrição, em qualquer "
            "ordem; maiúsculas e acentos não contam.\r"
            "Canal e Dia: mostram só os programas de um canal ou de um dia.\r"
            "Agora: o que passa agora em cada canal e o que vem a seguir.\r\r"
            "Normal e Especial (ou Enter, ou um clique duplo, para Normal) incluem o programa "
            "marcado na sua listagem, como os botões da listagem. Os programas que já estão na "
            "listagem aparecem em negrito.\r\r"
            "A origem do guia (um arquivo XMLTV ou um endereço na internet) é escolhida no menu "
            "Guia da listagem.",
            Buttons::Ok, Icon::None, "Ajuda - Guia de programação"};
}

}  // namespace

// ---------------------------------------------------------------------------

GuideRows::GuideRows(const GuideFeed& feed, const GuideChannels& channels, const Clock& clock,
                     QObject* parent)
    : QAbstractListModel(parent), feed_(feed), channels_(channels), clock_(clock) {}

int GuideRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(programmes_.size());
}

void GuideRows::SetRows(std::vector<std::uint32_t> programmes) {
    beginResetModel();
    programmes_ = std::move(programmes);
    shown_.clear();
    endResetModel();
}

std::optional<std::uint32_t> GuideRows::ProgrammeAt(int row) const {
    if (row < 0 || std::size_t(row) >= programmes_.size()) {
        return std::nullopt;
    }
    return programmes_[std::size_t(row)];
}

int GuideRows::RowOf(std::uint32_t programme) const {
    const auto found = std::find(programmes_.begin(), programmes_.end(), programme);
    return found == programmes_.end() ? -1 : int(found - programmes_.begin());
}

void GuideRows::SetListing(const Listing& listing) {
    listed_.clear();
    for (const std::string& key : listing.Keys().Items()) {
        listed_.insert(QByteArray::fromStdString(key.substr(0, KeyColumn::kYear)));
    }
    shown_.clear();
    if (!programmes_.empty()) {
        emit dataChanged(index(0), index(int(programmes_.size()) - 1), {Qt::FontRole});
    }
}

void GuideRows::ChannelsChanged() {
    channelNames_.clear();
    shown_.clear();
    if (!programmes_.empty()) {
        emit dataChanged(index(0), index(int(programmes_.size()) - 1));
    }
}

GuideRows::AsEntry GuideRows::EntryOf(const guide::Guide& guide, std::uint32_t programme,
                                      const GuideChannels& channels, const Clock& clock) {
    const guide::ProgrammeRecord& record = guide.RecordAt(programme);
    return {.start = ToWallClock(guide::Instant(std::chrono::seconds(record.start)), clock.Zone()),
            .channel = channels.Known(guide.Channels()[record.channel]),
            .programme = guide::ListingTitle(guide.Text(record.title))};
}

QString GuideRows::ChannelName(const guide::Guide& guide, std::size_t channel) const {
    if (channelNames_.size() < guide.Channels().size()) {
        channelNames_.resize(guide.Channels().size());
    }
    std::optional<QString>& name = channelNames_[channel];
    if (!name) {
        name = channels_.DisplayName(guide.Channels()[channel]);
    }
    return *name;
}

const GuideRows::Shown& GuideRows::Row(std::uint32_t programme) const {
    const auto kept = shown_.constFind(programme);
    if (kept != shown_.constEnd()) {
        return *kept;
    }
    if (shown_.size() >= kRowsKept) {
        shown_.clear();
    }
    const GuideFeed::View view = feed_.Look();
    const guide::Guide& guide = view.Guide();
    const AsEntry entry = EntryOf(guide, programme, channels_, clock_);
    const DateTime start = FromLocalMinute(entry.start);
    const DateTime now = clock_.Now();
    const QString channel = ChannelName(guide, guide.RecordAt(programme).channel);
    const QString title = FromWindows1252(entry.programme);

    Shown shown;
    const QString weekday = WeekdayOf(start.date);
    const QString day = FromWindows1252(WeekdayAbbreviation(start.date)) + QLatin1Char(' ') +
                        DayMonth(start.date);
    shown.line = day + QStringLiteral("  ") + ClockTime(start) + QStringLiteral("  ") +
                 channel.left(kChannelWidth).leftJustified(kChannelWidth) +
                 QStringLiteral("  ") + title;
    // A week on, the weekday alone would name two days.
    const auto daysAhead = (std::chrono::local_days{start.date} -
                            std::chrono::local_days{now.date}).count();
    shown.spoken = (daysAhead >= 7 ? weekday + QLatin1Char(' ') + DayMonth(start.date) : weekday) +
                   QLatin1Char(' ') + ClockTime(start) + QStringLiteral(", ") + channel +
                   QStringLiteral(", ") + title;

    const int thisYear = int(now.date.year());
    const int year = int(start.date.year());
    if (entry.channel && (year == thisYear || year == thisYear + 1)) {
        const int month = int(unsigned(start.date.month()));
        const std::string key = MakeEntryKey({
            .keyMonth = year == thisYear ? month : month + 12,
            .day = int(unsigned(start.date.day())),
            .hour = start.hour,
            .minute = start.minute,
            .channel = *entry.channel,
            .programme = entry.programme,
            .date = start.date,
        });
        shown.listed = listed_.contains(QByteArray::fromStdString(key.substr(0, KeyColumn::kYear)));
    }
    return *shown_.insert(programme, shown);
}

QVariant GuideRows::data(const QModelIndex& index, int role) const {
    const std::optional<std::uint32_t> programme = ProgrammeAt(index.row());
    if (!programme) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return Row(*programme).line;
        case Qt::AccessibleTextRole:
            return Row(*programme).spoken + (Row(*programme).listed
                                                 ? QStringLiteral(", já na listagem")
                                                 : QString());
        case Qt::FontRole: {
            QFont font = ListFont();
            font.setBold(Row(*programme).listed);
            return font;
        }
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------

GuideWindow::GuideWindow(const Services& services, GuideFeed& feed, GuideChannels& channels,
                         Agenda& agenda)
    : QMainWindow(nullptr),
      services_(services),
      feed_(feed),
      channels_(channels),
      agenda_(agenda) {
    setObjectName(QStringLiteral("Guia"));
    setWindowTitle(QStringLiteral("TV por assinatura - Guia de programação"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_DeleteOnClose);

    QAction* help = menuBar()->addAction(QStringLiteral("&Ajuda"));
    help->setObjectName(QStringLiteral("AjudaGuia"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &GuideWindow::ShowHelp);

    rows_ = new GuideRows(feed_, channels_, services_.clock, this);
    BuildControls();
    rows_->SetListing(agenda_.CurrentListing());

    grown_.setSingleShot(true);
    grown_.setInterval(300);
    connect(&grown_, &QTimer::timeout, this, [this] {
        FillChannelFilter();
        FillDayFilter();
        Search();
    });
    connect(&feed_, &GuideFeed::PartRead, this, &GuideWindow::GuideGrew);
    connect(&feed_, &GuideFeed::GuideReplaced, this, &GuideWindow::GuideReplaced);
    connect(&feed_, &GuideFeed::StateChanged, this, &GuideWindow::FollowFeed);
    connect(&channels_, &GuideChannels::Changed, this, [this] {
        rows_->ChannelsChanged();
        channelsListed_ = 0;
        FillChannelFilter();
        ShowDetails();
    });
    connect(&agenda_, &Agenda::ListingChanged, this, &GuideWindow::ListingChanged);

    FollowFeed();
    FillChannelFilter();
    FillDayFilter();
    Search();
    feed_.Refresh();
    searchBox_->setFocus();
}

GuideWindow::~GuideWindow() = default;

void GuideWindow::BuildControls() {
    auto* form = new QWidget(this);
    SetBackground(form, Bgr(kScreenBackground));
    setCentralWidget(form);

    const LabelLook headingLook = LabelLook().OnBackground(kLightGrey).Bordered().Centred();
    const auto heading = [&](const QString& name, const QString& text) {
        QLabel* label = AddLabel(form, name, text, {0, 0, 1455, 255}, headingLook);
        label->setMinimumHeight(Pixels(255));
        return label;
    };

    QLabel* title = AddLabel(form, QStringLiteral("Titulo"), QStringLiteral("Grelmo"),
                             {0, 0, 3495, 495}, TitleLook(20.25));
    title->setMinimumSize(Pixels(3495), Pixels(495));
    QLabel* owner = AddLabel(form, QStringLiteral("dono"), FromWindows1252(agenda_.Owner()),
                             {0, 0, 2535, 495}, TitleLook(18).OnOneLine());
    owner->setMinimumSize(Pixels(2535), Pixels(495));
    owner->setAccessibleName(QStringLiteral("Listagem de ") + owner->text());
    QLabel* guideHeading =
        heading(QStringLiteral("Cabecalho"), QStringLiteral("Guia de programação"));

    QLabel* searchHeading = heading(QStringLiteral("Label1"), QStringLiteral("Procurar"));
    searchBox_ = new QLineEdit(form);
    searchBox_->setObjectName(QStringLiteral("Procurar"));
    searchBox_->setFont(ListFont());
    searchBox_->setAccessibleName(QStringLiteral("Procurar"));
    searchBox_->setAccessibleDescription(
        QStringLiteral("Palavras do título, do subtítulo ou da descrição, em qualquer ordem"));
    searchBox_->setClearButtonEnabled(true);
    searchBox_->installEventFilter(this);
    SetTextColour(searchBox_, Bgr(kBlue));
    searchHeading->setBuddy(searchBox_);

    QLabel* channelHeading = heading(QStringLiteral("Label2"), QStringLiteral("Canal"));
    channelFilter_ = new QComboBox(form);
    channelFilter_->setObjectName(QStringLiteral("Canais"));
    channelFilter_->setFont(DialogFont());
    channelFilter_->setAccessibleName(QStringLiteral("Canal"));
    channelFilter_->setMinimumContentsLength(kChannelWidth);
    // Sized by that length, not by measuring every channel of a large guide.
    channelFilter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    channelHeading->setBuddy(channelFilter_);

    QLabel* dayHeading = heading(QStringLiteral("Label3"), QStringLiteral("Dia"));
    dayFilter_ = new QComboBox(form);
    dayFilter_->setObjectName(QStringLiteral("Dias"));
    dayFilter_->setFont(DialogFont());
    dayFilter_->setAccessibleName(QStringLiteral("Dia"));
    dayFilter_->setMinimumContentsLength(20);
    dayFilter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dayHeading->setBuddy(dayFilter_);

    now_ = AddButton(form, QStringLiteral("Agora"), QStringLiteral("Agora"), {0, 0, 1095, 255},
                     Bgr(kLightGrey));
    now_->setCheckable(true);
    now_->setAccessibleName(QStringLiteral("Agora"));
    now_->setAccessibleDescription(
        QStringLiteral("O que passa agora em cada canal e o que vem a seguir"));
    now_->setMinimumHeight(Pixels(375));

    QLabel* columns = AddLabel(
        form, QStringLiteral("path"),
        QStringLiteral("Dia        Início Canal               Programa"), {0, 0, 7935, 255},
        LabelLook().OnBackground(kLightGrey).Bordered().OnOneLine().WithFont(ListFont()));
    columns->setMinimumHeight(Pixels(255));
    // A table of one column: a list view lays out every row when it shows,
    // a table only those it paints, which counts with a large guide.
    programmes_ = new QTableView(form);
    SetUpList(programmes_, QStringLiteral("Programas"), {0, 0, 7935, 1950}, kRed,
              QStringLiteral("Programas"));
    programmes_->setModel(rows_);
    programmes_->horizontalHeader()->hide();
    programmes_->horizontalHeader()->setStretchLastSection(true);
    programmes_->verticalHeader()->hide();
    programmes_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    programmes_->verticalHeader()->setDefaultSectionSize(QFontMetrics(ListFont()).height() + 2);
    programmes_->setShowGrid(false);
    programmes_->setWordWrap(false);
    programmes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    programmes_->setSelectionMode(QAbstractItemView::SingleSelection);
    programmes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    programmes_->setMinimumSize(Pixels(7935), Pixels(1950));
    programmes_->installEventFilter(this);
    count_ = AddLabel(form, QStringLiteral("Contagem"), QString(), {0, 0, 2535, 255},
                      LabelLook().OnOneLine());

    QLabel* detailsHeading =
        heading(QStringLiteral("Label4"), QStringLiteral("Sobre o programa"));
    details_ = new QTextEdit(form);
    details_->setObjectName(QStringLiteral("Detalhes"));
    details_->setReadOnly(true);
    details_->setFont(DialogFont());
    details_->setAccessibleName(QStringLiteral("Sobre o programa"));
    details_->setTabChangesFocus(true);
    details_->setMinimumHeight(Pixels(1200));
    detailsHeading->setBuddy(details_);

    normal_ = AddButton(form, QStringLiteral("Normal"), QStringLiteral("Normal"),
                        {0, 0, 1095, 375}, Bgr(kLightGrey));
    normal_->setAccessibleDescription(QStringLiteral("Incluir na listagem o programa marcado"));
    especial_ = AddButton(form, QStringLiteral("Especial"), QStringLiteral("Especial"),
                          {0, 0, 1095, 375}, Bgr(kLightGrey));
    especial_->setAccessibleDescription(
        QStringLiteral("Incluir na listagem o programa marcado, como especial"));
    fechar_ = AddButton(form, QStringLiteral("Fechar"), QStringLiteral("Fechar"),
                        {0, 0, 1095, 375});
    for (QPushButton* button : {now_, normal_, especial_, fechar_}) {
        button->setMinimumSize(Pixels(1095), Pixels(375));
    }

    progress_ = new QProgressBar(form);
    progress_->setObjectName(QStringLiteral("Progresso"));
    progress_->setAccessibleName(QStringLiteral("Leitura do guia"));
    progress_->setRange(0, 100);
    progress_->setMaximumHeight(Pixels(255));
    status_ = AddLabel(form, QStringLiteral("Estado"), QString(), {0, 0, 7935, 255}, LabelLook());
    status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    status_->setFocusPolicy(Qt::NoFocus);

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(owner);

    auto* filters = new QGridLayout;
    filters->addWidget(searchHeading, 0, 0);
    filters->addWidget(channelHeading, 0, 1);
    filters->addWidget(dayHeading, 0, 2);
    filters->addWidget(searchBox_, 1, 0);
    filters->addWidget(channelFilter_, 1, 1);
    filters->addWidget(dayFilter_, 1, 2);
    filters->addWidget(now_, 1, 3);
    filters->setColumnStretch(0, 3);
    filters->setColumnStretch(1, 2);
    filters->setColumnStretch(2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(count_, 1);
    buttons->addWidget(normal_);
    buttons->addWidget(especial_);
    buttons->addSpacing(Pixels(360));
    buttons->addWidget(fechar_);

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(Pixels(360), Pixels(240), Pixels(360), Pixels(240));
    layout->addLayout(top);
    layout->addWidget(guideHeading);
    layout->addLayout(filters);
    layout->addWidget(columns);
    layout->addWidget(programmes_, 3);
    layout->addLayout(buttons);
    layout->addWidget(detailsHeading);
    layout->addWidget(details_, 1);
    layout->addWidget(progress_);
    layout->addWidget(status_);

    for (QWidget* quiet : {static_cast<QWidget*>(count_), static_cast<QWidget*>(columns)}) {
        quiet->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* const order[] = {searchBox_, channelFilter_, dayFilter_, now_,
                              programmes_, normal_,       especial_, fechar_, details_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    connect(searchBox_, &QLineEdit::textChanged, this, &GuideWindow::Search);
    connect(channelFilter_, &QComboBox::currentIndexChanged, this, &GuideWindow::Search);
    connect(dayFilter_, &QComboBox::currentIndexChanged, this, &GuideWindow::Search);
    connect(now_, &QPushButton::toggled, this, [this](bool on) {
        dayFilter_->setEnabled(!on);
        Search();
    });
    connect(programmes_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GuideWindow::ShowDetails);
    connect(programmes_, &QTableView::doubleClicked, this, [this] { Add(EntryKind::Normal); });
    connect(normal_, &QPushButton::clicked, this, [this] { Add(EntryKind::Normal); });
    connect(especial_, &QPushButton::clicked, this, [this] { Add(EntryKind::Special); });
    connect(fechar_, &QPushButton::clicked, this, &QWidget::close);
}

void GuideWindow::FollowFeed() {
    const GuideFeed::Phase phase = feed_.CurrentPhase();
    const bool busy =
        phase == GuideFeed::Phase::Reading || phase == GuideFeed::Phase::Downloading;
    progress_->setVisible(busy);
    if (phase == GuideFeed::Phase::Downloading) {
        progress_->setRange(0, 0);
    } else {
        progress_->setRange(0, 100);
        progress_->setValue(int(feed_.Progress() * 100));
    }
    QString status = feed_.Status();
    const QStringList problems = feed_.Problems();
    // The first problem shows with the file and the line it was found at;
    // the tooltip has them all.
    if (!problems.isEmpty()) {
        status += QLatin1Char('\n') + problems.constFirst();
        if (problems.size() > 1) {
            status += QStringLiteral(" (e mais %1)").arg(problems.size() - 1);
        }
    }
    status_->setText(status);
    status_->setToolTip(problems.join(QLatin1Char('\n')));
    status_->setAccessibleName(status);
    if (phase == GuideFeed::Phase::Ready) {
        // The last part read may have come with this change alone.
        GuideGrew();
    }
}

void GuideWindow::GuideGrew() {
    if (!grown_.isActive()) {
        grown_.start();
    }
}

void GuideWindow::GuideReplaced() {
    grown_.stop();
    search_.Forget();
    channelsListed_ = 0;
    rows_->ChannelsChanged();
    FillChannelFilter();
    FillDayFilter();
    Search();
}

void GuideWindow::FillChannelFilter() {
    struct Choice {
        QString name;
        std::optional<int> number;
        std::size_t channel;
    };
    std::vector<Choice> choices;
    {
        const GuideFeed::View view = feed_.Look();
        const std::vector<guide::Channel>& channels = view.Guide().Channels();
        if (channels.size() == channelsListed_) {
            return;
        }
        channelsListed_ = channels.size();
        for (std::size_t at = 0; at < channels.size(); ++at) {
            const std::optional<int> number = channels_.Known(channels[at]);
            choices.push_back({channels_.DisplayName(channels[at], number), number, at});
        }
    }
    // The catalogue's channels by number first, then the others by name.
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) {
        if (a.number.has_value() != b.number.has_value()) {
            return a.number.has_value();
        }
        if (a.number && *a.number != *b.number) {
            return *a.number < *b.number;
        }
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    // The items go in at once: one by one, each would tell the box's view.
    auto* items = new QStandardItemModel(channelFilter_);
    QList<QStandardItem*> column;
    column.reserve(qsizetype(choices.size()) + 1);
    column.append(new QStandardItem(QStringLiteral("Todos os canais")));
    for (const Choice& choice : choices) {
        auto* item = new QStandardItem(
            choice.number ? QString::number(*choice.number).rightJustified(3, QLatin1Char('0')) +
                                QStringLiteral(" - ") + choice.name
                          : choice.name);
        item->setData(QVariant::fromValue(qulonglong(choice.channel)), Qt::UserRole);
        column.append(item);
    }
    items->appendColumn(column);
    const QVariant chosen = channelFilter_->currentData();
    const QSignalBlocker quiet(channelFilter_);
    // The box deletes the model it had, as it made it its own.
    channelFilter_->setModel(items);
    const int again = chosen.isValid() ? channelFilter_->findData(chosen) : 0;
    channelFilter_->setCurrentIndex(std::max(again, 0));
}

void GuideWindow::FillDayFilter() {
    std::vector<std::chrono::local_days> days;
    {
        const GuideFeed::View view = feed_.Look();
        days = view.Index().Days(services_.clock.NowUtc());
    }
    const std::chrono::local_days today{services_.clock.Now().date};
    const QVariant chosen = dayFilter_->currentData();
    const QSignalBlocker quiet(dayFilter_);
    dayFilter_->clear();
    dayFilter_->addItem(QStringLiteral("Todos os dias"));
    for (const std::chrono::local_days day : days) {
        const std::chrono::year_month_day date{day};
        QString text;
        if (day == today) {
            text = QStringLiteral("Hoje");
        } else if (day == today + std::chrono::days(1)) {
            text = QStringLiteral("Amanhã");
        } else {
            text = WeekdayOf(date) + QStringLiteral(", ") + DayMonth(date);
        }
        dayFilter_->addItem(text, QVariant::fromValue(qlonglong(day.time_since_epoch().count())));
    }
    const int again = chosen.isValid() ? dayFilter_->findData(chosen) : 0;
    dayFilter_->setCurrentIndex(std::max(again, 0));
}

guide::GuideQuery GuideWindow::Query() const {
    guide::GuideQuery query;
    query.words = searchBox_->text().toStdString();
    if (channelFilter_->currentData().isValid()) {
        query.channel = std::size_t(channelFilter_->currentData().toULongLong());
    }
    if (dayFilter_->currentData().isValid() && !now_->isChecked()) {
        query.day = std::chrono::local_days(std::chrono::days(dayFilter_->currentData().toLongLong()));
    }
    query.now = services_.clock.NowUtc();
    return query;
}

void GuideWindow::Search() {
    const std::optional<std::uint32_t> selected =
        rows_->ProgrammeAt(programmes_->currentIndex().row());
    const guide::GuideQuery query = Query();
    // The rows are found while the guide stands still, and shown once it may
    // move again: showing them asks the model, which looks at the guide too.
    std::vector<std::uint32_t> found;
    {
        const GuideFeed::View view = feed_.Look();
        const guide::Guide& guide = view.Guide();
        if (now_->isChecked()) {
            // On each channel the filter leaves, what is on and what follows,
            // in the channel filter's order.
            const std::string words = guide::FoldText(query.words);
            QStringList wordList = QString::fromStdString(words).split(QLatin1Char(' '),
                                                                        Qt::SkipEmptyParts);
            for (int item = 1; item < channelFilter_->count(); ++item) {
                const std::size_t channel = channelFilter_->itemData(item).toULongLong();
                if (query.channel && *query.channel != channel) {
                    continue;
                }
                const guide::Guide::NowAndNext onAir = guide.NowAndNextOn(channel, query.now);
                const std::span<const std::uint32_t> list = guide.ProgrammesOf(channel);
                for (const std::optional<std::size_t> at : {onAir.now, onAir.next}) {
                    if (!at) {
                        continue;
                    }
                    const std::uint32_t programme = list[*at];
                    if (programme >= view.Index().Indexed()) {
                        continue;
                    }
                    const QString texts = QString::fromStdString(
                        guide::GuideIndex::FoldedTexts(guide, programme));
                    if (std::all_of(wordList.begin(), wordList.end(),
                                    [&](const QString& word) { return texts.contains(word); })) {
                        found.push_back(programme);
                    }
                }
            }
        } else {
            found = search_.Find(guide, view.Index(), query);
        }
    }
    rows_->SetRows(std::move(found));
    const int count = rows_->rowCount();
    count_->setText(count == 1 ? QStringLiteral("1 programa")
                               : QLocale().toString(count) + QStringLiteral(" programas"));
    const int row = selected ? rows_->RowOf(*selected) : -1;
    if (row >= 0) {
        programmes_->setCurrentIndex(rows_->index(row));
    } else {
        ShowDetails();
    }
}

void GuideWindow::ShowDetails() {
    const std::optional<std::uint32_t> programme =
        rows_->ProgrammeAt(programmes_->currentIndex().row());
    normal_->setEnabled(programme.has_value());
    especial_->setEnabled(programme.has_value());
    if (!programme) {
        details_->clear();
        return;
    }
    QString html;
    {
        const GuideFeed::View view = feed_.Look();
        const guide::Guide& guide = view.Guide();
        const guide::Programme shown = guide.ProgrammeAt(*programme);
        const DateTime start = WallClock(shown.start, services_.clock);
        QString when = WeekdayOf(start.date) + QStringLiteral(", ") + DayMonth(start.date) +
                       QLatin1Char('/') + QString::number(int(start.date.year())) +
                       QStringLiteral(", ") + ClockTime(start);
        if (shown.stop) {
            when += QStringLiteral(" às ") + ClockTime(WallClock(*shown.stop, services_.clock));
        }
        when += QStringLiteral(", ") + channels_.DisplayName(guide.Channels()[shown.channel]);
        html += QStringLiteral("<b>") + FromUtf8(shown.title).toHtmlEscaped() +
                QStringLiteral("</b>");
        if (!shown.subTitle.empty()) {
            html += QStringLiteral("<br>") + FromUtf8(shown.subTitle).toHtmlEscaped();
        }
        html += QStringLiteral("<br>") + when.toHtmlEscaped();
        if (!shown.episode.empty()) {
            html += QStringLiteral("<br>Episódio: ") + FromUtf8(shown.episode).toHtmlEscaped();
        }
        if (!shown.categories.empty()) {
            QStringList categories;
            for (const std::string_view category : shown.categories) {
                categories.append(FromUtf8(category));
            }
            html += QStringLiteral("<br>Categorias: ") +
                    categories.join(QStringLiteral(", ")).toHtmlEscaped();
        }
        if (!shown.description.empty()) {
            html += QStringLiteral("<p>") + FromUtf8(shown.description).toHtmlEscaped() +
                    QStringLiteral("</p>");
        }
    }
    details_->setHtml(html);
}

void GuideWindow::Add(EntryKind kind) {
    const std::optional<std::uint32_t> programme =
        rows_->ProgrammeAt(programmes_->currentIndex().row());
    if (!programme) {
        return;
    }
    // What the entry needs is taken out of the guide before any box shows:
    // the guide may be read again meanwhile.
    guide::Channel channel;
    GuideRows::AsEntry entry;
    {
        const GuideFeed::View view = feed_.Look();
        const guide::Guide& guide = view.Guide();
        channel = guide.Channels()[guide.RecordAt(*programme).channel];
        entry = GuideRows::EntryOf(guide, *programme, channels_, services_.clock);
    }
    const std::optional<int> number = channels_.Resolve(channel);
    if (!number) {
        return;
    }
    const DateTime start = FromLocalMinute(entry.start);
    const EntryRequest request{
        .month = int(unsigned(start.date.month())),
        .day = int(unsigned(start.date.day())),
        .hour = start.hour,
        .minute = start.minute,
        .channel = *number,
        .programme = entry.programme,
        .kind = kind,
    };
    agenda_.AddFromGuide(request);
}

void GuideWindow::ListingChanged() {
    rows_->SetListing(agenda_.CurrentListing());
}

void GuideWindow::ShowHelp() {
    services_.dialogs.MessageBox(HelpMessage());
}

bool GuideWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QMainWindow::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       key->modifiers() == Qt::NoModifier;
    if (watched == programmes_ && enter) {
        Add(EntryKind::Normal);
        return true;
    }
    // From the search box, Return and Down go to the programmes found.
    if (watched == searchBox_ && (enter || key->key() == Qt::Key_Down)) {
        programmes_->setFocus();
        if (!programmes_->currentIndex().isValid() && rows_->rowCount() > 0) {
            programmes_->setCurrentIndex(rows_->index(0));
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void GuideWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace rolmena
