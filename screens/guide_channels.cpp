#include "screens/guide_channels.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <set>

#include "caldav/program_settings.h"
#include "core/channels.h"
#include "guide/channel_match.h"
#include "guide/listing_title.h"
#include "screens/qt_text.h"
#include "screens/shared_catalogue.h"

namespace rolmena {

namespace {

constexpr int kLastChannelNumber = 999;

const QString kAnswersGroup = QStringLiteral("guide/channels");

// A channel id may hold any character, the settings' key separator too.
QString SettingsKey(std::string_view id) {
    return QString::fromLatin1(
        QUrl::toPercentEncoding(QString::fromUtf8(id.data(), qsizetype(id.size()))));
}

std::set<int> NumbersTaken(const SortedTextList& items) {
    std::set<int> taken;
    for (const std::string& item : items) {
        taken.insert(ChannelNumber(item));
    }
    return taken;
}

Message NoFreeNumberMessage() {
    return {"O catálogo já tem canais com todos os números de 1 a 999.", Buttons::Ok,
            Icon::Exclamation, "Guia de programação"};
}

}  // namespace

std::string CatalogueName(const guide::Channel& channel) {
    // The number the entry takes goes before the name already: a display
    // name that leads with it ("66 Canal Brasil", "005 - SIC") gives the name
    // after it, and one that is a number alone gives none.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\d+\\s*[-.:]?\\s*"));
    for (const std::string& displayName : channel.displayNames) {
        QString name = QString::fromStdString(displayName).trimmed();
        if (channel.number) {
            name.remove(leadingNumber);
        }
        std::string kept = guide::ListingTitle(name.toStdString());
        if (!kept.empty()) {
            return kept;
        }
    }
    return guide::ListingTitle(channel.id);
}

GuideChannels::GuideChannels(Dialogs& dialogs, SharedCatalogue& catalogue, QObject* parent)
    : QObject(parent), dialogs_(dialogs), catalogue_(catalogue) {
    QSettings settings = caldav::ProgramSettings();
    settings.beginGroup(kAnswersGroup);
    for (const QString& key : settings.childKeys()) {
        bool number = false;
        const int answer = settings.value(key).toInt(&number);
        if (number) {
            answers_.insert(key, answer);
        }
    }
    QAbstractItemModel* items = catalogue_.EveryItem();
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(items, signal, this, &GuideChannels::CatalogueChanged);
    }
    connect(items, &QAbstractItemModel::modelReset, this, &GuideChannels::CatalogueChanged);
    connect(items, &QAbstractItemModel::dataChanged, this, &GuideChannels::CatalogueChanged);
}

void GuideChannels::CatalogueChanged() {
    matcher_.reset();
    known_.clear();
    contested_.reset();
    emit Changed();
}

void GuideChannels::ForgetMatches() {
    known_.clear();
    seen_.clear();
    contested_.reset();
}

void GuideChannels::SeeGuide(std::span<const guide::Channel> channels) const {
    // A guide's channels only grow while it is read; another guide comes
    // after ForgetMatches.
    if (channels.size() == seen_.size() &&
        (channels.empty() || channels.back().id == seen_.back().id)) {
        return;
    }
    seen_.assign(channels.begin(), channels.end());
    known_.clear();
    contested_.reset();
}

const guide::CatalogueMatcher& GuideChannels::Matcher() const {
    if (!matcher_) {
        matcher_.emplace(catalogue_.Catalogue().Items().Items());
    }
    return *matcher_;
}

const std::set<int>& GuideChannels::Contested() const {
    if (!contested_) {
        const SortedTextList& items = catalogue_.Catalogue().Items();
        std::set<int> once;
        contested_.emplace();
        for (const guide::Channel& channel : seen_) {
            // The user's answer is the user's: it takes nothing from others.
            const auto answer = answers_.constFind(SettingsKey(channel.id));
            if (answer != answers_.constEnd() && *answer > 0 && FindChannel(items, *answer)) {
                continue;
            }
            if (const std::optional<std::size_t> row = Matcher().Match(channel)) {
                const int number = ChannelNumber(items[*row]);
                if (!once.insert(number).second) {
                    contested_->insert(number);
                }
            }
        }
    }
    return *contested_;
}

std::optional<int> GuideChannels::Known(const guide::Channel& channel) const {
    const QString key = SettingsKey(channel.id);
    if (const auto seen = known_.constFind(key); seen != known_.constEnd()) {
        return *seen;
    }
    const SortedTextList& items = catalogue_.Catalogue().Items();
    std::optional<int> number;
    const auto answer = answers_.constFind(key);
    // An answer naming a channel the catalogue has lost since is asked again.
    if (answer != answers_.constEnd() && *answer > 0 && FindChannel(items, *answer)) {
        number = *answer;
    } else if (const std::optional<std::size_t> row = Matcher().Match(channel)) {
        // Two channels of the guide would be one: the user says which.
        if (!Contested().contains(ChannelNumber(items[*row]))) {
            number = ChannelNumber(items[*row]);
        }
    }
    known_.insert(key, number);
    return number;
}

std::string GuideChannels::QuestionText(const guide::Channel& channel) {
    return "O canal \"" + std::string(channel.Name()) +
           "\" do guia não está no catálogo de canais.\r"
           "Escolha qual canal do catálogo ele é, ou inclua-o no catálogo:";
}

std::string GuideChannels::AddChoiceText(const std::string& item) {
    return "Incluir no catálogo como \"" + FromWindows1252(item).toStdString() + "\"";
}

std::optional<int> GuideChannels::Resolve(const guide::Channel& channel) {
    if (const std::optional<int> known = Known(channel)) {
        return known;
    }
    const ChannelCatalogue& catalogue = catalogue_.Catalogue();
    const std::optional<std::string> newItem = NewItemFor(channel);
    // The first row adds the channel, when a number is free; the catalogue's
    // channels follow.
    std::vector<std::string> rows;
    if (newItem) {
        rows.push_back(AddChoiceText(*newItem));
    }
    const std::size_t firstChannelRow = rows.size();
    for (CatalogueChoice& choice : CatalogueChoices()) {
        rows.push_back(std::move(choice.item));
    }
    const std::optional<std::size_t> chosen =
        dialogs_.ChooseFromList(QuestionText(channel), "Guia de programação", rows, 0);
    if (!chosen) {
        return std::nullopt;
    }
    if (*chosen < firstChannelRow) {
        return AddToCatalogue(channel);
    }
    const int number =
        ChannelNumber(catalogue.Items()[catalogue.RowOfChannel(*chosen - firstChannelRow)]);
    Remember(channel, number);
    return number;
}

std::optional<std::string> GuideChannels::NewItemFor(const guide::Channel& channel,
                                                     std::span<const int> alsoTaken) const {
    std::set<int> taken = NumbersTaken(catalogue_.Catalogue().Items());
    taken.insert(alsoTaken.begin(), alsoTaken.end());
    std::optional<int> number;
    if (channel.number && *channel.number >= 1 && *channel.number <= kLastChannelNumber &&
        !taken.contains(*channel.number)) {
        number = channel.number;
    }
    for (int free = 1; !number && free <= kLastChannelNumber; ++free) {
        if (!taken.contains(free)) {
            number = free;
        }
    }
    if (!number) {
        return std::nullopt;
    }
    return MakeChannelItem(std::to_string(*number), CatalogueName(channel));
}

std::optional<int> GuideChannels::AddToCatalogue(const guide::Channel& channel) {
    const std::optional<std::string> item = NewItemFor(channel);
    if (!item) {
        dialogs_.MessageBox(NoFreeNumberMessage());
        return std::nullopt;
    }
    const int number = ChannelNumber(*item);
    catalogue_.Insert(*item);
    // Outside the editor, nothing else would write the channel file before
    // the run ends; a failure is told, and the next change tries again.
    catalogue_.SaveNow(OnFailure::Report);
    Remember(channel, number);
    return number;
}

QString GuideChannels::DisplayName(const guide::Channel& channel) const {
    return DisplayName(channel, Known(channel));
}

QString GuideChannels::DisplayName(const guide::Channel& channel,
                                   std::optional<int> number) const {
    if (number) {
        const SortedTextList& items = catalogue_.Catalogue().Items();
        if (const std::optional<std::size_t> row = FindChannel(items, *number)) {
            return FromWindows1252(ChannelName(items[*row]));
        }
    }
    return QString::fromUtf8(channel.Name().data(), qsizetype(channel.Name().size()));
}

void GuideChannels::Remember(const guide::Channel& channel, int number) {
    Answer(channel.id, number);
}

std::vector<GuideChannels::KeptAnswer> GuideChannels::Answers() const {
    std::vector<KeptAnswer> answers;
    for (auto answer = answers_.constBegin(); answer != answers_.constEnd(); ++answer) {
        answers.push_back(
            {QUrl::fromPercentEncoding(answer.key().toLatin1()).toStdString(), answer.value()});
    }
    std::sort(answers.begin(), answers.end(), [](const KeptAnswer& a, const KeptAnswer& b) {
        return a.channelId < b.channelId;
    });
    return answers;
}

void GuideChannels::Answer(const std::string& channelId, int number) {
    const QString key = SettingsKey(channelId);
    answers_.insert(key, number);
    // An answered channel takes its entry from no other.
    known_.clear();
    contested_.reset();
    QSettings settings = caldav::ProgramSettings();
    settings.beginGroup(kAnswersGroup);
    settings.setValue(key, number);
    settings.endGroup();
    settings.sync();
    emit Changed();
}

std::vector<GuideChannels::CatalogueChoice> GuideChannels::CatalogueChoices() const {
    std::vector<CatalogueChoice> choices;
    for (std::size_t at = 0; at < catalogue_.ChannelCount(); ++at) {
        const std::string& item = catalogue_.Channel(at);
        choices.push_back({FromWindows1252(item).toStdString(), ChannelNumber(item)});
    }
    return choices;
}

std::optional<std::string> GuideChannels::CatalogueItem(int number) const {
    const SortedTextList& items = catalogue_.Catalogue().Items();
    if (const std::optional<std::size_t> row = FindChannel(items, number); row && number > 0) {
        return FromWindows1252(items[*row]).toStdString();
    }
    return std::nullopt;
}

void GuideChannels::Forget(const std::string& channelId) {
    const QString key = SettingsKey(channelId);
    answers_.remove(key);
    known_.clear();
    contested_.reset();
    QSettings settings = caldav::ProgramSettings();
    settings.beginGroup(kAnswersGroup);
    settings.remove(key);
    settings.endGroup();
    settings.sync();
    emit Changed();
}

}  // namespace rolmena
