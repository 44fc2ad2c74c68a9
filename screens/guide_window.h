#pragma once

#include <QAbstractListModel>
#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/listing.h"
#include "guide/guide_index.h"
#include "screens/services.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace rolmena {

class Agenda;
class GuideChannels;
class GuideFeed;

// The programmes a guide window lists, one row each: the day, the start, the
// channel and the title as the listing would keep it, in fixed columns in the
// lists' face, in bold when the listing has it already. A screen reader
// hears a row as "sábado 20:30, RTP 1, Telejornal".
class GuideRows : public QAbstractListModel {
    Q_OBJECT

  public:
    GuideRows(const GuideFeed& feed, const GuideChannels& channels, const Clock& clock,
              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The model asks the feed for a look at the guide: it is never given rows
    // while the caller holds one.
    void SetRows(std::vector<std::uint32_t> programmes);
    std::optional<std::uint32_t> ProgrammeAt(int row) const;
    int RowOf(std::uint32_t programme) const;
    // The listing's entries, to show which programmes it has.
    void SetListing(const Listing& listing);
    // The channels' names or numbers may read differently.
    void ChannelsChanged();

    // The fields of a programme as an entry of the listing would hold them;
    // nothing for a channel the catalogue does not know yet.
    struct AsEntry {
        std::chrono::local_time<std::chrono::minutes> start;
        std::optional<int> channel;
        std::string programme;  // Windows-1252
    };
    static AsEntry EntryOf(const guide::Guide& guide, std::uint32_t programme,
                           const GuideChannels& channels, const Clock& clock);

  private:
    struct Shown {
        QString line;
        QString spoken;
        bool listed = false;
    };
    const Shown& Row(std::uint32_t programme) const;
    QString ChannelName(const guide::Guide& guide, std::size_t channel) const;

    const GuideFeed& feed_;
    const GuideChannels& channels_;
    const Clock& clock_;
    std::vector<std::uint32_t> programmes_;
    // The listing's keys up to their year column: what an entry for a
    // programme would start with.
    QSet<QByteArray> listed_;
    mutable QHash<std::uint32_t, Shown> shown_;
    mutable std::vector<std::optional<QString>> channelNames_;
};

// "TV por assinatura - Guia de programação": what the guide holds from now
// on, searched as the user types, by channel and by day, or what is on now
// and next on each channel; the programme chosen goes into the open listing
// as "Normal" or "Especial" would put it there.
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
    void FillChannelFilter();
    void FillDayFilter();
    void FollowFeed();
    void GuideGrew();
    void GuideReplaced();
    void ShowDetails();
    void Add(EntryKind kind);
    void ListingChanged();
    void ShowHelp();
    guide::GuideQuery Query() const;

    const Services& services_;
    GuideFeed& feed_;
    GuideChannels& channels_;
    Agenda& agenda_;
    guide::GuideSearch search_;
    GuideRows* rows_;
    // The guide grows while it is read: the search runs again a moment after
    // each part, not after every part.
    QTimer grown_;
    std::size_t channelsListed_ = 0;

    QLineEdit* searchBox_;        // Procurar
    QComboBox* channelFilter_;    // Canais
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
