#include "guide_feed/guide_reading.h"

#include <QFile>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <mutex>
#include <utility>

namespace rolmena {

namespace {

// Parts read but not yet taken: the reading waits beyond that, so that a
// busy window never has a pile of parts to go through.
constexpr std::size_t kMostWaitingParts = 2;

// Roughly how many programmes a guide file holds, from its size: room is
// made for them at once, as the reader does for its own guide.
std::size_t ExpectedProgrammes(const std::string& path) {
    constexpr std::uintmax_t kBytesPerProgramme = 700;
    constexpr std::uintmax_t kMostExpected = std::uintmax_t{4} << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return 0;
    }
    char magic[2] = {};
    std::ifstream(path, std::ios::binary).read(magic, sizeof magic);
    const bool compressed = magic[0] == '\x1f' && magic[1] == '\x8b';
    return static_cast<std::size_t>(
        std::min(size * (compressed ? 8 : 1) / kBytesPerProgramme, kMostExpected));
}

}  // namespace

// ---- Parts ----

GuidePart PartCutter::Next(const guide::Guide& guide) {
    GuidePart part;
    const std::vector<guide::Channel>& channels = guide.Channels();
    namesHanded_.resize(channels.size(), 0);
    describedHanded_.resize(channels.size(), false);
    for (std::size_t at = 0; at < channels.size(); ++at) {
        const guide::Channel& channel = channels[at];
        if (channel.described &&
            (!describedHanded_[at] || channel.displayNames.size() > namesHanded_[at])) {
            part.described.push_back({channel.id, channel.displayNames});
            describedHanded_[at] = true;
            namesHanded_[at] = channel.displayNames.size();
        }
    }

    const std::size_t count = guide.ProgrammeCount();
    constexpr std::uint32_t kNotYet = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> partChannel(channels.size(), kNotYet);
    part.programmes.reserve(count - programmes_);
    const auto put = [&part](std::string_view text) {
        const GuidePart::Slice slice{static_cast<std::uint32_t>(part.texts.size()),
                                     static_cast<std::uint32_t>(text.size())};
        part.texts.append(text);
        return slice;
    };
    for (std::size_t number = programmes_; number < count; ++number) {
        const guide::ProgrammeRecord& record = guide.RecordAt(number);
        if (partChannel[record.channel] == kNotYet) {
            partChannel[record.channel] = static_cast<std::uint32_t>(part.channelIds.size());
            part.channelIds.push_back(channels[record.channel].id);
        }
        const guide::Programme programme = guide.ProgrammeAt(number);
        GuidePart::Item item;
        item.channel = partChannel[record.channel];
        item.start = record.start;
        // A stop worked out from the next programme is worked out again
        // where the part goes.
        item.stopGiven = record.stopKind == guide::StopKind::Given;
        item.stop = record.stop;
        item.title = put(programme.title);
        item.subTitle = put(programme.subTitle);
        item.description = put(programme.description);
        item.episode = put(programme.episode);
        item.date = put(programme.date);
        item.episodeOnScreen = put(programme.episodeOnScreen);
        item.episodeXmltvNs = put(programme.episodeXmltvNs);
        item.firstSlice = static_cast<std::uint32_t>(part.slices.size());
        item.categoryCount = static_cast<std::uint16_t>(programme.categories.size());
        for (const std::string_view category : programme.categories) {
            part.slices.push_back(put(category));
        }
        item.starRatingCount = static_cast<std::uint16_t>(programme.starRatings.size());
        for (const std::string_view stars : programme.starRatings) {
            part.slices.push_back(put(stars));
        }
        item.creditCount = static_cast<std::uint16_t>(programme.credits.size());
        for (const guide::Credit& credit : programme.credits) {
            part.slices.push_back(put(credit.role));
            part.slices.push_back(put(credit.name));
        }
        item.ratingCount = static_cast<std::uint16_t>(programme.ratings.size());
        for (const guide::Rating& rating : programme.ratings) {
            part.slices.push_back(put(rating.system));
            part.slices.push_back(put(rating.value));
        }
        item.length = programme.length;
        item.isNew = programme.isNew;
        item.previouslyShown = programme.previouslyShown;
        item.premiere = programme.premiere;
        part.programmes.push_back(item);
    }
    programmes_ = count;
    return part;
}

void AddPart(const GuidePart& part, guide::Guide& guide) {
    if (part.expectedProgrammes > 0 && guide.ProgrammeCount() == 0) {
        guide.Expect(part.expectedProgrammes);
    }
    for (const GuidePart::Described& channel : part.described) {
        guide.DescribeChannel(channel.id, channel.displayNames);
    }
    const auto text = [&part](GuidePart::Slice slice) {
        return std::string_view(part.texts).substr(slice.at, slice.size);
    };
    std::vector<std::string_view> categories;
    std::vector<std::string_view> starRatings;
    std::vector<guide::Credit> credits;
    std::vector<guide::Rating> ratings;
    for (const GuidePart::Item& item : part.programmes) {
        std::uint32_t at = item.firstSlice;
        const auto next = [&] { return text(part.slices[at++]); };
        categories.clear();
        for (std::uint32_t n = 0; n < item.categoryCount; ++n) {
            categories.push_back(next());
        }
        starRatings.clear();
        for (std::uint32_t n = 0; n < item.starRatingCount; ++n) {
            starRatings.push_back(next());
        }
        credits.clear();
        for (std::uint32_t n = 0; n < item.creditCount; ++n) {
            const std::string_view role = next();
            credits.push_back({role, next()});
        }
        ratings.clear();
        for (std::uint32_t n = 0; n < item.ratingCount; ++n) {
            const std::string_view system = next();
            ratings.push_back({system, next()});
        }
        const guide::NewProgramme programme{
            .channelId = part.channelIds[item.channel],
            .start = guide::Instant(std::chrono::seconds(item.start)),
            .stop = item.stopGiven
                        ? std::optional<guide::Instant>(std::chrono::seconds(item.stop))
                        : std::nullopt,
            .title = text(item.title),
            .subTitle = text(item.subTitle),
            .description = text(item.description),
            .episode = text(item.episode),
            .categories = categories,
            .credits = credits,
            .date = text(item.date),
            .ratings = ratings,
            .starRatings = starRatings,
            .length = item.length,
            .isNew = item.isNew,
            .previouslyShown = item.previouslyShown,
            .premiere = item.premiere,
            .episodeOnScreen = text(item.episodeOnScreen),
            .episodeXmltvNs = text(item.episodeXmltvNs),
        };
        guide.AddProgramme(programme);
    }
    guide.Settle();
}

// ---- The reading ----

struct GuideReading::Shared {
    std::mutex mutex;
    // Signalled when a part was taken, or when the reading must stop.
    std::condition_variable room;
    std::deque<Handed> queue;
    std::atomic<bool> stop{false};
    std::function<void()> wake;

    // On the reading thread. A part waits for room; progress alone takes the
    // place of progress alone that was not taken yet.
    void Push(Handed handed) {
        bool wasEmpty = false;
        {
            std::unique_lock lock(mutex);
            if (handed.part) {
                room.wait(lock, [this] { return stop || queue.size() < kMostWaitingParts; });
            }
            if (stop) {
                return;
            }
            if (!handed.part && !handed.end && !queue.empty() && !queue.back().part &&
                !queue.back().end) {
                queue.back().progress = handed.progress;
                return;
            }
            wasEmpty = queue.empty();
            queue.push_back(std::move(handed));
        }
        if (wasEmpty) {
            wake();
        }
    }
};

GuideReading::GuideReading(QString file, Mode mode, Settings settings, std::function<void()> wake)
    : file_(std::move(file)), mode_(mode), shared_(std::make_shared<Shared>()) {
    shared_->wake = std::move(wake);
    thread_ = std::thread(&GuideReading::Run, shared_, QFile::encodeName(file_).toStdString(),
                          mode_, std::move(settings));
}

GuideReading::~GuideReading() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->room.notify_all();
    thread_.join();
}

std::optional<GuideReading::Handed> GuideReading::Take() {
    std::optional<Handed> handed;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty()) {
            return std::nullopt;
        }
        handed = std::move(shared_->queue.front());
        shared_->queue.pop_front();
    }
    shared_->room.notify_all();
    return handed;
}

bool GuideReading::Waiting() const {
    const std::lock_guard lock(shared_->mutex);
    return !shared_->queue.empty();
}

// On the reading thread.
void GuideReading::Run(const std::shared_ptr<Shared>& shared, const std::string& path, Mode mode,
                       const Settings& settings) {
    guide::GuideReader reader(path);
    std::unique_ptr<guide::GuideIndex> index;
    if (mode == Mode::Whole) {
        index = std::make_unique<guide::GuideIndex>(*settings.zone);
    }
    PartCutter cutter;
    bool first = true;
    for (bool more = true; more && !shared->stop;) {
        more = reader.ReadSome(settings.partSize);
        Handed handed;
        handed.progress = reader.Progress();
        if (mode == Mode::Growing) {
            handed.part = cutter.Next(reader.CurrentGuide());
            if (first) {
                handed.part->expectedProgrammes = ExpectedProgrammes(path);
            }
        } else {
            index->Update(reader.CurrentGuide());
        }
        first = false;
        shared->Push(std::move(handed));
        if (more && settings.afterPart) {
            settings.afterPart();
        }
    }
    if (shared->stop) {
        return;
    }
    End end;
    end.report = reader.Report();
    end.problemLines = end.report.ProblemLines(path);
    end.programmes = reader.CurrentGuide().ProgrammeCount();
    if (mode == Mode::Whole) {
        end.guide = std::make_unique<guide::Guide>(reader.TakeGuide());
        end.index = std::move(index);
    }
    Handed handed;
    handed.progress = 1;
    handed.end = std::move(end);
    shared->Push(std::move(handed));
}

}  // namespace rolmena
