#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>
#include <string>

#include "core/listing.h"
#include "screens/services.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace rolmena {

class CalendarMenu;
class KeptFile;
class KeptFiles;
class ListBox;
class ListView;
class ListingModel;
class ListingView;
class Selector;
class SharedCatalogue;

// One person's listing: the date and time selectors, the channel selector and
// chooser, the programme text, the two ways to add an entry, the listing in
// chronological order, and the buttons to delete, print, edit the channels, go
// back and leave. Built afresh by every "Prosseguir", for the owner it is
// given; the channels are the run's catalogue, shared with the editor.
class Agenda : public QMainWindow {
    Q_OBJECT

  public:
    // The listing file is kept among `files`; `owner` (Windows-1252) names it
    // and heads the printout and the calendar file.
    Agenda(const Services& services, KeptFiles& files, SharedCatalogue& catalogue,
           std::string owner);
    ~Agenda() override;

    // The opening sequence: selectors at now, the owner's listing with what
    // has expired dropped, the channel catalogue, then the owner label.
    // False, after telling the user, when the listing cannot be opened; the
    // screen is then discarded.
    bool Form_Load();

    const Listing& CurrentListing() const { return listing_; }
    // Whose listing it is (Windows-1252).
    const std::string& Owner() const { return owner_; }

    // Adds an entry by the screen's rules, from the selectors or from
    // elsewhere: the same check, the same questions and the same refusals
    // as "Normal" and "Especial". An entry added is written within a moment
    // and can be printed and deleted at once. False when nothing was added.
    bool AddEntry(const EntryRequest& request);
    // An entry from the programme guide: the selectors and the programme
    // text are set to it first, and stay showing it, and it is added as
    // "Normal" or "Especial" would add it. A minute off the selector's steps
    // shows in the minute caption, the selector standing on the step before.
    bool AddFromGuide(const EntryRequest& request);

    // The channels were edited while this screen was hidden: the channel
    // selector runs up to the last channel and stands on the middle one (the
    // change raises canais_Change), and the channel caption shows the value
    // the selector took.
    void ChannelsEdited();

  signals:
    // "Voltar", once the listing is written: back to the start screen.
    void Back();
    // "Sair" or the close box, once the listing is written or the user chose
    // to leave without it.
    void Leave();
    // "Editar canais".
    void EditChannels();
    // "&Ajuda".
    void Help();
    // "Guia de programação..." and "Escolher a origem do guia...".
    void ShowGuide();
    void ChooseGuideOrigin();
    // An entry was added or deleted.
    void ListingChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildTabOrder();

    // What the selectors and the date label show.
    void ApplyDayRange();
    void RefreshDateLabel();
    void ShowDateCaption(std::chrono::year_month_day date);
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
    void Help2_Click();
    void AddGuideMenu();
    void voltar_Click();
    void sair_Click();

    const Services& services_;
    KeptFiles& files_;
    SharedCatalogue& catalogue_;
    const std::string owner_;
    Listing listing_;
    // The listing's lines and keys as the two lists show them; they follow
    // every change of the listing, and go before it.
    std::unique_ptr<ListingModel> lineRows_;
    std::unique_ptr<ListingModel> keyRows_;
    // Exports the listing and reminds of it; goes before the listing.
    std::unique_ptr<CalendarMenu> calendar_;
    // The listing file: an entry added or deleted reaches the disk within a
    // moment. Made by the opening sequence.
    KeptFile* listingFile_ = nullptr;

    // The selection behind the four date and time selectors.
    int selectedMonth_ = 2;
    int selectedDay_ = 15;
    int selectedHour_ = 11;
    int selectedMinute_ = 0;
    // The line of the listing clicked last; none until a line is clicked.
    std::optional<std::size_t> selectedLine_;

    // The controls, by what they hold; each keeps its design name as its
    // objectName (given beside it).
    QLabel* ownerLabel_;        // dono
    ListBox* calendarTables_;   // List2: month and weekday names
    QLabel* dateLabel_;         // Label9
    QLabel* chooserHeading_;    // Label1: "Escolha o canal"
    ListView* channelChooser_;  // List1
    Selector* meses_;
    Selector* dias_;
    Selector* horas_;
    Selector* minutos_;
    Selector* canais_;
    QLineEdit* programme_;  // Text1
    QLabel* addHeading_;    // Label7: "Incluir na listagem"
    QLabel* mes_;
    QLabel* dia_;
    QLabel* hora_;
    QLabel* minuto_;
    QLabel* canal_;
    QPushButton* especial_;
    QPushButton* transferir_;  // "Normal"
    QPushButton* channel_;     // "Escolha do canal pelo nome"
    QPushButton* editlista_;   // "Editar canais"
    ListingView* listagem_;
    ListingView* listTemp_;
    QPushButton* voltar_;
    QPushButton* sair_;
    QPushButton* apagar_;     // "Excluir"
    QPushButton* impressao_;  // "Impressão"
};

}  // namespace rolmena
