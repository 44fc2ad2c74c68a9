#pragma once

#include <QAbstractListModel>
#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing.h"
#include "guide/guide_index.h"
#include "guide_feed/guide_feed.h"
#include "screens/services.h"

class QCheckBox;
class QComboBox;
class QCompleter;
class QStringListModel;
class QLabel;
class QLineEdit;
class QTableView;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace rolmena {

class Agenda;
class GuideChannels;

// A programme as another guide of the same origin names it: a guide read
// again numbers its programmes anew, so a number is good only in the guide
// it was taken from.
struct ProgrammeIdentity {
    std::string channelId;
    std::int64_t start = 0;  // seconds since 1970-01-01 UTC
    std::string title;       // UTF-8, as the file gives it

    friend bool operator==(const ProgrammeIdentity&, const ProgrammeIdentity&) = default;
};

std::optional<ProgrammeIdentity> IdentityOf(const guide::Guide& guide, std::uint32_t programme);
// The programme of that channel, start and title in the guide, if it has one.
std::optional<std::uint32_t> FindAgain(const guide::Guide& guide,
                                       const ProgrammeIdentity& identity);

// The details of a programme as the window shows them (HTML): the title set
// apart, then the sub-title, `when` (its day, times and channel), `note`
// when there is one, its marks (premiere, new, repeat), episode, year,
// length, ratings, categories and credits by role, then the description.
QString ProgrammeDetails(const guide::Programme& programme, const QString& when,
                         const QString& note);

// The programmes a guide window lists, one row each: the day, the start, the
// channel and the title as the listing would keep it, in fixed columns in the
// lists' face, in bold when the listing has it already. A screen reader
// hears a row as "sábado 20:30, RTP 1, Telejornal".
//
// The rows are programme numbers of one guide, its generation kept beside
// them. Once the feed shows another guide, a row is never looked up by its
// number: it shows what it showed (or nothing), and is found again in the
// new guide by its channel, start and title, until the window lists the new
// guide's rows.
class GuideRows : public QAbstractListModel {
    Q_OBJECT

  public:
    GuideRows(const GuideFeed& feed, const GuideChannels& channels, const Clock& clock,
              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The model asks the feed for a look at the guide: it is never given rows
    // while the caller holds one.
    void SetRows(std::vector<std::uint32_t> programmes, std::uint64_t generation);
    const std::vector<std::uint32_t>& Programmes() const { return programmes_; }
    std::uint64_t Generation() const { return generation_; }
    // The programme the row shows, as a number of the guide the view shows;
    // nothing when that guide does not have it.
    std::optional<std::uint32_t> ProgrammeIn(const GuideFeed::View& view, int row) const;
    // The row of a programme of the rows' guide, or -1.
    int RowOf(std::uint32_t programme) const;
    // The listing's entries, to show which programmes it has.
    void SetListing(const Listing& listing);
    // Whether the listing has an entry of the same day, time, channel and
    // programme (in any letter case).
    bool Listed(const std::string& key) const;
    // The channels' names or numbers may read differently.
    void ChannelsChanged();

    // The fields of a programme as an entry of the listing would hold them;
    // nothing for a channel the catalogue does not know yet.
    struct AsEntry {
        std::chrono::local_time<std::chrono::minutes> start;
        std::optional<int> channel;
        std::string programme;  // Windows-1252
    };
    static AsEntry EntryOf(const guide::Guide& guide, const guide::ProgrammeRecord& record,
                           const GuideChannels& channels, const Clock& clock);
    // The listing's key of such an entry up to its year column; nothing when
    // the channel is not known or the year is not this one or the next.
    static std::optional<std::string> KeyOf(const AsEntry& entry, const DateTime& now);

  private:
    struct Shown {
        QString line;
        QString spoken;
        bool listed = false;
        ProgrammeIdentity identity;
    };
    // A channel in a row's column ("013 Rede Globo"), and as it is heard.
    struct ChannelTexts {
        QString column;
        QString name;
    };
    const Shown* Row(std::uint32_t programme) const;
    const ChannelTexts& ChannelOf(const guide::Guide& guide, std::size_t channel) const;

    const GuideFeed& feed_;
    const GuideChannels& channels_;
    const Clock& clock_;
    std::vector<std::uint32_t> programmes_;
    std::uint64_t generation_ = 0;
    // The listing's keys up to their year column, in capitals: what an entry
    // for a programme would start with.
    QSet<QByteArray> listed_;
    // Of the rows' guide alone.
    mutable QHash<std::uint32_t, Shown> shown_;
    mutable std::vector<std::optional<ChannelTexts>> channelTexts_;
};

// "TV por assinatura - Guia de programação": what the guide holds from now
// on, searched as the user types, by channel and by day, or what is on now
// and next on each channel; the programme chosen goes into the open listing
// as "Normal" or "Especial" would put it there. The rows follow the clock:
// each minute, what has ended leaves them, the selection and the scroll
// place staying.
class GuideWindow : public QMainWindow {
    Q_OBJECT

  public:
    GuideWindow(const Services& services, GuideFeed& feed, GuideChannels& channels,
                Agenda& agenda);
    ~GuideWindow() override;

    // Runs the search now, as a typed letter does.
    void Search();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildControls();
    // Lists the guide's channels, when they changed or `anyway`.
    void FillChannelFilter(bool anyway = false);
    void FillDayFilter();
    void FilterChannelChoices(const QString& typed);
    void FollowFeed();
    void GuideGrew();
    void GuideReplaced();
    void ClockMoved();
    void WaitForNextMinute();
    // The search, keeping the rows' scroll place when `keepPlace`.
    void Find(bool keepPlace);
    void ShowDetails();
    void Add(EntryKind kind);
    void ListingChanged();
    void ShowHelp();
    void ShowAnswers();
    guide::GuideQuery Query() const;
    // The guide channels the channel filter stands on; every one when
    // nothing.
    std::optional<std::vector<std::size_t>> ChosenChannels(const guide::Guide& guide) const;

    const Services& services_;
    GuideFeed& feed_;
    GuideChannels& channels_;
    Agenda& agenda_;
    guide::GuideSearch search_;
    GuideRows* rows_;
    // The guide grows while it is read: the search runs again a moment after
    // each part, not after every part.
    QTimer grown_;
    // Fires as each minute begins.
    QTimer* minute_;
    // What the channel filter lists: the guide, how many channels it had, and
    // whether only the catalogue's.
    struct Listed {
        std::uint64_t generation = 0;
        std::size_t channels = 0;
        bool onlyMine = false;
        friend bool operator==(const Listed&, const Listed&) = default;
    };
    std::optional<Listed> channelsListed_;
    // The day "Hoje" stands for.
    std::chrono::year_month_day today_;
    // The programme chosen, to be chosen again when the rows change.
    std::optional<ProgrammeIdentity> chosen_;

    QLineEdit* searchBox_;        // Procurar
    QComboBox* channelFilter_;    // Canais
    QCompleter* channelFinder_;   // finds a channel by any part of its name
    QStringListModel* channelsFound_;
    QCheckBox* onlyMine_;         // SoMeusCanais
    QPushButton* answers_;        // CanaisGuia: "Canais do guia..."
    QComboBox* dayFilter_;        // Dias
    QPushButton* now_;            // Agora
    QTableView* programmes_;      // Programas
    QLabel* count_;               // Contagem
    QTextEdit* details_;          // Detalhes
    QPushButton* normal_;         // Normal
    QPushButton* especial_;       // Especial
    QPushButton* fechar_;         // Fechar
    QProgressBar* progress_;      // Progresso
    QLabel* status_;              // Estado
};

}  // namespace rolmena
