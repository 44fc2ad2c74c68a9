#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>

#include "core/listing.h"
#include "core/sorted_text_list.h"
#include "screens/file_messages.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace rolmena {

class CalendarMenu;
class KeptFile;
class ListBox;
class ListingModel;
class ListingView;
class ScreenFlow;
class Selector;

// One person's listing: the date and time selectors, the channel selector and
// chooser, the programme text, the two ways to add an entry, the listing in
// chronological order, and the buttons to delete, print, edit the channels, go
// back and leave. Built afresh by every "Prosseguir".
class Agenda : public QMainWindow {
    Q_OBJECT

  public:
    explicit Agenda(ScreenFlow& flow);
    ~Agenda() override;

    // The opening sequence: selectors at now, the current user's listing with
    // what has expired dropped, the channel list. False, after telling the
    // user, when the listing cannot be opened; the screen is then discarded.
    bool Form_Load();

    // The owner label, which the start screen sets right after the opening.
    void SetOwner(const std::string& name);

    // Writes the listing file; what a failure does is `onFailure`'s. True
    // when written, or when the user chose to leave without it.
    bool SaveListing(OnFailure onFailure);

    const Listing& CurrentListing() const { return listing_; }

    // Adds an entry by the screen's rules, from the selectors or from
    // elsewhere: the same check, the same questions and the same refusals
    // as "Normal" and "Especial". An entry added is written within a moment
    // and can be printed and deleted at once. False when nothing was added.
    bool AddEntry(const EntryRequest& request);

    // The agenda list of channels, which the channel editor edits while this
    // screen is hidden. Each change shows in the channel chooser at once.
    const SortedTextList& Channels() const { return channels_; }
    void InsertChannel(const std::string& item);
    // Removes the first channel of that text; the list may hold channels that
    // sort before the appointments pseudo-channel, so no index is assumed.
    void RemoveChannel(const std::string& item);
    void RemoveAllChannels();
    // The channel file was there when the screen opened but could not be read:
    // the list holds the built-in catalogue in place of the user's.
    bool ChannelFileUnreadable() const { return channelFileUnreadable_; }

    // The channel selector's maximum and value (a new value raises its change
    // event), then the channel caption from the value the selector took.
    void PlaceChannelSelector(int maximum, int value);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildTabOrder();

    // What the selectors and the date label show.
    void ApplyDayRange();
    void RefreshDateLabel();
    void ShowDateCaption(std::chrono::year_month_day date);
    void ShowChannels();
    // The channel caption's number, and the name of its channel if it has one.
    QString SpokenChannel() const;
    // "Normal" and "Especial": the entry the selectors and the programme
    // text describe; an entry added empties the text.
    void AddTypedEntry(EntryKind kind);
    // Marks in the listing the line that "Excluir" would delete now.
    void ShowSelectedLine();
    void PrintListingOut();

    void meses_Change(int value);
    void dias_Change(int value);
    void horas_Change(int value);
    void minutos_Change(int value);
    void canais_Change(int value);
    void Channel_Click();
    void List1_Click(int row);
    // Shows "Escolha do canal pelo nome" and "Editar canais" again in place
    // of the chooser.
    void CloseChannelChooser();
    void Text1_Change();
    void Especial_Click();
    void Transferir_Click();
    void listagem_Click(int row);
    void Apagar_Click();
    void Impressao_Click();
    void Editlista_Click();
    void voltar_Click();
    void sair_Click();

    ScreenFlow& flow_;
    Listing listing_;
    // The listing's lines and keys as the two lists show them; they follow
    // every change of the listing, and go before it.
    std::unique_ptr<ListingModel> lineRows_;
    std::unique_ptr<ListingModel> keyRows_;
    SortedTextList channels_;
    bool channelFileUnreadable_ = false;
    // Exports the listing and reminds of it; goes before the listing.
    std::unique_ptr<CalendarMenu> calendar_;
    // The listing file: an entry added or deleted reaches the disk within a
    // moment. Made by the opening sequence, which names the file.
    KeptFile* listingFile_ = nullptr;

    // The selection behind the four date and time selectors.
    int selectedMonth_ = 2;
    int selectedDay_ = 15;
    int selectedHour_ = 11;
    int selectedMinute_ = 0;
    // The line of the listing clicked last; none until a line is clicked.
    std::optional<std::size_t> selectedLine_;

    QLabel* titulo_;
    QLabel* dono_;
    ListBox* list2_;
    QLabel* label9_;
    QLabel* label1_;
    ListBox* list1_;
    Selector* meses_;
    Selector* dias_;
    Selector* horas_;
    Selector* minutos_;
    Selector* canais_;
    QLineEdit* text1_;
    QLabel* label7_;
    QLabel* mes_;
    QLabel* dia_;
    QLabel* hora_;
    QLabel* minuto_;
    QLabel* canal_;
    QPushButton* especial_;
    QPushButton* transferir_;
    QPushButton* channel_;
    QPushButton* editlista_;
    ListingView* listagem_;
    ListingView* listTemp_;
    QPushButton* voltar_;
    QPushButton* sair_;
    QPushButton* apagar_;
    QPushButton* impressao_;
};

}  // namespace rolmena
