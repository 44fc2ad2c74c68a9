#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>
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
// never asked again; failing one, the channel is matched by the number and
// the names the guide gives it; failing that, the user is asked once: the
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
    void ForgetMatches() { known_.clear(); }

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

    Dialogs& dialogs_;
    SharedCatalogue& catalogue_;
    // The answers kept, by channel id, read from the settings once.
    QHash<QString, int> answers_;
    // Built for the catalogue as it stands, at the first look after a change;
    // and what it and the answers gave each channel id since.
    mutable std::optional<guide::CatalogueMatcher> matcher_;
    mutable QHash<QString, std::optional<int>> known_;
};

// The guide's name of a channel as the catalogue can keep it (Windows-1252,
// no double quote, 40 characters at most); the channel's id when its names
// leave nothing.
std::string CatalogueName(const guide::Channel& channel);

}  // namespace rolmena
