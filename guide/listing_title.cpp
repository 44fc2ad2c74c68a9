#include "guide/listing_title.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>
#include <optional>

#include "core/win1252.h"

namespace rolmena::guide {

namespace {

// What the listing can hold of a character: its byte, with controls and
// the double quote replaced; nothing when the code page lacks it.
std::optional<char> ListingByte(UChar32 codePoint) {
    if (codePoint == '"') {
        return '\'';
    }
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
        return ' ';
    }
    return win1252::FromCodePoint(static_cast<char32_t>(codePoint));
}

// ICU's transliterator to Latin and then to its plain letters; made once,
// when a title first needs it, and used by one thread at a time.
class Transliteration {
  public:
    icu::UnicodeString Apply(icu::UnicodeString text) {
        const std::lock_guard lock(mutex_);
        if (!made_) {
            made_ = true;
            UErrorCode status = U_ZERO_ERROR;
            transliterator_.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII",
                                                                      UTRANS_FORWARD, status));
            if (U_FAILURE(status)) {
                transliterator_.reset();
            }
        }
        if (transliterator_) {
            transliterator_->transliterate(text);
        }
        return text;
    }

  private:
    std::mutex mutex_;
    bool made_ = false;
    std::unique_ptr<icu::Transliterator> transliterator_;
};

Transliteration& SharedTransliteration() {
    static Transliteration transliteration;
    return transliteration;
}

void AppendSpaced(std::string& out, char byte) {
    if (byte == ' ' && (out.empty() || out.back() == ' ')) {
        return;
    }
    out.push_back(byte);
}

bool IsDangling(char byte) {
    // Space, hyphen, colon, comma, semicolon, slash, en and em dash.
    return std::string_view(" -:,;/\x96\x97").find(byte) != std::string_view::npos;
}

// The text in the characters a listing keeps, whole: Windows-1252.
std::string KeptText(std::string_view utf8Title) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString title = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8Title.data(), static_cast<int32_t>(utf8Title.size())));
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        title = compose->normalize(title, status);
    }

    std::string kept;
    for (int32_t at = 0; at < title.length();) {
        const UChar32 codePoint = title.char32At(at);
        if (const std::optional<char> byte = ListingByte(codePoint)) {
            AppendSpaced(kept, *byte);
            at += U16_LENGTH(codePoint);
            continue;
        }
        // A run of characters the code page lacks is transliterated as one,
        // so that a word in another script reads as a word.
        int32_t end = at;
        while (end < title.length() && !ListingByte(title.char32At(end))) {
            end += U16_LENGTH(title.char32At(end));
        }
        const icu::UnicodeString latin =
            SharedTransliteration().Apply(icu::UnicodeString(title, at, end - at));
        for (int32_t i = 0; i < latin.length();) {
            const UChar32 letter = latin.char32At(i);
            if (const std::optional<char> byte = ListingByte(letter)) {
                AppendSpaced(kept, *byte);
            }
            i += U16_LENGTH(letter);
        }
        at = end;
    }
    while (!kept.empty() && kept.front() == ' ') {
        kept.erase(0, 1);
    }
    while (!kept.empty() && kept.back() == ' ') {
        kept.pop_back();
    }
    return kept;
}

}  // namespace

std::string ListingTitle(std::string_view utf8Title) {
    std::string kept = KeptText(utf8Title);
    if (kept.size() <= kListingTitleLength) {
        return kept;
    }
    std::size_t cut = kListingTitleLength;
    if (kept[cut] != ' ') {
        const std::size_t space = kept.rfind(' ', kListingTitleLength - 1);
        if (space != std::string::npos && space > 0) {
            cut = space;
        }
    }
    std::string shortened = kept.substr(0, cut);
    while (!shortened.empty() && IsDangling(shortened.back())) {
        shortened.pop_back();
    }
    return shortened.empty() ? kept.substr(0, kListingTitleLength) : shortened;
}

std::string LatinForm(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    bool foreign = false;
    for (int32_t at = 0; at < length && !foreign;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        UChar32 codePoint = 0;
        U8_NEXT(bytes, at, length, codePoint);
        foreign = codePoint >= 0 && !ListingByte(codePoint);
    }
    return foreign ? win1252::ToUtf8(KeptText(utf8)) : std::string();
}

}  // namespace rolmena::guide
