#include "rules/description_print.h"

#include <algorithm>
#include <charconv>

#include "guide/series_key.h"
#include "guide/text_fold.h"

namespace rolmena::rules {

namespace {

// FNV-1a: the same number for the same word in every run, as the history
// file needs.
std::uint32_t HashOf(std::string_view word) {
    std::uint32_t hash = 2166136261u;
    for (const char c : word) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace

DescriptionPrint DescriptionPrint::Of(std::string_view utf8Description) {
    DescriptionPrint print;
    const std::string folded = guide::FoldText(utf8Description);
    guide::ForEachWord(folded, [&print](std::string_view word) {
        if (print.hashes_.size() < kMostWords) {
            print.hashes_.push_back(HashOf(word));
        }
    });
    std::sort(print.hashes_.begin(), print.hashes_.end());
    return print;
}

std::string DescriptionPrint::Text() const {
    std::string text;
    text.reserve(hashes_.size() * 9);
    for (const std::uint32_t hash : hashes_) {
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, hash, 16).ptr;
        if (!text.empty()) {
            text += ' ';
        }
        text.append(digits, end);
    }
    return text;
}

std::optional<DescriptionPrint> DescriptionPrint::FromText(std::string_view text) {
    DescriptionPrint print;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::uint32_t hash = 0;
        const auto [end, error] =
            std::from_chars(text.data() + at, text.data() + text.size(), hash, 16);
        const std::size_t length = static_cast<std::size_t>(end - (text.data() + at));
        if (error != std::errc() || length > 8 ||
            (end != text.data() + text.size() && *end != ' ')) {
            return std::nullopt;
        }
        print.hashes_.push_back(hash);
        at += length;
    }
    if (print.hashes_.size() > kMostWords ||
        !std::is_sorted(print.hashes_.begin(), print.hashes_.end())) {
        return std::nullopt;
    }
    return print;
}

bool AlmostSame(const DescriptionPrint& a, const DescriptionPrint& b) {
    if (!a.LongEnough() || !b.LongEnough()) {
        return false;
    }
    // Both are in order: the words they share are counted in one walk.
    std::size_t shared = 0;
    auto left = a.hashes_.begin();
    auto right = b.hashes_.begin();
    while (left != a.hashes_.end() && right != b.hashes_.end()) {
        if (*left < *right) {
            ++left;
        } else if (*right < *left) {
            ++right;
        } else {
            ++shared;
            ++left;
            ++right;
        }
    }
    return shared * 10 >= std::max(a.Words(), b.Words()) * 9;
}

}  // namespace rolmena::rules
