#include "guide_feed/version_rule.h"

#include <unordered_set>

namespace rolmena {

namespace {

std::string WithoutFinalStop(std::string sentence) {
    while (!sentence.empty() && (sentence.back() == ' ' || sentence.back() == '\n')) {
        sentence.pop_back();
    }
    if (!sentence.empty() && sentence.back() == '.' &&
        !(sentence.size() >= 3 && sentence.compare(sentence.size() - 3, 3, "...") == 0)) {
        sentence.pop_back();
    }
    return sentence;
}

}  // namespace

std::optional<VersionRefusal> RefuseNewVersion(const guide::Guide& inUse,
                                               const guide::Guide& candidate,
                                               const guide::GuideReport& report) {
    if (report.status == guide::ReadStatus::Unreadable) {
        return VersionRefusal{VersionRefusal::Reason::Unreadable, report.failure.value_or(""), 0,
                              0};
    }
    if (report.failure) {
        return VersionRefusal{VersionRefusal::Reason::Cut, *report.failure, 0, 0};
    }
    std::size_t before = 0;
    std::size_t kept = 0;
    for (std::size_t channel = 0; channel < inUse.Channels().size(); ++channel) {
        if (inUse.ProgrammesOf(channel).empty()) {
            continue;
        }
        ++before;
        const std::optional<std::size_t> there =
            candidate.FindChannel(inUse.Channels()[channel].id);
        if (there && !candidate.ProgrammesOf(*there).empty()) {
            ++kept;
        }
    }
    if (kept * 2 < before) {
        return VersionRefusal{VersionRefusal::Reason::LostChannels, {}, before, kept};
    }
    return std::nullopt;
}

std::string DescribeRefusal(const VersionRefusal& refusal) {
    const auto withFailure = [&](const std::string& clause) {
        const std::string failure = WithoutFinalStop(refusal.failure);
        return failure.empty() ? clause : clause + " (" + failure + ")";
    };
    switch (refusal.reason) {
        case VersionRefusal::Reason::Unreadable:
            return withFailure("não é um guia que se possa ler");
        case VersionRefusal::Reason::Cut:
            return withFailure("está incompleta");
        case VersionRefusal::Reason::LostChannels:
            break;
    }
    const std::string of =
        " dos " + guide::PortugueseNumber(refusal.channelsBefore) + " canais com programas no guia em uso ";
    if (refusal.channelsKept == 0) {
        return "nenhum" + of + "tem programas nela";
    }
    return "só " + guide::PortugueseNumber(refusal.channelsKept) + of + (refusal.channelsKept == 1 ? "tem" : "têm") +
           " programas nela";
}

}  // namespace rolmena
