/*
 * Folds a UTF-8 text for comparison: letter case is folded and accents are dropped, so
 * "Programação" and "PROGRAMACAO" give the same bytes. Code points are decoded one at a time.
 * ASCII is only lower-cased. Any other code point is case-folded with ICU and split by its
 * canonical decomposition; its non-spacing marks are dropped, and the remaining parts are folded
 * and written back as UTF-8.
 */
#include "guide/text_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace rolmena::guide {

namespace {

void Append(std::string& out, UChar32 codePoint) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    // U8_APPEND reports failure for a code point it cannot encode, such as a surrogate, and such a
    // point is left out of the output.
    U8_APPEND(bytes, length, U8_MAX_LENGTH, codePoint, failed);
    if (!failed) {
        out.append(bytes, static_cast<std::size_t>(length));
    }
}

bool IsMark(UChar32 codePoint) {
    return u_charType(codePoint) == U_NON_SPACING_MARK;
}

}  // namespace

std::string FoldText(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    // If ICU cannot supply the instance, status stays failed and decomposition is skipped, so
    // precomposed accented letters are kept as they are.
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    std::string folded;
    folded.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    for (int32_t at = 0; at < length;) {
        UChar32 codePoint = 0;
        U8_NEXT(bytes, at, length, codePoint);
        // U8_NEXT has already stepped past a malformed sequence and gives a negative value, so
        // those bytes are dropped.
        if (codePoint < 0) {
            continue;
        }
        if (codePoint < 0x80) {
            // ASCII skips ICU: only A to Z change, by adding 32 to reach a to z.
            Append(folded, codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint);
            continue;
        }
        codePoint = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
        icu::UnicodeString parts;
        // getDecomposition answers false for a point with no decomposition, such as a plain
        // letter, which then goes out unchanged unless it is itself a mark.
        if (U_SUCCESS(status) && decompose->getDecomposition(codePoint, parts)) {
            for (int32_t i = 0; i < parts.length();) {
                const UChar32 part = parts.char32At(i);
                i += U16_LENGTH(part);
                if (!IsMark(part)) {
                    Append(folded, u_foldCase(part, U_FOLD_CASE_DEFAULT));
                }
            }
        } else if (!IsMark(codePoint)) {
            Append(folded, codePoint);
        }
    }
    return folded;
}

}  // namespace rolmena::guide
