/*
 * Compiles a rule's title pattern with PCRE2 and matches it within cost limits. Compile refuses
 * empty or over-long patterns itself and turns PCRE2's compile errors into a Portuguese reason at
 * a 1-based character position. A pattern that compiles is JIT-compiled where possible. It is
 * held, together with a match context carrying the limits, in a shared Code, so copies of a
 * TitlePattern share one compiled pattern. Matching uses per-thread match data, and Find tries the
 * title as written before trying it folded.
 */
#include "rules/title_pattern.h"

// Must be defined before including pcre2.h; it selects the 8-bit (UTF-8) forms of the PCRE2
// functions and types.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

#include "core/win1252.h"
#include "guide/text_fold.h"

namespace rolmena::rules {

namespace {

// What a title may cost: a match on a title of a hundred characters takes
// a few hundred steps; a pattern that backtracks catastrophically reaches
// these in a few milliseconds and is stopped there.
constexpr std::uint32_t kMatchLimit = 100'000;
// The depth limit bounds backtracking nesting, and the heap limit is in kibibytes, so 4096 allows
// 4 MiB for one match.
constexpr std::uint32_t kDepthLimit = 1'000;
constexpr PCRE2_SIZE kHeapLimitKiB = 4096;

// Maps the compile errors a user is likely to make to plain reasons. Every other code gets the
// generic "construção que não se entende".
std::string Reason(int error) {
    switch (error) {
        case PCRE2_ERROR_END_BACKSLASH:
            return "uma barra invertida no fim";
        case PCRE2_ERROR_UNKNOWN_ESCAPE:
        case PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE:
            return "sequência com barra invertida desconhecida";
        case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
            return "números fora de ordem entre chaves { }";
        case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
            return "número grande demais entre chaves { }";
        case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
            return "falta fechar um colchete ]";
        case PCRE2_ERROR_CLASS_RANGE_ORDER:
        case PCRE2_ERROR_CLASS_INVALID_RANGE:
            return "intervalo inválido entre colchetes [ ]";
        case PCRE2_ERROR_QUANTIFIER_INVALID:
            return "*, + ou ? depois de nada que se possa repetir";
        case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
            return "falta fechar um parêntese )";
        case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
            return "um parêntese ) que nenhum ( abriu";
        case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE:
            return "referência a um grupo que não existe";
        case PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP:
        case PCRE2_ERROR_PARENTHESES_STACK_CHECK:
            return "parênteses uns dentro dos outros demais";
        case PCRE2_ERROR_PATTERN_TOO_LARGE:
        case PCRE2_ERROR_PATTERN_STRING_TOO_LONG:
        case PCRE2_ERROR_PATTERN_TOO_COMPLICATED:
            return "expressão longa ou complicada demais";
        case PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH:
        case PCRE2_ERROR_LOOKBEHIND_TOO_LONG:
        case PCRE2_ERROR_LOOKBEHIND_TOO_COMPLICATED:
            return "o que (?<= ) ou (?<! ) procura atrás precisa ter tamanho fixo";
        case PCRE2_ERROR_MISSING_COMMENT_CLOSING:
            return "falta fechar uma nota (?# )";
        case PCRE2_ERROR_BACKSLASH_C_CALLER_DISABLED:
            return "\\C não é aceito";
        default:
            return "construção que não se entende";
    }
}

// The 1-based character at a byte offset of UTF-8 text.
std::size_t CharacterAt(std::string_view utf8, std::size_t offset) {
    // The offset is clamped to the text's size, and the bytes before it are counted as characters.
    // For example, an offset of 6 after "ação" (6 bytes, 4 characters) gives position 5.
    return win1252::CharacterCount(utf8.substr(0, std::min(offset, utf8.size()))) + 1;
}

}  // namespace

// Sole owner of the compiled code and its match context, and frees both when destroyed. Copying is
// deleted so that nothing frees them twice.
struct TitlePattern::Code {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;

    Code() = default;
    Code(const Code&) = delete;
    Code& operator=(const Code&) = delete;
    ~Code() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

std::variant<TitlePattern, std::string> TitlePattern::Compile(std::string_view utf8Pattern) {
    if (utf8Pattern.empty()) {
        return std::string("a expressão regular está vazia");
    }
    if (utf8Pattern.size() > kLongestPattern) {
        return "a expressão regular passa de " + std::to_string(kLongestPattern) + " caracteres";
    }
    // The compile context is needed only by pcre2_compile, so it is freed right after. The length
    // limit is set there as well as checked above.
    pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
    pcre2_set_max_pattern_length(compileContext, kLongestPattern);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // UCP makes \w, \b and caseless matching follow Unicode. MATCH_INVALID_UTF lets a title with
    // malformed UTF-8 be searched instead of failing.
    pcre2_code* code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(utf8Pattern.data()), utf8Pattern.size(),
        PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C,
        &error, &errorOffset, compileContext);
    pcre2_compile_context_free(compileContext);
    if (code == nullptr) {
        if (error < 0) {
            // The pattern itself is not UTF-8: PCRE2 numbers those errors
            // below zero.
            return std::string("a expressão regular tem texto que não é UTF-8");
        }
        return "posição " + std::to_string(CharacterAt(utf8Pattern, errorOffset)) + ": " +
               Reason(error);
    }
    // Compiled to machine code where PCRE2 can, which matches several times
    // faster; the match limit holds there too, and a pattern that would
    // overflow the machine code's stack is stopped as well.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // From here on, the shared Code owns `code`. The pattern is freed when the last TitlePattern
    // copy goes.
    auto compiled = std::make_shared<Code>();
    compiled->code = code;
    compiled->context = pcre2_match_context_create(nullptr);
    // These limits live in the context that every pcre2_match call is given, so they hold for each
    // title matched.
    pcre2_set_match_limit(compiled->context, kMatchLimit);
    pcre2_set_depth_limit(compiled->context, kDepthLimit);
    pcre2_set_heap_limit(compiled->context, kHeapLimitKiB);
    return TitlePattern(std::move(compiled));
}

TitlePattern::Match TitlePattern::FindAsGiven(std::string_view utf8) const {
    // Room for where a match is, one per thread for every pattern.
    struct MatchData {
        // One ovector pair is enough to learn whether a match exists. If a match has more groups,
        // PCRE2 returns 0, which still counts as a match below.
        pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
        ~MatchData() { pcre2_match_data_free(data); }
    };
    // thread_local gives each thread its own match data, created on its first call and freed when
    // it ends. That is what lets several threads call Find at once.
    thread_local const MatchData room;
    const int result = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(utf8.data()),
                                   utf8.size(), 0, 0, room.data, code_->context);
    if (result >= 0) {
        return Match::Yes;
    }
    // Only a hit on a limit is TooCostly; no match and every other error give No.
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT ||
        result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT) {
        return Match::TooCostly;
    }
    return Match::No;
}

bool TitlePattern::WorthFolding(std::string_view utf8Title) {
    return std::any_of(utf8Title.begin(), utf8Title.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A Yes or TooCostly from the title as written is returned at once, so a costly pattern never runs
// twice. For example, "noticias" misses "Notícias", but the title has a non-ASCII byte, so the
// folded title is searched too.
TitlePattern::Match TitlePattern::Find(std::string_view utf8Title) const {
    const Match asWritten = FindAsGiven(utf8Title);
    if (asWritten != Match::No || !WorthFolding(utf8Title)) {
        return asWritten;
    }
    return FindAsGiven(guide::FoldText(utf8Title));
}

}  // namespace rolmena::rules
