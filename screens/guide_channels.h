#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "guide/channel_match.h"
#include "guide/guide.h"
#include "platform/dialogs.h"

namespace rolmena {

class SharedCatalogue;

// Which channel of the catalogue a guide's channel is. The user's answer,
// once given, is kept in the program's settings by the guide's channel id and
// never asked again (the guide window's "Canais do guia..." shows, changes
// and forgets the answers); failing one, the channel is matched by the number
// and the whole name the guide gives it, when no other channel of the guide
// would take the same entry so; failing that, the user is asked once: the
// catalogue entry it is, or a new one, "NNN - Name", added to the catalogue.
class GuideChannels : public QObject {
    Q_OBJECT

  public:
    GuideChannels(Dialogs& dialogs, SharedCatalogue& catalogue, QObject* parent = nullptr);

    // The number of the catalogue channel it is, without asking; nothing
    // when only the user can say.
    std::optional<int> Known(const guide::Channel& channel) const;
    // Known, or else the user's answer, kept; nothing when the user cancels
    // (or the catalogue has no free number for a new entry, which is told).
    std::optional<int> Resolve(const guide::Channel& channel);

    // The catalogue entry that adding the channel would make ("051 - Canal
    // Brasil", Windows-1252): the guide's number when it has one and it is
    // free, otherwise the first free number; nothing when all are taken.
    // Numbers about to be taken by other new entries count as taken.
    std::optional<std::string> NewItemFor(const guide::Channel& channel,
                                          std::span<const int> alsoTaken = {}) const;
    // Adds the channel to the catalogue as NewItemFor gives it, and keeps the
    // answer; gives its number.
    std::optional<int> AddToCatalogue(const guide::Channel& channel);

    // What the guide window calls the channel: the catalogue's name where it
    // is known, otherwise the guide's.
    QString DisplayName(const guide::Channel& channel) const;
    // The same, for a channel whose number Known gave already.
    QString DisplayName(const guide::Channel& channel, std::optional<int> known) const;

    // The guide changed: its channels may give other numbers and names.
    void ForgetMatches();
    // The channels of the guide shown, so that an entry two of them would
    // take by their numbers or names is taken by neither. Cheap when they are
    // the ones seen last.
    void SeeGuide(std::span<const guide::Channel> channels) const;

    // The answers kept: the guide's channel id and the number of the
    // catalogue channel it is, by id.
    struct KeptAnswer {
        std::string channelId;
        int number = 0;
    };
    std::vector<KeptAnswer> Answers() const;
    // Keeps an answer, in place of any the channel had.
    void Answer(const std::string& channelId, int number);
    // Forgets the answer: the channel is matched, or asked about, again.
    void Forget(const std::string& channelId);

    // The catalogue's channels as the questions offer them ("013 - Rede
    // Globo", UTF-8), with their numbers.
    struct CatalogueChoice {
        std::string item;
        int number = 0;
    };
    std::vector<CatalogueChoice> CatalogueChoices() const;
    // The catalogue's channel of that number (UTF-8), if it has one.
    std::optional<std::string> CatalogueItem(int number) const;

    // The question's texts.
    static std::string QuestionText(const guide::Channel& channel);
    static std::string AddChoiceText(const std::string& item);

  signals:
    // The catalogue changed, or an answer was kept: channels may be known
    // by other numbers and names.
    void Changed();

  private:
    void Remember(const guide::Channel& channel, int number);
    void CatalogueChanged();
    const guide::CatalogueMatcher& Matcher() const;
    // The catalogue numbers that two or more channels of the guide seen,
    // unanswered, take by their numbers or names.
    const std::set<int>& Contested() const;

    Dialogs& dialogs_;
    SharedCatalogue& catalogue_;
    // The answers kept, by channel id, read from the settings once.
    QHash<QString, int> answers_;
    // Built for the catalogue as it stands, at the first look after a change;
    // and what it and the answers gave each channel id since.
    mutable std::optional<guide::CatalogueMatcher> matcher_;
    mutable QHash<QString, std::optional<int>> known_;
    mutable std::vector<guide::Channel> seen_;
    mutable std::optional<std::set<int>> contested_;
};

// The guide's name of a channel as the catalogue can keep it (Windows-1252,
// no double quote, 40 characters at most); the channel's id when its names
// leave nothing.
std::string CatalogueName(const guide::Channel& channel);

}  // namespace rolmena
