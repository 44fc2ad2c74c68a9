/*
 * Shows the guide that GuideFeed reads as a searchable list, and adds the marked programme to the
 * user's listing through Agenda. GuideWindow turns its filters into a GuideQuery, runs it while
 * holding a GuideFeed::View, and hands the programme numbers found, with the guide's generation,
 * to GuideRows. GuideRows builds a row's texts only when the table asks for them, caches them with
 * the programme's identity, and treats rows of an older generation as gone. Each View is held only
 * inside a short block and released before model resets, boxes or agenda calls. The timer grown_
 * gathers the parts read into one refresh, and minute_ repeats the search every minute.
 */
#include "screens/guide_window.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCompleter>
#include <QSettings>
#include <QStringListModel>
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

#include "caldav/program_settings.h"
#include "core/calendar.h"
#include "core/win1252.h"
#include "guide/listing_title.h"
#include "guide/text_fold.h"
#include "guide_feed/guide_feed.h"
#include "screens/agenda.h"
#include "screens/guide_channels.h"
#include "screens/guide_channels_box.h"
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
// The letters the channel and day filters are sized by.
constexpr int kFilterLength = 12;

// QSettings key for the "Só os canais do meu catálogo" box: read when the window is built, then
// written and synced each time the box is toggled.
const QString kOnlyMyChannelsKey = QStringLiteral("guide/onlyMyChannels");

// WeekdayOf reads this at WeekdayIndex minus one, so an index of 1 gives domingo and 7 gives
// sábado.
const std::array<const char*, 7> kWeekdays = {"domingo",      "segunda-feira", "terça-feira",
                                              "quarta-feira", "quinta-feira",  "sexta-feira",
                                              "sábado"};

QString TwoDigits(int value) {
    return QString::fromStdString(TwoDigit(value));
}

QString WeekdayOf(std::chrono::year_month_day date) {
    return QString::fromUtf8(kWeekdays[std::size_t(WeekdayIndex(date) - 1)]);
}

// Day first, both parts padded to two digits: the 5th of March reads 05/03.
QString DayMonth(std::chrono::year_month_day date) {
    return TwoDigits(int(unsigned(date.day()))) + QLatin1Char('/') +
           TwoDigits(int(unsigned(date.month())));
}

QString ClockTime(const DateTime& moment) {
    return TwoDigits(moment.hour) + QLatin1Char(':') + TwoDigits(moment.minute);
}

// Converts a guide instant to the clock's zone, then to a DateTime at minute precision.
DateTime WallClock(guide::Instant instant, const Clock& clock) {
    return FromLocalMinute(ToWallClock(instant, clock.Zone()));
}

// Numbers as a Brazilian reads them ("234.740"), whatever the system's
// locale.
QString PortugueseNumber(int value) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value);
}

// Whether the programme has started by the clock's minute: the listing takes
// no time of the minute it is or before.
bool HasStarted(guide::Instant start, const Clock& clock) {
    // Example: at 20:15:30 the limit is 20:16:00, so a programme starting at 20:15 counts as
    // started and one starting at 20:16 does not.
    return start < std::chrono::floor<std::chrono::minutes>(clock.NowUtc()) +
                       std::chrono::minutes(1);
}

Message AlreadyListedMessage() {
    return {"Este programa já está na sua listagem.", Buttons::Ok, Icon::None,
            "Guia de programação"};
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

QString ProgrammeDetails(const guide::Programme& programme, const QString& when,
                         const QString& note) {
    // Every guide text is decoded from UTF-8 and HTML-escaped before it goes into the markup, so a
    // title holding '<' or '&' shows as written.
    const auto text = [](std::string_view utf8) { return FromUtf8(utf8).toHtmlEscaped(); };
    // The title stands apart, larger; what the guide tells follows it.
    QString html = QStringLiteral("<p style=\"font-size:large\"><b>") + text(programme.title) +
                   QStringLiteral("</b></p><p>");
    QStringList lines;
    if (!programme.subTitle.empty()) {
        lines.append(text(programme.subTitle));
    }
    lines.append(when.toHtmlEscaped());
    if (!note.isEmpty()) {
        lines.append(note.toHtmlEscaped());
    }
    QStringList marks;
    if (programme.premiere) {
        marks.append(QStringLiteral("Estreia"));
    }
    if (programme.isNew) {
        marks.append(QStringLiteral("Inédito"));
    }
    if (programme.previouslyShown) {
        marks.append(QStringLiteral("Reprise"));
    }
    if (!marks.isEmpty()) {
        lines.append(marks.join(QStringLiteral(", ")));
    }
    // The episode as shown on screen is used in place of the plain episode field when the guide
    // gives both.
    const std::string_view episode =
        !programme.episodeOnScreen.empty() ? programme.episodeOnScreen : programme.episode;
    if (!episode.empty()) {
        lines.append(QStringLiteral("Episódio: ") + text(episode));
    }
    // A date as the file gives it starts with the year: "2019", "20190315".
    if (programme.date.size() >= 4 &&
        std::all_of(programme.date.begin(), programme.date.begin() + 4,
                    [](char c) { return c >= '0' && c <= '9'; })) {
        lines.append(QStringLiteral("Ano: ") + text(programme.date.substr(0, 4)));
    }
    // The length is in minutes: 95 reads "Duração: 1 h 35 min", 60 reads "1 h" and 45 reads "45
    // min"; a zero or absent length adds no line.
    if (programme.length && programme.length->count() > 0) {
        const auto hours = programme.length->count() / 60;
        const auto minutes = programme.length->count() % 60;
        QString length = QStringLiteral("Duração: ");
        if (hours > 0) {
            length += QString::number(hours) + QStringLiteral(" h");
        }
        if (minutes > 0) {
            length += (hours > 0 ? QStringLiteral(" ") : QString()) + QString::number(minutes) +
                      QStringLiteral(" min");
        }
        lines.append(length);
    }
    QStringList ratings;
    for (const auto& rating : programme.ratings) {
        // A rating with no system shows its value alone; otherwise the system comes first, then
        // the value.
        ratings.append(rating.system.empty()
                           ? text(rating.value)
                           : text(rating.system) + QLatin1Char(' ') + text(rating.value));
    }
    if (!ratings.isEmpty()) {
        lines.append(QStringLiteral("Classificação: ") + ratings.join(QStringLiteral(", ")));
    }
    QStringList stars;
    for (const std::string_view star : programme.starRatings) {
        stars.append(text(star));
    }
    if (!stars.isEmpty()) {
        lines.append(QStringLiteral("Avaliação: ") + stars.join(QStringLiteral(", ")));
    }
    QStringList categories;
    for (const std::string_view category : programme.categories) {
        categories.append(text(category));
    }
    if (!categories.isEmpty()) {
        lines.append(QStringLiteral("Categorias: ") + categories.join(QStringLiteral(", ")));
    }
    // The credits by role, in the order XMLTV gives the roles; a role it
    // does not name keeps the file's word.
    static const std::pair<std::string_view, const char*> kRoles[] = {
        {"director", "Direção"},     {"actor", "Elenco"},          {"writer", "Roteiro"},
        {"adapter", "Adaptação"},    {"producer", "Produção"},     {"composer", "Música"},
        {"editor", "Edição"},        {"presenter", "Apresentação"}, {"commentator", "Comentaristas"},
        {"guest", "Convidados"}};
    // One entry per known role is made up front, empty or not, so the headings follow the table's
    // order rather than the file's; empty entries are skipped when the lines are written.
    std::vector<std::pair<QString, QStringList>> credits;
    for (const auto& [role, heading] : kRoles) {
        credits.emplace_back(QString::fromUtf8(heading), QStringList());
        for (const auto& credit : programme.credits) {
            if (credit.role == role) {
                credits.back().second.append(text(credit.name));
            }
        }
    }
    // Roles outside the table come after the known ones, grouped by their escaped text, in the
    // order in which the file first names them.
    for (const auto& credit : programme.credits) {
        if (std::none_of(std::begin(kRoles), std::end(kRoles),
                         [&](const auto& known) { return known.first == credit.role; })) {
            const QString role = text(credit.role);
            auto other = std::find_if(credits.begin(), credits.end(),
                                      [&](const auto& kept) { return kept.first == role; });
            if (other == credits.end()) {
                credits.emplace_back(role, QStringList());
                other = credits.end() - 1;
            }
            other->second.append(text(credit.name));
        }
    }
    for (const auto& [heading, names] : credits) {
        if (!names.isEmpty()) {
            lines.append(heading + QStringLiteral(": ") + names.join(QStringLiteral(", ")));
        }
    }
    html += lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    if (!programme.description.empty()) {
        html += QStringLiteral("<p>") + text(programme.description) + QStringLiteral("</p>");
    }
    return html;
}

// ---------------------------------------------------------------------------

std::optional<ProgrammeIdentity> IdentityOf(const guide::Guide& guide, std::uint32_t programme) {
    // The identity (channel id, start, title) names the programme apart from its number, which
    // holds only in the guide it came from.
    const guide::ProgrammeRecord* record = guide.FindRecord(programme);
    if (record == nullptr) {
        return std::nullopt;
    }
    return ProgrammeIdentity{guide.Channels()[record->channel].id, record->start,
                             std::string(guide.Text(record->title))};
}

// Finds, in another guide, the programme an identity names; the result is empty when the channel
// is no longer there or no programme at that start has the same title.
std::optional<std::uint32_t> FindAgain(const guide::Guide& guide,
                                       const ProgrammeIdentity& identity) {
    const std::optional<std::size_t> channel = guide.FindChannel(identity.channelId);
    if (!channel) {
        return std::nullopt;
    }
    const std::span<const std::uint32_t> list = guide.ProgrammesOf(*channel);
    // Binary search for the first programme starting at or after the start sought; this needs each
    // channel's list to be ordered by start.
    auto at = std::partition_point(list.begin(), list.end(), [&](std::uint32_t programme) {
        return guide.RecordAt(programme).start < identity.start;
    });
    // Several programmes can share a start, so the title decides among them.
    for (; at != list.end() && guide.RecordAt(*at).start == identity.start; ++at) {
        if (guide.Text(guide.RecordAt(*at).title) == identity.title) {
            return *at;
        }
    }
    return std::nullopt;
}

GuideRows::GuideRows(const GuideFeed& feed, const GuideChannels& channels, const Clock& clock,
                     QObject* parent)
    : QAbstractListModel(parent), feed_(feed), channels_(channels), clock_(clock) {}

int GuideRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(programmes_.size());
}

// Channel texts depend on the guide's channel indices, so they survive a new search of the same
// guide and are dropped with a new generation. Row texts are always dropped, because the row
// contents change.
void GuideRows::SetRows(std::vector<std::uint32_t> programmes, std::uint64_t generation) {
    beginResetModel();
    programmes_ = std::move(programmes);
    if (generation != generation_) {
        channelTexts_.clear();
    }
    generation_ = generation;
    shown_.clear();
    endResetModel();
}

// Maps a row to a programme number valid in the given view. With the same generation, the number
// is checked against the guide. With another, only a row already built into shown_ can be
// followed, through its identity, so a row that was never displayed yields nothing.
std::optional<std::uint32_t> GuideRows::ProgrammeIn(const GuideFeed::View& view, int row) const {
    if (row < 0 || std::size_t(row) >= programmes_.size()) {
        return std::nullopt;
    }
    const std::uint32_t programme = programmes_[std::size_t(row)];
    if (view.Generation() == generation_) {
        return view.Guide().FindRecord(programme) ? std::optional(programme) : std::nullopt;
    }
    // Another guide: what the row showed, found again there.
    const auto shown = shown_.constFind(programme);
    if (shown == shown_.constEnd()) {
        return std::nullopt;
    }
    return FindAgain(view.Guide(), shown->identity);
}

// Linear search over the rows; returns -1 when the programme is not among them.
int GuideRows::RowOf(std::uint32_t programme) const {
    const auto found = std::find(programmes_.begin(), programmes_.end(), programme);
    return found == programmes_.end() ? -1 : int(found - programmes_.begin());
}

void GuideRows::SetListing(const Listing& listing) {
    listed_.clear();
    for (const std::string& key : listing.Keys().Items()) {
        // Keys are cut before KeyColumn::kYear and upper-cased, the same form that Listed compares
        // in, so neither the year column nor letter case keeps an entry from matching a guide row.
        listed_.insert(QByteArray::fromStdString(win1252::ToUpper(key.substr(0, KeyColumn::kYear))));
    }
    // Cached rows carry a listed flag that may now be stale, so they are dropped; the FontRole
    // change makes the table ask again and repaint the bold rows.
    shown_.clear();
    if (!programmes_.empty()) {
        emit dataChanged(index(0), index(int(programmes_.size()) - 1), {Qt::FontRole});
    }
}

bool GuideRows::Listed(const std::string& key) const {
    return listed_.contains(QByteArray::fromStdString(win1252::ToUpper(key)));
}

// Called when the channel answers, the guide or the day change: channel numbers and names, and
// every row text built from them, are rebuilt on the next request.
void GuideRows::ChannelsChanged() {
    channelTexts_.clear();
    shown_.clear();
    if (!programmes_.empty()) {
        emit dataChanged(index(0), index(int(programmes_.size()) - 1));
    }
}

GuideRows::AsEntry GuideRows::EntryOf(const guide::Guide& guide,
                                      const guide::ProgrammeRecord& record,
                                      const GuideChannels& channels, const Clock& clock) {
    // The start is taken in the clock's zone. The channel is the catalogue number that
    // GuideChannels already knows for this guide channel, empty if there is none. The title is put
    // in listing form by ListingTitle.
    return {.start = ToWallClock(guide::Instant(std::chrono::seconds(record.start)), clock.Zone()),
            .channel = channels.Known(guide.Channels()[record.channel]),
            .programme = guide::ListingTitle(guide.Text(record.title))};
}

// Builds the key that a listing entry for this programme would have, so the two can be compared.
std::optional<std::string> GuideRows::KeyOf(const AsEntry& entry, const DateTime& now) {
    const DateTime start = FromLocalMinute(entry.start);
    const int thisYear = int(now.date.year());
    const int year = int(start.date.year());
    // There is no key for a channel without a catalogue number, nor for a start outside this year
    // and the next.
    if (!entry.channel || (year != thisYear && year != thisYear + 1)) {
        return std::nullopt;
    }
    const int month = int(unsigned(start.date.month()));
    // Next year's months count on from 12: with the clock in one year, a start in February of the
    // following year gets keyMonth 14. The key is cut before its year column, as in SetListing.
    return MakeEntryKey({
                            .keyMonth = year == thisYear ? month : month + 12,
                            .day = int(unsigned(start.date.day())),
                            .hour = start.hour,
                            .minute = start.minute,
                            .channel = *entry.channel,
                            .programme = entry.programme,
                            .date = start.date,
                        })
        .substr(0, KeyColumn::kYear);
}

const GuideRows::ChannelTexts& GuideRows::ChannelOf(const guide::Guide& guide,
                                                    std::size_t channel) const {
    // Grown lazily to the guide's channel count, which rises while a guide is still being read;
    // the cache is mutable because data() is const.
    if (channelTexts_.size() < guide.Channels().size()) {
        channelTexts_.resize(guide.Channels().size());
    }
    std::optional<ChannelTexts>& texts = channelTexts_[channel];
    if (!texts) {
        const guide::Channel& shown = guide.Channels()[channel];
        const std::optional<int> number = channels_.Known(shown);
        const QString name = channels_.DisplayName(shown, number);
        // The number stays whole in the column; the name is cut.
        QString column = number ? QString::number(*number).rightJustified(3, QLatin1Char('0')) +
                                      QLatin1Char(' ') + name
                                : name;
        // Example: channel number 7 gives "007 " followed by the name, then the whole is cut or
        // padded to 18 characters, so the title column always starts at the same place.
        texts = ChannelTexts{column.left(kChannelWidth).leftJustified(kChannelWidth), name};
    }
    return *texts;
}

// Returns the cached texts of a programme's row, building them on the first request; returns
// nullptr for a programme absent from the current guide or a row of an older guide.
const GuideRows::Shown* GuideRows::Row(std::uint32_t programme) const {
    const auto kept = shown_.constFind(programme);
    if (kept != shown_.constEnd()) {
        return &*kept;
    }
    // A View is taken only for a row that is not cached, and only while that row is being built.
    const GuideFeed::View view = feed_.Look();
    if (view.Generation() != generation_) {
        // The rows are of a guide that is gone; the window lists the new one
        // in a moment.
        return nullptr;
    }
    const guide::Guide& guide = view.Guide();
    const guide::ProgrammeRecord* record = guide.FindRecord(programme);
    if (record == nullptr) {
        return nullptr;
    }
    // When the cache reaches kRowsKept rows it is emptied whole, which bounds its size on a large
    // guide; rows are rebuilt as the table asks for them again.
    if (shown_.size() >= kRowsKept) {
        shown_.clear();
    }
    const AsEntry entry = EntryOf(guide, *record, channels_, clock_);
    const DateTime start = FromLocalMinute(entry.start);
    const DateTime now = clock_.Now();
    const ChannelTexts& channel = ChannelOf(guide, record->channel);
    const QString title = FromWindows1252(entry.programme);

    Shown shown;
    const QString weekday = WeekdayOf(start.date);
    const QString day = FromWindows1252(WeekdayAbbreviation(start.date)) + QLatin1Char(' ') +
                        DayMonth(start.date);
    // The displayed line: the abbreviated weekday with day and month, the start time, the
    // fixed-width channel column and the title, joined by two spaces.
    shown.line = day + QStringLiteral("  ") + ClockTime(start) + QStringLiteral("  ") +
                 channel.column + QStringLiteral("  ") + title;
    // A week on, the weekday alone would name two days.
    const auto daysAhead = (std::chrono::local_days{start.date} -
                            std::chrono::local_days{now.date}).count();
    // Example: with today a Monday, a programme next Monday is 7 days ahead and is spoken with its
    // day and month; one on the coming Sunday is spoken by its weekday alone.
    shown.spoken = (daysAhead >= 7 ? weekday + QLatin1Char(' ') + DayMonth(start.date) : weekday) +
                   QLatin1Char(' ') + ClockTime(start) + QStringLiteral(", ") + channel.name +
                   QStringLiteral(", ") + title;
    // A programme with no key (no catalogue channel, or too far ahead in time) is never marked as
    // listed.
    if (const std::optional<std::string> key = KeyOf(entry, now)) {
        shown.listed = Listed(*key);
    }
    // Kept so that ProgrammeIn can find this row again after the guide is replaced.
    shown.identity = {guide.Channels()[record->channel].id, record->start,
                      std::string(guide.Text(record->title))};
    return &*shown_.insert(programme, std::move(shown));
}

QVariant GuideRows::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || std::size_t(index.row()) >= programmes_.size()) {
        return {};
    }
    const std::uint32_t programme = programmes_[std::size_t(index.row())];
    // Any other role returns before Row is called, so it never causes a row's texts to be built.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::FontRole:
            break;
        default:
            return {};
    }
    const Shown* shown = Row(programme);
    if (shown == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return shown->line;
        case Qt::AccessibleTextRole:
            return shown->spoken +
                   (shown->listed ? QStringLiteral(", já na listagem") : QString());
        // The only role left here is FontRole: the list font, bold when the programme is already
        // listed.
        default: {
            QFont font = ListFont();
            font.setBold(shown->listed);
            return font;
        }
    }
}

// ---------------------------------------------------------------------------

GuideWindow::GuideWindow(const Services& services, GuideFeed& feed, GuideChannels& channels,
                         Agenda& agenda)
    : QMainWindow(nullptr),
      services_(services),
      feed_(feed),
      channels_(channels),
      agenda_(agenda),
      today_(services.clock.Now().date) {
    setObjectName(QStringLiteral("Guia"));
    setWindowTitle(QStringLiteral("TV por assinatura - Guia de programação"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_DeleteOnClose);

    QAction* help = menuBar()->addAction(QStringLiteral("&Ajuda"));
    help->setObjectName(QStringLiteral("AjudaGuia"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &GuideWindow::ShowHelp);

    // The model exists before BuildControls, which sets it on the table, and before SetListing
    // gives it the listed keys.
    rows_ = new GuideRows(feed_, channels_, services_.clock, this);
    BuildControls();
    rows_->SetListing(agenda_.CurrentListing());

    // Single-shot, and started only when idle (see GuideGrew), so a burst of parts read leads to
    // one refill of the filters and one search at most every 300 ms.
    grown_.setSingleShot(true);
    grown_.setInterval(300);
    connect(&grown_, &QTimer::timeout, this, [this] {
        FillChannelFilter();
        FillDayFilter();
        Search();
    });
    // Single-shot, and re-armed by WaitForNextMinute for the next minute boundary each time it
    // fires.
    minute_ = new QTimer(this);
    minute_->setObjectName(QStringLiteral("Relogio"));
    minute_->setSingleShot(true);
    minute_->setTimerType(Qt::CoarseTimer);
    connect(minute_, &QTimer::timeout, this, &GuideWindow::ClockMoved);
    connect(&feed_, &GuideFeed::PartRead, this, &GuideWindow::GuideGrew);
    connect(&feed_, &GuideFeed::GuideReplaced, this, &GuideWindow::GuideReplaced);
    connect(&feed_, &GuideFeed::StateChanged, this, &GuideWindow::FollowFeed);
    // A change of answers keeps the guide and its channel count unchanged, so the channel filter
    // is forced to rebuild by passing true.
    connect(&channels_, &GuideChannels::Changed, this, [this] {
        rows_->ChannelsChanged();
        FillChannelFilter(true);
        ShowDetails();
    });
    connect(&agenda_, &Agenda::ListingChanged, this, &GuideWindow::ListingChanged);

    // The filters are filled before the first Search, which reads their current data.
    FollowFeed();
    FillChannelFilter();
    FillDayFilter();
    Search();
    feed_.Refresh();
    WaitForNextMinute();
    searchBox_->setFocus();
}

GuideWindow::~GuideWindow() = default;

void GuideWindow::BuildControls() {
    auto* form = new QWidget(this);
    SetBackground(form, Bgr(kScreenBackground));
    setCentralWidget(form);

    const LabelLook headingLook = LabelLook().OnBackground(kLightGrey).Bordered().Centred();
    // Every heading gets the same look and the same minimum height.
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

    // Each heading's letter takes the focus to its control; no two letters
    // of the window are the same (the menu has A).
    QLabel* searchHeading = heading(QStringLiteral("Label1"), QStringLiteral("&Procurar"));
    searchBox_ = new QLineEdit(form);
    searchBox_->setObjectName(QStringLiteral("Procurar"));
    searchBox_->setFont(ListFont());
    searchBox_->setAccessibleName(QStringLiteral("Procurar"));
    searchBox_->setAccessibleDescription(
        QStringLiteral("Palavras do título, do subtítulo ou da descrição, em qualquer ordem"));
    searchBox_->setClearButtonEnabled(true);
    // The window's eventFilter sends Return and Down from here to the list.
    searchBox_->installEventFilter(this);
    SetTextColour(searchBox_, Bgr(kBlue));
    searchHeading->setBuddy(searchBox_);

    QLabel* channelHeading = heading(QStringLiteral("Label2"), QStringLiteral("&Canal"));
    channelFilter_ = new QComboBox(form);
    channelFilter_->setObjectName(QStringLiteral("Canais"));
    channelFilter_->setFont(DialogFont());
    channelFilter_->setAccessibleName(QStringLiteral("Canal"));
    channelFilter_->setAccessibleDescription(
        QStringLiteral("Escreva parte do nome ou do número para achar um canal"));
    // Typed letters find a channel by any part of its name: the box's own
    // search goes by the first letters alone, and a guide has hundreds.
    channelFilter_->setEditable(true);
    // NoInsert keeps typed letters from ever becoming an item of the box.
    channelFilter_->setInsertPolicy(QComboBox::NoInsert);
    channelsFound_ = new QStringListModel(this);
    channelFinder_ = new QCompleter(channelsFound_, this);
    // The popup lists channelsFound_ exactly as FilterChannelChoices fills it; the unfiltered mode
    // keeps the completer from cutting that list down again to prefix matches.
    channelFinder_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    channelFinder_->setCaseSensitivity(Qt::CaseInsensitive);
    channelFinder_->setMaxVisibleItems(12);
    channelFilter_->setCompleter(channelFinder_);
    channelFinder_->popup()->setObjectName(QStringLiteral("CanaisAchados"));
    channelFinder_->popup()->setFont(DialogFont());
    // Sized by a few letters, not by measuring every channel of a large
    // guide: the search box comes first.
    channelFilter_->setMinimumContentsLength(kFilterLength);
    channelFilter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    channelHeading->setBuddy(channelFilter_);
    onlyMine_ = new QCheckBox(QStringLiteral("Só os canais do &meu catálogo"), form);
    onlyMine_->setObjectName(QStringLiteral("SoMeusCanais"));
    onlyMine_->setFont(DialogFont());
    onlyMine_->setAccessibleName(QStringLiteral("Só os canais do meu catálogo"));
    // Set before the toggled connection is made, so reading the saved setting neither writes it
    // back nor starts a search.
    onlyMine_->setChecked(
        caldav::ProgramSettings().value(kOnlyMyChannelsKey, false).toBool());

    answers_ = AddButton(form, QStringLiteral("CanaisGuia"), QStringLiteral("Canais do g&uia..."),
                         {0, 0, 2295, 255});
    answers_->setAccessibleDescription(
        QStringLiteral("Ver, mudar e esquecer qual canal do catálogo é cada canal do guia"));

    QLabel* dayHeading = heading(QStringLiteral("Label3"), QStringLiteral("&Dia"));
    dayFilter_ = new QComboBox(form);
    dayFilter_->setObjectName(QStringLiteral("Dias"));
    dayFilter_->setFont(DialogFont());
    dayFilter_->setAccessibleName(QStringLiteral("Dia"));
    dayFilter_->setMinimumContentsLength(kFilterLength);
    dayFilter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dayHeading->setBuddy(dayFilter_);

    now_ = AddButton(form, QStringLiteral("Agora"), QStringLiteral("A&gora"), {0, 0, 1095, 255},
                     Bgr(kLightGrey));
    // Checkable: its toggled state, not a single click, turns the now-and-next mode on and off.
    now_->setCheckable(true);
    now_->setAccessibleName(QStringLiteral("Agora"));
    now_->setAccessibleDescription(
        QStringLiteral("O que passa agora em cada canal e o que vem a seguir"));
    now_->setMinimumHeight(Pixels(375));

    // The letter marked does not show, so the columns keep their places.
    QLabel* columns = AddLabel(
        form, QStringLiteral("path"),
        QStringLiteral("Dia        Início Canal               P&rograma"), {0, 0, 7935, 255},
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
    // A fixed row height taken from the list font, so rows are never measured one by one.
    programmes_->verticalHeader()->setDefaultSectionSize(QFontMetrics(ListFont()).height() + 2);
    programmes_->setShowGrid(false);
    programmes_->setWordWrap(false);
    programmes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    programmes_->setSelectionMode(QAbstractItemView::SingleSelection);
    programmes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrows move among the rows; Tab goes on to the buttons.
    programmes_->setTabKeyNavigation(false);
    programmes_->setMinimumSize(Pixels(7935), Pixels(1950));
    programmes_->installEventFilter(this);
    columns->setBuddy(programmes_);
    count_ = AddLabel(form, QStringLiteral("Contagem"), QString(), {0, 0, 2535, 255},
                      LabelLook().OnOneLine());

    QLabel* detailsHeading =
        heading(QStringLiteral("Label4"), QStringLiteral("&Sobre o programa"));
    details_ = new QTextEdit(form);
    details_->setObjectName(QStringLiteral("Detalhes"));
    details_->setReadOnly(true);
    details_->setFont(DialogFont());
    details_->setAccessibleName(QStringLiteral("Sobre o programa"));
    details_->setTabChangesFocus(true);
    details_->setMinimumHeight(Pixels(1200));
    detailsHeading->setBuddy(details_);

    normal_ = AddButton(form, QStringLiteral("Normal"), QStringLiteral("&Normal"),
                        {0, 0, 1095, 375}, Bgr(kLightGrey));
    normal_->setAccessibleDescription(QStringLiteral("Incluir na listagem o programa marcado"));
    especial_ = AddButton(form, QStringLiteral("Especial"), QStringLiteral("&Especial"),
                          {0, 0, 1095, 375}, Bgr(kLightGrey));
    especial_->setAccessibleDescription(
        QStringLiteral("Incluir na listagem o programa marcado, como especial"));
    fechar_ = AddButton(form, QStringLiteral("Fechar"), QStringLiteral("&Fechar"),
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

    // The search box takes at least the room of each filter: its column
    // stretches more, and no filter asks for more than it at its narrowest.
    auto* filters = new QGridLayout;
    filters->addWidget(searchHeading, 0, 0);
    filters->addWidget(channelHeading, 0, 1);
    filters->addWidget(dayHeading, 0, 2);
    filters->addWidget(searchBox_, 1, 0);
    filters->addWidget(channelFilter_, 1, 1);
    filters->addWidget(dayFilter_, 1, 2);
    filters->addWidget(now_, 1, 3);
    auto* mine = new QHBoxLayout;
    mine->addWidget(onlyMine_);
    mine->addStretch();
    mine->addWidget(answers_);
    filters->addLayout(mine, 2, 1, 1, 3);
    // The 3:2:2 stretch gives the search column more of any extra width.
    filters->setColumnStretch(0, 3);
    filters->setColumnStretch(1, 2);
    filters->setColumnStretch(2, 2);
    // Measured after the filters' minimum contents lengths have been set above.
    searchBox_->setMinimumWidth(
        std::max(channelFilter_->minimumSizeHint().width(), dayFilter_->minimumSizeHint().width()));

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

    // The count and the column headings are passed over by Tab.
    for (QWidget* quiet : {static_cast<QWidget*>(count_), static_cast<QWidget*>(columns)}) {
        quiet->setFocusPolicy(Qt::NoFocus);
    }
    // The Tab order follows the filters from left to right, then the list and its buttons, with
    // the details last.
    QWidget* const order[] = {searchBox_, channelFilter_, onlyMine_, answers_, dayFilter_,
                              now_,       programmes_,    normal_,   especial_, fechar_,
                              details_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    connect(searchBox_, &QLineEdit::textChanged, this, &GuideWindow::Search);
    // Choosing a channel searches again; letters typed in its line edit only narrow the popup.
    connect(channelFilter_, &QComboBox::currentIndexChanged, this, &GuideWindow::Search);
    connect(channelFilter_->lineEdit(), &QLineEdit::textEdited, this,
            &GuideWindow::FilterChannelChoices);
    // Letters that found no channel give way to the channel chosen.
    connect(channelFilter_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // While the popup is open the choice is still being made, so the typed letters are kept.
        if (!channelFinder_->popup()->isVisible()) {
            channelFilter_->lineEdit()->setText(channelFilter_->currentText());
        }
    });
    // The setting is written and synced at once; the channel filter is rebuilt because onlyMine is
    // part of what it was built for.
    connect(onlyMine_, &QCheckBox::toggled, this, [this](bool on) {
        QSettings settings = caldav::ProgramSettings();
        settings.setValue(kOnlyMyChannelsKey, on);
        settings.sync();
        FillChannelFilter();
        Search();
    });
    connect(answers_, &QPushButton::clicked, this, &GuideWindow::ShowAnswers);
    connect(dayFilter_, &QComboBox::currentIndexChanged, this, &GuideWindow::Search);
    // The day filter is disabled in now mode, and Query ignores it then.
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
    // While downloading there is no measure, so a 0..0 range shows a busy bar; otherwise
    // Progress() is a fraction, and 0.42 shows as 42.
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
    // Starting only when idle means the timer is not pushed back by each new part, so while
    // reading goes on the window refreshes every 300 ms instead of waiting for a pause.
    if (!grown_.isActive()) {
        grown_.start();
    }
}

void GuideWindow::GuideReplaced() {
    // A refresh pending for the old guide is dropped and the search's kept state forgotten; then
    // the channel texts, both filters and the rows are rebuilt for the new guide.
    grown_.stop();
    search_.Forget();
    rows_->ChannelsChanged();
    FillChannelFilter();
    FillDayFilter();
    Search();
}

void GuideWindow::ClockMoved() {
    const std::chrono::year_month_day today = services_.clock.Now().date;
    if (today != today_) {
        // "Hoje", "Amanhã" and the weekdays the rows are read with move on.
        today_ = today;
        FillDayFilter();
        rows_->ChannelsChanged();
    }
    // Each minute the search runs again at the new time, keeping the programme at the top of the
    // view in place.
    Find(true);
    WaitForNextMinute();
}

void GuideWindow::WaitForNextMinute() {
    // Reads the epoch count as seconds, as the timer argument does: 45 seconds past the minute
    // waits 15.
    const auto seconds = services_.clock.NowUtc().time_since_epoch().count() % 60;
    minute_->start(std::chrono::seconds(60 - seconds));
}

void GuideWindow::FillChannelFilter(bool anyway) {
    // One entry of the box: its text, the catalogue number it is sorted by, and the guide channel
    // ids it stands for.
    struct Choice {
        QString text;
        std::optional<int> number;
        QStringList ids;
    };
    std::vector<Choice> choices;
    QStringList mine;
    {
        const GuideFeed::View view = feed_.Look();
        const std::vector<guide::Channel>& channels = view.Guide().Channels();
        // What the box is built for: the guide generation, its channel count and the onlyMine
        // state. While a guide grows its count changes and forces a rebuild; when nothing has
        // changed, only anyway rebuilds.
        const Listed listed{view.Generation(), channels.size(), onlyMine_->isChecked()};
        if (!anyway && channelsListed_ == listed) {
            return;
        }
        channelsListed_ = listed;
        channels_.SeeGuide(channels);
        // A catalogue channel that the guide gives twice (the user said so)
        // is one choice.
        QHash<int, std::size_t> choiceOf;
        for (const guide::Channel& channel : channels) {
            const std::optional<int> number = channels_.Known(channel);
            const QString id = QString::fromStdString(channel.id);
            if (number) {
                mine.append(id);
                // A second guide channel whose number is already taken adds its id to that choice,
                // so choosing it covers both channels.
                if (const auto taken = choiceOf.constFind(*number); taken != choiceOf.constEnd()) {
                    choices[*taken].ids.append(id);
                    continue;
                }
                // choiceOf maps a catalogue number to the index of its choice in choices.
                choiceOf.insert(*number, choices.size());
                choices.push_back({QString::number(*number).rightJustified(3, QLatin1Char('0')) +
                                       QStringLiteral(" - ") +
                                       channels_.DisplayName(channel, number),
                                   number,
                                   {id}});
            } else if (!listed.onlyMine) {
                // With onlyMine, channels that the catalogue does not know get no choice.
                choices.push_back({channels_.DisplayName(channel, number), number, {id}});
            }
        }
    }
    // The catalogue's channels by number first, then the others by name.
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) {
        // Numbered choices come first, in ascending order, and unnumbered ones follow by
        // locale-aware name; stable_sort keeps the guide's order among equal names.
        if (a.number.has_value() != b.number.has_value()) {
            return a.number.has_value();
        }
        if (a.number && *a.number != *b.number) {
            return *a.number < *b.number;
        }
        return QString::localeAwareCompare(a.text, b.text) < 0;
    });
    // The items go in at once: one by one, each would tell the box's view.
    auto* items = new QStandardItemModel(channelFilter_);
    QList<QStandardItem*> column;
    column.reserve(qsizetype(choices.size()) + 1);
    // "Todos os canais" stays whatever happens to the guide; with only the
    // catalogue's channels, it is all of them.
    auto* every = new QStandardItem(QStringLiteral("Todos os canais"));
    if (onlyMine_->isChecked()) {
        every->setData(mine, Qt::UserRole);
    }
    column.append(every);
    for (const Choice& choice : choices) {
        auto* item = new QStandardItem(choice.text);
        item->setData(choice.ids, Qt::UserRole);
        column.append(item);
    }
    items->appendColumn(column);
    // The ids of the current choice, used to choose it again in the new list; index 0 needs none.
    const QStringList chosen = channelFilter_->currentIndex() > 0
                                   ? channelFilter_->currentData().toStringList()
                                   : QStringList();
    // Blocking signals keeps the model swap and the reselection from each running Search; the
    // callers search afterwards themselves.
    const QSignalBlocker quiet(channelFilter_);
    // The box deletes the model it had, as it made it its own, and gives
    // its completer the new one: the completer keeps its own.
    channelFilter_->setModel(items);
    channelFinder_->setModel(channelsFound_);
    int again = 0;
    // The item holding the first id of the old choice is chosen again; failing that, index 0, all
    // channels.
    for (int item = 1; item < channelFilter_->count() && again == 0 && !chosen.isEmpty();
         ++item) {
        if (channelFilter_->itemData(item).toStringList().contains(chosen.constFirst())) {
            again = item;
        }
    }
    channelFilter_->setCurrentIndex(again);
    // Signals are blocked, so the line edit is set directly, which also drops any letters typed.
    channelFilter_->lineEdit()->setText(channelFilter_->currentText());
}

void GuideWindow::FilterChannelChoices(const QString& typed) {
    // The typed text is split into words by the guide search's own rules and each item is folded
    // in the same way, so every word must occur somewhere in an item, in any order.
    const std::vector<guide::GuideSearch::Word> words =
        guide::GuideSearch::WordsTyped(typed.toStdString());
    QStringList found;
    for (int item = 0; item < channelFilter_->count(); ++item) {
        const std::string text = guide::FoldText(channelFilter_->itemText(item).toStdString());
        if (std::all_of(words.begin(), words.end(), [&](const guide::GuideSearch::Word& word) {
                return text.find(word.text) != std::string::npos;
            })) {
            found.append(channelFilter_->itemText(item));
        }
    }
    channelsFound_->setStringList(found);
    // The popup shows only when something was typed and found; an empty or unmatched input hides
    // it.
    if (!words.empty() && !found.isEmpty()) {
        channelFinder_->complete();
    } else {
        channelFinder_->popup()->hide();
    }
}

void GuideWindow::FillDayFilter() {
    std::vector<std::chrono::local_days> days;
    {
        const GuideFeed::View view = feed_.Look();
        // The days for which the index holds programmes, reckoned from now.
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
        // Each day's data is its count of days since the epoch, the number Query turns back into a
        // day.
        dayFilter_->addItem(text, QVariant::fromValue(qlonglong(day.time_since_epoch().count())));
    }
    const int again = chosen.isValid() ? dayFilter_->findData(chosen) : 0;
    dayFilter_->setCurrentIndex(std::max(again, 0));
}

// Returns an empty optional when the chosen item carries no ids, meaning all channels. Otherwise
// returns the indices in this guide of the ids it carries, which is an empty vector when none of
// them is in the guide.
std::optional<std::vector<std::size_t>> GuideWindow::ChosenChannels(
    const guide::Guide& guide) const {
    const QVariant data = channelFilter_->currentData();
    if (!data.isValid()) {
        return std::nullopt;
    }
    std::vector<std::size_t> channels;
    for (const QString& id : data.toStringList()) {
        if (const std::optional<std::size_t> channel = guide.FindChannel(id.toStdString())) {
            channels.push_back(*channel);
        }
    }
    return channels;
}

guide::GuideQuery GuideWindow::Query() const {
    guide::GuideQuery query;
    query.words = searchBox_->text().toStdString();
    // The day applies only when a day is chosen and now mode is off.
    if (dayFilter_->currentData().isValid() && !now_->isChecked()) {
        query.day = std::chrono::local_days(std::chrono::days(dayFilter_->currentData().toLongLong()));
    }
    query.now = services_.clock.NowUtc();
    return query;
}

void GuideWindow::Search() {
    Find(false);
}

// Runs the query and replaces the rows; keepPlace, passed by the minute timer, also keeps the same
// programme at the top of the view.
void GuideWindow::Find(bool keepPlace) {
    guide::GuideQuery query = Query();
    // The rows are found while the guide stands still, and shown once it may
    // move again: showing them asks the model, which looks at the guide too.
    std::vector<std::uint32_t> found;
    std::uint64_t generation = 0;
    std::optional<std::uint32_t> chosen;
    {
        // Everything taken from the guide is taken in this block, and the View is released before
        // SetRows.
        const GuideFeed::View view = feed_.Look();
        const guide::Guide& guide = view.Guide();
        generation = view.Generation();
        const std::optional<std::vector<std::size_t>> channels = ChosenChannels(guide);
        // Now mode walks the channel filter's items instead of searching, so its rows come in the
        // box's order.
        if (now_->isChecked()) {
            // On each channel the filter leaves, what is on and what follows,
            // in the channel filter's order.
            for (int item = 1; item < channelFilter_->count(); ++item) {
                for (const QString& id : channelFilter_->itemData(item).toStringList()) {
                    const std::optional<std::size_t> channel = guide.FindChannel(id.toStdString());
                    // Skips ids absent from this guide and, when channels are chosen, any channel
                    // outside them.
                    if (!channel || (channels && std::find(channels->begin(), channels->end(),
                                                           *channel) == channels->end())) {
                        continue;
                    }
                    const guide::Guide::NowAndNext onAir = guide.NowAndNextOn(*channel, query.now);
                    const std::span<const std::uint32_t> list = guide.ProgrammesOf(*channel);
                    for (const std::optional<std::size_t> at : {onAir.now, onAir.next}) {
                        // Keeps only programmes whose number is below Indexed() and whose folded
                        // texts hold the words.
                        if (at && list[*at] < view.Index().Indexed() &&
                            guide::GuideIndex::Holds(
                                guide::GuideIndex::FoldedTexts(guide, list[*at]), query.words)) {
                            found.push_back(list[*at]);
                        }
                    }
                }
            }
        } else if (!channels || !channels->empty()) {
            // Reached with no channel filter or with at least one channel: the first goes in
            // query.channel and the rest in moreChannels. An empty list skips the search and
            // leaves no rows.
            if (channels) {
                query.channel = channels->front();
                query.moreChannels.assign(channels->begin() + 1, channels->end());
            }
            found = search_.Find(guide, view.Index(), query);
        }
        // The programme marked before, found again by its identity, since the guide may have
        // changed in the meantime.
        if (chosen_) {
            chosen = FindAgain(guide, *chosen_);
        }
    }
    // The programme the view shows at its top, to be shown there again when
    // it is still listed (or the first after it that is).
    const std::vector<std::uint32_t> before = keepPlace ? rows_->Programmes()
                                                        : std::vector<std::uint32_t>();
    const int topBefore = keepPlace ? programmes_->rowAt(0) : -1;
    // The top row can be kept only when the rows before and after come from the same guide.
    const bool sameGuide = generation == rows_->Generation();

    rows_->SetRows(std::move(found), generation);
    const int count = rows_->rowCount();
    // Exactly one programme takes the singular; any other count, zero included, takes the plural.
    count_->setText(count == 1 ? QStringLiteral("1 programa")
                               : PortugueseNumber(count) + QStringLiteral(" programas"));
    const int row = chosen ? rows_->RowOf(*chosen) : -1;
    // Marking the row again shows its details through currentChanged; with no row, ShowDetails
    // clears them and turns the buttons off.
    if (row >= 0) {
        programmes_->setCurrentIndex(rows_->index(row));
    } else {
        ShowDetails();
    }
    if (keepPlace && sameGuide && topBefore >= 0) {
        // The rows left keep the order they had: walk both lists together.
        const std::vector<std::uint32_t>& after = rows_->Programmes();
        std::size_t next = 0;
        // Example: rows a, b, c, d with c at the top, then a, c, d after the search. a matches, b
        // is skipped, and c matches at index 1 of the new list, which is scrolled to the top. Had
        // c gone, d would be scrolled there instead, as the first row after it still listed.
        for (std::size_t at = 0; at < before.size() && next < after.size(); ++at) {
            if (before[at] != after[next]) {
                continue;
            }
            if (at >= std::size_t(topBefore)) {
                programmes_->scrollTo(rows_->index(int(next)), QAbstractItemView::PositionAtTop);
                break;
            }
            ++next;
        }
    }
}

void GuideWindow::ShowDetails() {
    QString html;
    {
        const GuideFeed::View view = feed_.Look();
        const guide::Guide& guide = view.Guide();
        // The current row is mapped through ProgrammeIn, so a row from a replaced guide still
        // shows the programme found again in the new one.
        const std::optional<std::uint32_t> programme =
            rows_->ProgrammeIn(view, programmes_->currentIndex().row());
        if (!programme) {
            // With no programme, the marked identity is dropped, so the next Find does not mark it
            // again.
            chosen_.reset();
            normal_->setEnabled(false);
            especial_->setEnabled(false);
            details_->clear();
            return;
        }
        // Kept so that Find can mark this programme again after the rows are replaced.
        chosen_ = IdentityOf(guide, *programme);
        const guide::Programme shown = guide.ProgrammeAt(*programme);
        const bool started = HasStarted(shown.start, services_.clock);
        // One that has started cannot go into the listing: its time has
        // passed there.
        normal_->setEnabled(!started);
        especial_->setEnabled(!started);
        const DateTime start = WallClock(shown.start, services_.clock);
        // The when line: weekday, day/month/year and start time, then the end time after "às" when
        // the guide gives one, then the channel's name.
        QString when = WeekdayOf(start.date) + QStringLiteral(", ") + DayMonth(start.date) +
                       QLatin1Char('/') + QString::number(int(start.date.year())) +
                       QStringLiteral(", ") + ClockTime(start);
        if (shown.stop) {
            when += QStringLiteral(" às ") + ClockTime(WallClock(*shown.stop, services_.clock));
        }
        when += QStringLiteral(", ") + channels_.DisplayName(guide.Channels()[shown.channel]);
        // For a programme that has started, the note explains why the buttons are off.
        html = ProgrammeDetails(
            shown, when,
            started ? QStringLiteral("Começou às ") + ClockTime(start) +
                          QStringLiteral(": já não pode ser incluído na listagem.")
                    : QString());
    }
    details_->setHtml(html);
}

void GuideWindow::Add(EntryKind kind) {
    // What the entry needs is taken out of the guide before any box shows:
    // the guide may be read again meanwhile.
    guide::Channel channel;
    GuideRows::AsEntry entry;
    bool started = false;
    {
        const GuideFeed::View view = feed_.Look();
        const guide::Guide& guide = view.Guide();
        const std::optional<std::uint32_t> programme =
            rows_->ProgrammeIn(view, programmes_->currentIndex().row());
        if (!programme) {
            return;
        }
        // ProgrammeIn returns only numbers found in this same view's guide, so the record exists.
        const guide::ProgrammeRecord& record = *guide.FindRecord(*programme);
        started = HasStarted(guide::Instant(std::chrono::seconds(record.start)), services_.clock);
        channels_.SeeGuide(guide.Channels());
        channel = guide.Channels()[record.channel];
        entry = GuideRows::EntryOf(guide, record, channels_, services_.clock);
    }
    if (started) {
        // Its buttons are off; the clock moved on since they were last set.
        ShowDetails();
        return;
    }
    const DateTime now = services_.clock.Now();
    // The first check uses the number already known, so the user is not asked about a channel when
    // the programme is already listed.
    if (entry.channel) {
        if (const std::optional<std::string> key = GuideRows::KeyOf(entry, now);
            key && rows_->Listed(*key)) {
            services_.dialogs.MessageBox(AlreadyListedMessage());
            return;
        }
    }
    // Resolve may ask the user which catalogue channel this is; an empty answer abandons the
    // addition.
    const std::optional<int> number = channels_.Resolve(channel);
    if (!number) {
        return;
    }
    entry.channel = number;
    // Checked again with the number resolved, which may be new or differ from the one known
    // before.
    if (const std::optional<std::string> key = GuideRows::KeyOf(entry, now);
        key && rows_->Listed(*key)) {
        services_.dialogs.MessageBox(AlreadyListedMessage());
        return;
    }
    const DateTime start = FromLocalMinute(entry.start);
    // The request takes the calendar month, not KeyOf's month count that runs past 12 for next
    // year.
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

void GuideWindow::ShowAnswers() {
    std::vector<guide::Channel> shown;
    {
        // The channels are copied out, so the box holds no View while it is open.
        const GuideFeed::View view = feed_.Look();
        shown = view.Guide().Channels();
    }
    auto* box = new GuideChannelsBox(services_.dialogs, channels_, std::move(shown), this);
    PinPalette(box);
    box->open();
}

void GuideWindow::ShowHelp() {
    services_.dialogs.MessageBox(HelpMessage());
}

bool GuideWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QMainWindow::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Return or Enter counts only when no modifier is held.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       key->modifiers() == Qt::NoModifier;
    // Return or Enter on the list adds the marked programme as Normal, as the Normal button does.
    if (watched == programmes_ && enter) {
        Add(EntryKind::Normal);
        return true;
    }
    // Ctrl+Tab leaves the list too, as it leaves any control that keeps Tab.
    if (watched == programmes_ && (key->modifiers() & Qt::ControlModifier) &&
        (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        // Moves forward for Ctrl+Tab and backward for Ctrl+Shift+Tab or Backtab.
        focusNextPrevChild(key->key() == Qt::Key_Tab &&
                           !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    // From the search box, Return and Down go to the programmes found.
    if (watched == searchBox_ && (enter || key->key() == Qt::Key_Down)) {
        programmes_->setFocus();
        // Entering the list with nothing marked marks its first row, which also shows that row's
        // details.
        if (!programmes_->currentIndex().isValid() && rows_->rowCount() > 0) {
            programmes_->setCurrentIndex(rows_->index(0));
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void GuideWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, which deletes itself on close.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace rolmena
