/*
 * Reads an XMLTV guide file piece by piece through expat, building a Guide of channels and
 * programmes plus a report of what was left out or what stopped the reading, with every message in
 * Portuguese. GuideReader forwards each call to a hidden Parser. The Parser opens a ByteSource,
 * reads the file's head to choose the encoding, creates the expat parser, and then feeds it
 * chunks. Expat calls Start, End and OnText, which follow the depth to tell whether they are
 * inside a channel, a programme, one of its fields or a group such as credits. At a programme's
 * end, EndProgramme builds views into the parser's per-programme buffers and hands them to
 * Guide::AddProgramme. ReadGuideFile drives the loop until Done and reports newly added programmes
 * to a callback.
 */
#include "guide/guide_reader.h"

// Debian's expat is built with DTD support, which brings the bounds on
// entity expansion; the header declares them only when told so.
#define XML_DTD
#include <expat.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/win1252.h"
#include "guide/xmltv_time.h"

namespace rolmena::guide {

namespace {

// Size of each piece given to expat. ReadSome clamps its request into [4096, kChunk], and the
// file's head, read before the parser exists, is at most one such piece.
constexpr std::size_t kChunk = 256 * 1024;
// The longest texts kept; what is longer is cut at a character's boundary.
constexpr std::size_t kShortTextLimit = 1024;
// Descriptions get their own limit; every other field text, and each text kept among the extras,
// gets kShortTextLimit.
constexpr std::size_t kDescriptionLimit = 16 * 1024;
// The most of each thing kept for one programme.
constexpr std::size_t kMostCategories = 64;
// Credits are counted across the whole credits group, not per role.
constexpr std::size_t kMostCredits = 64;
// Applied separately to rating and to star-rating, so a programme keeps up to 8 of each.
constexpr std::size_t kMostRatings = 8;
// A guide nests a handful of elements deep (tv, programme, credits, actor,
// image); each level costs the parser memory until it closes.
constexpr int kDeepest = 64;
// The longest name, attribute, comment or declaration: the parser keeps one
// whole until it ends, however long, while texts between elements come in
// pieces and are cut above.
constexpr std::uint64_t kLongestToken = std::uint64_t{1} << 20;
// What a programme takes in a typical guide, and the most programmes the
// tables are made ready for before they come.
constexpr std::uint64_t kBytesPerProgramme = 700;
// Caps the Expect call in ReadSome. For example, a 35 MB compressed file counts as 280 MB, which
// is 400,000 programmes at 700 bytes each; anything above 4 Mi programmes is held to 4 Mi.
constexpr std::uint64_t kMostExpected = std::uint64_t{4} << 20;
// Entities may expand to this many times the bytes that name them, once they
// have given this many bytes: no guide needs more, and the "billion laughs"
// file stops within a millisecond or two.
constexpr float kEntityAmplification = 100.0f;
constexpr unsigned long long kEntityAmplificationFrom = 1u << 20;

// True only for the four XML white space bytes. kSpaces has bit n set for each of them, so '\n'
// (10) tests bit 10, while vertical tab (11) and every byte above ' ' give false, including UTF-8
// bytes, which are 0x80 or more when unsigned.
bool IsSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    constexpr std::uint64_t kSpaces =
        (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
    // The byte <= ' ' test runs first so the shift amount stays below 64.
    return byte <= ' ' && ((kSpaces >> byte) & 1) != 0;
}

// Whether the text has white space to collapse: at its ends, other than a
// single space, or two in a row. Eight bytes at a time, since most texts have
// none and are looked at only to learn that.
bool NeedsCollapse(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    // A white space byte at either end means Collapse has something to trim.
    if (IsSpace(text.front()) || IsSpace(text.back())) {
        return true;
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t previousSpace = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        // Any byte below 0x20 (tab, line feed, carriage return and the other
        // controls): let the careful pass see to it.
        if (((word - kOnes * 0x20) & ~word & kOnes * 0x80) != 0) {
            return true;
        }
        // The top bit of each byte that is a space, exactly.
        const std::uint64_t zeroed = word ^ (kOnes * ' ');
        // XOR turns each space into a zero byte. Adding 0x7F to the low seven bits sets a byte's
        // top bit unless those bits were all zero, and it cannot carry into the next byte (0x7F +
        // 0x7F = 0xFE). OR-ing in zeroed covers bytes whose top bit was set, and negating leaves
        // 0x80 only where the byte was exactly ' '.
        const std::uint64_t spaces = ~(((zeroed & kLow7) + kLow7) | zeroed | kLow7);
        // spaces >> 8 lines each byte's flag up with its neighbour's, so "a  b" (two spaces side
        // by side) gives a nonzero AND. The second test catches a pair split across two words.
        if ((spaces & (spaces >> 8)) != 0 || (previousSpace & spaces & 0x80) != 0) {
            return true;
        }
        previousSpace = (spaces >> 63) << 7;  // the last byte's, where the next word's first is
    }
    // The last 0 to 7 bytes, checked one at a time. The run state is seeded from the last byte of
    // the final word.
    for (bool space = previousSpace != 0; at < text.size(); ++at) {
        const bool isSpace = text[at] == ' ';
        // The first part is true for a tab, line feed or carriage return, which must become a
        // space; the second is true for a space that follows a space.
        if (IsSpace(text[at]) != isSpace || (isSpace && space)) {
            return true;
        }
        space = isSpace;
    }
    return false;
}

// Turns every run of white space into one space, none leading or trailing,
// in place. Without branches on the bytes: a description has a space every
// few letters.
void Collapse(std::string& text) {
    // Each byte is written at out, but out moves forward only when the byte is not a space
    // following white space. Because out never passes the byte being read, the work is done in
    // place. Example: "  a \t b " becomes "a b": the leading spaces are overwritten by 'a', the
    // tab and the space after it fold into the first space, and the final space is removed below.
    char* const begin = text.data();
    char* out = begin;
    bool previousSpace = true;  // drops the leading ones
    for (const char c : text) {
        const bool space = IsSpace(c);
        *out = space ? ' ' : c;
        out += !(space && previousSpace);
        previousSpace = space;
    }
    // Runs already fold to one space, so at most one trailing space can be left.
    if (out != begin && out[-1] == ' ') {
        --out;
    }
    text.resize(static_cast<std::size_t>(out - begin));
}

// Shortens text to at most limit bytes without splitting a UTF-8 character, which is the form
// expat hands its text in. While the byte at the cut is a continuation byte (10xxxxxx), the cut
// steps back. Example: limit 5 with "abcd" followed by the two bytes C3 A9: text[5] is A9, so the
// cut moves to 4, giving "abcd". Trailing spaces that the cut exposes are then dropped.
void CutAt(std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return;
    }
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
}

// Only the first lang attribute is looked at. It counts as Portuguese when it is "pt", starts with
// "pt-" or "pt_" (such as "pt-BR"), or is "por", in any case. OR-ing with 0x20 turns only 'P' into
// 'p', so no other byte can match. No lang attribute means false.
bool IsPortuguese(const XML_Char** attributes) {
    for (; attributes[0] != nullptr; attributes += 2) {
        if (std::strcmp(attributes[0], "lang") == 0) {
            const std::string_view lang = attributes[1];
            const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
            if (lang.size() >= 2 && lower(lang[0]) == 'p' && lower(lang[1]) == 't' &&
                (lang.size() == 2 || lang[2] == '-' || lang[2] == '_')) {
                return true;
            }
            return lang.size() == 3 && lower(lang[0]) == 'p' && lower(lang[1]) == 'o' &&
                   lower(lang[2]) == 'r';
        }
    }
    return false;
}

// Expat's attributes come as alternating name and value pointers, ending in a null name. Returns
// the value of the first match, or nullptr.
const XML_Char* Attribute(const XML_Char** attributes, const char* name) {
    for (; attributes[0] != nullptr; attributes += 2) {
        if (std::strcmp(attributes[0], name) == 0) {
            return attributes[1];
        }
    }
    return nullptr;
}

// "2 . 9 . 0/1": season and episode counted from 0, with totals after a
// slash, as "T3 E10".
std::string EpisodeFromXmltvNs(std::string_view text) {
    // numbers[0] holds the season and numbers[1] the episode, both counted from 1. The part number
    // after the second dot is never read.
    std::array<std::string, 2> numbers;
    for (std::size_t part = 0; part < 2 && !text.empty(); ++part) {
        const std::size_t dot = text.find('.');
        std::string_view field = text.substr(0, dot);
        field = field.substr(0, field.find('/'));
        long value = -1;
        for (const char c : field) {
            if (c >= '0' && c <= '9') {
                // The accumulator starts at -1 so an empty field is told apart from "0". Values
                // are capped at one million, so multiplying by ten cannot overflow. Spaces are
                // skipped, so "1 2" reads as 12.
                value = std::min<long>((value < 0 ? 0 : value) * 10 + (c - '0'), 1000000);
            } else if (!IsSpace(c)) {
                // Any other character discards the whole field. ". 4 ." therefore has no season
                // and gives "E5".
                value = -1;
                break;
            }
        }
        if (value >= 0) {
            numbers[part] = std::to_string(value + 1);
        }
        // Moves past the dot, or ends the loop when there is no dot.
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    std::string episode;
    if (!numbers[0].empty()) {
        episode = "T" + numbers[0];
    }
    if (!numbers[1].empty()) {
        episode += (episode.empty() ? "E" : " E") + numbers[1];
    }
    return episode;
}

// "90" minutes, "5400" seconds, "1" hour: whole minutes, the nearest.
std::optional<std::chrono::minutes> LengthIn(std::string_view digits,
                                             std::uint64_t secondsPerUnit) {
    // Ten years of minutes at most: no programme lasts longer, and the
    // number stays far from overflowing.
    constexpr std::uint64_t kLongest = std::uint64_t{10} * 366 * 24 * 60 * 60;
    // text_ has already been collapsed and trimmed, so only the digits reach this point. A sign, a
    // decimal point or an empty value gives no length.
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // kLongest counts seconds. Capping at every step keeps both value * 10 and value * 3600
        // far inside 64 bits.
        value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), kLongest);
    }
    const std::uint64_t seconds = std::min(value * secondsPerUnit, kLongest);
    // Adding 30 rounds to the nearest minute: 89 seconds gives 1 and 90 gives 2.
    return std::chrono::minutes(static_cast<std::int64_t>((seconds + 30) / 60));
}

// A declared ISO-8859-1 is read as Windows-1252, as every web browser does:
// files that say Latin-1 use the code page's quotes and dashes in the bytes
// 0x80 to 0x9F, which Latin-1 leaves to control characters.
const char* EncodingOverride(std::string_view head) {
    // Only a head that starts exactly with the declaration is examined; with a byte order mark or
    // leading space, expat decides alone. Returning nullptr lets expat follow the declaration
    // itself.
    if (!head.starts_with("<?xml")) {
        return nullptr;
    }
    // Without "?>" in the head, the whole head is searched.
    std::string_view declaration = head.substr(0, head.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return nullptr;
    }
    declaration.remove_prefix(at + 8);
    const std::size_t quote = declaration.find_first_of("\"'");
    if (quote == std::string_view::npos) {
        return nullptr;
    }
    const char quoteChar = declaration[quote];
    declaration.remove_prefix(quote + 1);
    std::string name(declaration.substr(0, declaration.find(quoteChar)));
    for (char& c : name) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    // The alias list is compared after ASCII lowercasing, so "ISO-8859-1" matches. The name
    // returned is one expat does not know, so it goes through UnknownEncoding.
    for (const char* latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
                               "cp819", "ibm819", "iso-ir-100", "iso_8859-1:1987"}) {
        if (name == latin1) {
            return "windows-1252";
        }
    }
    return nullptr;
}

// Single-byte code pages beyond the four expat knows: Windows-1252 from the
// program's own table, any other from ICU's converters.
int XMLCALL UnknownEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
    // Expat calls this for an encoding name it cannot decode. The handler fills map with one code
    // point per byte and uses -1 for a byte that may not appear. With convert left null, the map
    // alone decides every byte, and returning XML_STATUS_ERROR makes expat report an unknown
    // encoding.
    std::string lower(name);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    if (lower == "windows-1252" || lower == "cp1252" || lower == "x-cp1252") {
        for (int byte = 0; byte < 256; ++byte) {
            info->map[byte] = static_cast<int>(win1252::ToCodePoint(static_cast<char>(byte)));
        }
        return XML_STATUS_OK;
    }
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &error);
    if (U_FAILURE(error)) {
        return XML_STATUS_ERROR;
    }
    // Only single-byte code pages fit a 256-entry map, so a multi-byte converter is rejected.
    bool usable = ucnv_getMaxCharSize(converter) == 1;
    // The STOP callback turns an unmappable byte into an error instead of a substitute character,
    // and the loop then maps that byte to -1.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    for (int byte = 0; usable && byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        std::array<UChar, 4> out{};
        error = U_ZERO_ERROR;
        // Resetting before each byte keeps state left by the previous conversion from affecting
        // the next.
        ucnv_reset(converter);
        const int32_t length = ucnv_toUChars(converter, out.data(), out.size(), &in, 1, &error);
        // A map entry holds a single code point, so a result of more than one unit, or a
        // surrogate, is marked invalid.
        info->map[byte] = U_SUCCESS(error) && length == 1 && !U16_IS_SURROGATE(out[0])
                              ? static_cast<int>(out[0])
                              : -1;
    }
    ucnv_close(converter);
    return usable ? XML_STATUS_OK : XML_STATUS_ERROR;
}

std::string Quoted(const std::filesystem::path& file) {
    std::string quoted(1, '"');
    quoted += file.native();
    quoted += '"';
    return quoted;
}

// What the parser found wrong, in the user's words: none of the parser's
// own messages, which are English, reaches the user.
std::string ExpatProblem(XML_Error error) {
    // Several codes give the same message when they mean the same thing to a user. For example, an
    // unclosed token, a partial character and an unfinished CDATA section all mean that the file
    // ends early.
    switch (error) {
        case XML_ERROR_NO_ELEMENTS:
        case XML_ERROR_UNCLOSED_TOKEN:
        case XML_ERROR_PARTIAL_CHAR:
        case XML_ERROR_UNCLOSED_CDATA_SECTION:
        case XML_ERROR_INCOMPLETE_PE:
            return "o arquivo termina antes do fim do guia.";
        case XML_ERROR_NO_MEMORY:
            return "falta memória para ler o guia.";
        case XML_ERROR_SYNTAX:
            return "o XML está malformado (erro de sintaxe).";
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
            return "as entidades do arquivo se expandem demais (um ataque \"billion laughs\"); a "
                   "leitura foi interrompida.";
        case XML_ERROR_RECURSIVE_ENTITY_REF:
            return "uma entidade do arquivo se refere a si mesma.";
        case XML_ERROR_UNDEFINED_ENTITY:
            return "o arquivo usa uma entidade que não define.";
        case XML_ERROR_UNKNOWN_ENCODING:
        case XML_ERROR_INCORRECT_ENCODING:
            return "o arquivo está numa codificação de caracteres que o programa não lê.";
        case XML_ERROR_TAG_MISMATCH:
            return "uma marca de fechamento não corresponde à de abertura.";
        case XML_ERROR_INVALID_TOKEN:
            return "há um caractere inválido para XML (codificação errada ou arquivo danificado).";
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
            return "há conteúdo depois do fim do guia.";
        case XML_ERROR_DUPLICATE_ATTRIBUTE:
            return "um elemento tem o mesmo atributo duas vezes.";
        case XML_ERROR_BAD_CHAR_REF:
            return "uma referência de caractere (&#...;) indica um caractere que o XML não "
                   "permite.";
        case XML_ERROR_BINARY_ENTITY_REF:
            return "o texto se refere a uma entidade binária, que não pode ser lida como texto.";
        case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
            return "um atributo se refere a uma entidade externa.";
        case XML_ERROR_PARAM_ENTITY_REF:
        case XML_ERROR_ENTITY_DECLARED_IN_PE:
            return "o arquivo usa entidades de parâmetro onde o XML não as permite.";
        case XML_ERROR_ASYNC_ENTITY:
            return "uma entidade do arquivo abre um elemento que não fecha.";
        case XML_ERROR_MISPLACED_XML_PI:
            return "a declaração <?xml ...?> não está no começo do arquivo.";
        case XML_ERROR_XML_DECL:
        case XML_ERROR_TEXT_DECL:
            return "a declaração <?xml ...?> está malformada.";
        case XML_ERROR_PUBLICID:
            return "o identificador público do DOCTYPE tem caracteres que o XML não permite.";
        case XML_ERROR_NOT_STANDALONE:
            return "o arquivo se declara autônomo, mas depende de declarações externas.";
        case XML_ERROR_UNBOUND_PREFIX:
        case XML_ERROR_UNDECLARING_PREFIX:
        case XML_ERROR_RESERVED_PREFIX_XML:
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
        case XML_ERROR_RESERVED_NAMESPACE_URI:
            return "o arquivo usa um prefixo de espaço de nomes de modo indevido.";
        case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
        case XML_ERROR_ABORTED:
            return "a leitura foi interrompida.";
        case XML_ERROR_NONE:
        case XML_ERROR_UNEXPECTED_STATE:
        case XML_ERROR_FEATURE_REQUIRES_XML_DTD:
        case XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING:
        case XML_ERROR_SUSPENDED:
        case XML_ERROR_NOT_SUSPENDED:
        case XML_ERROR_FINISHED:
        case XML_ERROR_SUSPEND_PE:
        case XML_ERROR_INVALID_ARGUMENT:
        case XML_ERROR_NO_BUFFER:
            break;
    }
    // The program's own misuse of the parser, or an error of a newer parser.
    return "erro interno do leitor de XML (código " +
           PortugueseNumber(static_cast<std::uint64_t>(error)) + ").";
}

}  // namespace

// Groups digits in threes with dots, working from the right so that earlier positions stay valid.
// For 1234567, at = 7 inserts at 4 to give "1234.567", then at = 4 inserts at 1 to give
// "1.234.567".
std::string PortugueseNumber(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, '.');
    }
    return digits;
}

// Lists the failure first, then one line for each reason skipped that is marked as a problem.
// Skips such as external entities, undefined entities and repeated programmes are counted but not
// listed. A count above one adds how many times it happened, and the line is always where it first
// happened.
std::vector<std::string> GuideReport::ProblemLines(const std::filesystem::path& file) const {
    std::vector<std::string> lines;
    if (failure) {
        lines.push_back(*failure);
    }
    for (const Skipped& skipped : skipped) {
        if (skipped.problem) {
            lines.push_back(Quoted(file) + ", linha " + PortugueseNumber(skipped.firstLine) + ": " +
                            skipped.reason +
                            (skipped.count > 1 ? " (" + PortugueseNumber(skipped.count) +
                                                     " vezes, a primeira nesta linha)."
                                               : "."));
        }
    }
    return lines;
}

// Holds all reading state for one file. Expat keeps a pointer to this object as its user data, so
// the object must stay at one address while parser_ lives; it is reached only through
// GuideReader's unique_ptr.
class GuideReader::Parser {
  public:
    // A file that cannot be opened does not throw out of the constructor. It leaves source_ empty
    // and done_ true, so ReadSome never touches the source, and Report later gives Unreadable
    // because no root was seen.
    Parser(std::filesystem::path file, ReadLimits limits) : file_(std::move(file)) {
        try {
            source_.emplace(file_, limits);
        } catch (const OpenFailure& failure) {
            failure_ =
                "Não foi possível abrir o arquivo " + Quoted(file_) + ": " + failure.what() + ".";
            failureReason_ = std::string("não foi possível abrir o arquivo: ") + failure.what();
            done_ = true;
        }
    }
    // parser_ is created lazily by the first ReadSome and can still be null here.
    ~Parser() {
        if (parser_ != nullptr) {
            XML_ParserFree(parser_);
        }
    }
    // A copy would free parser_ twice, and expat would still call back into the original object.
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    bool ReadSome(std::size_t bytes);
    bool Done() const { return done_; }
    // The ratio is file bytes read over file size. For a compressed file both figures are
    // compressed bytes, and the result is capped at 1.
    double Progress() const {
        if (done_) {
            return 1.0;
        }
        if (!source_ || source_->FileSize() == 0) {
            return 0.0;
        }
        return std::min(1.0, static_cast<double>(source_->FileBytesRead()) /
                                 static_cast<double>(source_->FileSize()));
    }
    const Guide& CurrentGuide() const { return guide_; }
    // Leaves guide_ moved-from; ReadGuideFile calls it once, after reading ends.
    Guide TakeGuide() { return std::move(guide_); }
    GuideReport Report() const;

  private:
    // The text element being collected. It is chosen when an element opens at depth 3, or at depth
    // 4 inside a group, and returns to None when that element closes.
    enum class Field {
        None,
        DisplayName,
        Title,
        SubTitle,
        Description,
        Category,
        Episode,
        Credit,
        Date,
        RatingValue,
        StarRating,
        Length,
    };
    // Set only for programme and channel at depth 2. Any other depth-2 element leaves None, so
    // everything inside it is ignored.
    enum class Item { None, Channel, Programme };
    // A programme's element whose children are read.
    enum class Group { None, Credits, Rating, StarRating };
    // A text among a programme's extras, by where it is in extraText_.
    struct Span {
        // Half-open byte offsets [from, to). from == to means empty, which is how date_ marks that
        // no date has been kept yet.
        std::size_t from = 0;
        std::size_t to = 0;
    };

    // A text the file may give in several languages: the first, and the
    // first in Portuguese.
    struct Versions {
        std::string first;
        std::string portuguese;
        bool hasFirst = false;
        bool firstIsPortuguese = false;
        bool hasPortuguese = false;
        // Only the flags are reset, so the strings keep their capacity for the next programme.
        void Clear() { hasFirst = firstIsPortuguese = hasPortuguese = false; }
        // Takes the text (leaving `text` with some other string's bytes),
        // copying nothing in the usual case of one version.
        void Keep(std::string& text, bool isPortuguese) {
            if (!hasFirst) {
                first.swap(text);
                hasFirst = true;
                firstIsPortuguese = hasPortuguese = isPortuguese;
            } else if (isPortuguese && !hasPortuguese) {
                portuguese.swap(text);
                hasPortuguese = true;
            }
        }
        std::string_view Preferred() const {
            if (!hasFirst) {
                return {};
            }
            // When the first version is Portuguese, hasPortuguese is also true but portuguese was
            // never filled, so firstIsPortuguese is what selects first.
            return hasPortuguese && !firstIsPortuguese ? portuguese : first;
        }
    };

    // Static trampolines for expat. The void* is the this pointer set with XML_SetUserData in
    // Begin.
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Parser*>(self)->Start(name, attributes);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char* name) {
        static_cast<Parser*>(self)->End(name);
    }
    // Expat may split one text into many calls. Only text at the field's own depth is added, so
    // text inside child elements of a field is dropped. The size check comes before each append,
    // so the total can go past four times the limit by at most one piece.
    static void XMLCALL OnText(void* self, const XML_Char* text, int size) {
        auto* parser = static_cast<Parser*>(self);
        // Texts are kept whole up to four times their longest, since white
        // space is collapsed only at their end.
        if (parser->depth_ == parser->fieldDepth_ &&
            parser->text_.size() < 4 * parser->textLimit_) {
            parser->text_.append(text, static_cast<std::size_t>(size));
        }
    }
    static int XMLCALL OnExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                        const XML_Char*, const XML_Char*) {
        // Never followed: its text stays out of the guide.
        static_cast<Parser*>(XML_GetUserData(parser))
            ->Skip("referência a uma entidade externa, que não foi lida", false);
        // Returning OK lets parsing continue without the entity's content.
        return XML_STATUS_OK;
    }
    // Called for a reference expat leaves unexpanded. Like an external entity, it is counted
    // without being marked as a problem.
    static void XMLCALL OnSkippedEntity(void* self, const XML_Char*, int) {
        static_cast<Parser*>(self)->Skip("entidade não definida, deixada de fora", false);
    }

    void Begin(std::string_view head);
    void Start(const XML_Char* name, const XML_Char** attributes);
    void End(const XML_Char* name);
    void StartProgramme(const XML_Char** attributes);
    void StartProgrammeField(const XML_Char* name, const XML_Char** attributes);
    void StartGroupField(const XML_Char* name);
    void StartChannel(const XML_Char** attributes);
    void EndProgramme();
    void EndField();
    void EndExtra();
    Span KeepExtraText(std::string_view text);
    std::string_view ExtraText(Span span) const {
        return std::string_view(extraText_).substr(span.from, span.to - span.from);
    }
    void CheckTokenLength();
    void Skip(std::string_view reason, bool problem = true, std::uint64_t line = 0);
    void Fail(std::string_view problem);
    std::uint64_t Line() const {
        return parser_ == nullptr ? 1 : XML_GetCurrentLineNumber(parser_);
    }

    std::filesystem::path file_;
    std::optional<ByteSource> source_;
    XML_Parser parser_ = nullptr;
    Guide guide_;
    bool done_ = false;
    bool sawRoot_ = false;
    std::optional<std::string> failure_;
    std::string failureReason_;
    std::uint64_t failureLine_ = 0;
    std::vector<Skipped> skipped_;
    std::uint64_t bytesParsed_ = 0;

    int depth_ = 0;
    Item item_ = Item::None;
    Field field_ = Field::None;
    int fieldDepth_ = 0;
    bool fieldPortuguese_ = false;
    bool fieldOnscreen_ = false;
    std::string text_;
    std::size_t textLimit_ = 0;

    std::string channelId_;
    std::vector<std::string> displayNames_;
    std::size_t displayNamesRoom_ = 0;
    std::uint64_t itemLine_ = 0;
    std::optional<Instant> start_;
    std::optional<Instant> stop_;
    bool startGiven_ = false;
    bool stopGiven_ = false;
    Versions title_;
    Versions subTitle_;
    Versions description_;
    std::string categoryText_;
    std::vector<std::pair<std::size_t, bool>> categoryEnds_;  // end, Portuguese
    std::vector<std::string_view> categories_;
    std::string onscreenEpisode_;
    std::string xmltvNsEpisode_;
    std::string episode_;

    // The programme's extras (credits, ratings, ...), their texts one after
    // another.
    Group group_ = Group::None;
    std::string extraText_;
    std::string creditRole_;
    std::vector<std::pair<Span, Span>> creditSpans_;  // role, name
    Span ratingSystem_;
    bool groupValueTaken_ = false;
    std::vector<std::pair<Span, Span>> ratingSpans_;  // system, value
    std::vector<Span> starSpans_;
    Span date_;
    std::uint64_t secondsPerUnit_ = 0;
    std::optional<std::chrono::minutes> length_;
    bool isNew_ = false;
    bool previouslyShown_ = false;
    bool premiere_ = false;
    std::vector<guide::Credit> credits_;
    std::vector<guide::Rating> ratings_;
    std::vector<std::string_view> starRatings_;
};

void GuideReader::Parser::Skip(std::string_view reason, bool problem, std::uint64_t line) {
    for (Skipped& skipped : skipped_) {
        if (skipped.reason == reason) {
            ++skipped.count;
            return;
        }
    }
    skipped_.push_back(Skipped{std::string(reason), 1, line != 0 ? line : Line(), problem});
}

// Only the first failure is kept. For example, once Start has reported a nesting that is too deep,
// the later XML_ERROR_ABORTED cannot replace it. The short reason loses its final period: "o
// arquivo está vazio." becomes "o arquivo está vazio".
void GuideReader::Parser::Fail(std::string_view problem) {
    if (!failure_) {
        failureLine_ = Line();
        failure_ = Quoted(file_) + ", linha " + PortugueseNumber(failureLine_) + ": " +
                   std::string(problem);
        failureReason_ = problem.substr(0, problem.size() - (problem.ends_with('.') ? 1 : 0));
    }
}

void GuideReader::Parser::CheckTokenLength() {
    // The parser keeps an unfinished name, attribute or comment whole, and
    // its place is where the last thing it finished ended.
    const XML_Index finished = XML_GetCurrentByteIndex(parser_);
    // bytesParsed_ counts every byte handed to expat, so the difference is how much input expat is
    // still holding unfinished. For example, with 3 MiB given and the last finished item ending at
    // 1.5 MiB, the 1.5 MiB held is over the 1 MiB limit. Only done_ stops the reading: no more
    // input is handed over.
    if (finished >= 0 && bytesParsed_ - static_cast<std::uint64_t>(finished) > kLongestToken) {
        Fail("há um nome, atributo ou trecho de texto com mais de " +
             PortugueseNumber(kLongestToken >> 20) +
             " MB, longo demais para um guia; a leitura foi interrompida.");
        done_ = true;
    }
}

// The encoding is fixed when the parser is created, so this must run on the head before any
// XML_GetBuffer. No character data handler is set here; Start sets one only while a kept field is
// open.
void GuideReader::Parser::Begin(std::string_view head) {
    parser_ = XML_ParserCreate(EncodingOverride(head));
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetUnknownEncodingHandler(parser_, UnknownEncoding, nullptr);
    // No DTD is read, from a file or from anywhere else: the parameter
    // entities and the external subset are never loaded, and an external
    // entity named in the document is noted and left out.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser_, OnExternalEntity);
    XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
    // The setter is available only because XML_DTD is defined before including expat.h.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kEntityAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kEntityAmplificationFrom);
}

bool GuideReader::Parser::ReadSome(std::size_t bytes) {
    // A request of 0 still reads one piece, because of max(bytes, 1) in the loop condition. The
    // loop continues until at least bytes bytes have been handed over or reading is done.
    const std::size_t chunk = std::clamp<std::size_t>(bytes, 4096, kChunk);
    std::size_t read = 0;
    while (!done_ && read < std::max<std::size_t>(bytes, 1)) {
        std::string head;
        if (parser_ == nullptr) {
            // The encoding declaration decides how the parser is made.
            head.resize(chunk);
            std::size_t got = 0;
            while (got < head.size()) {
                const std::size_t more = source_->Read(head.data() + got, head.size() - got);
                if (more == 0) {
                    break;
                }
                got += more;
            }
            head.resize(got);
            Begin(head);
            // Room for the programmes a guide of this size usually holds, so
            // that the tables are not built again and again as it grows.
            const std::uint64_t guideBytes = source_->FileSize() * (source_->Compressed() ? 8 : 1);
            guide_.Expect(static_cast<std::size_t>(
                std::min<std::uint64_t>(guideBytes / kBytesPerProgramme, kMostExpected)));
        }
        // The head is at most chunk bytes, so the copy below fits in this buffer.
        auto* buffer = static_cast<char*>(XML_GetBuffer(parser_, static_cast<int>(chunk)));
        if (buffer == nullptr) {
            Fail("falta memória para ler o guia.");
            done_ = true;
            break;
        }
        std::size_t got = head.size();
        if (got > 0) {
            std::memcpy(buffer, head.data(), got);
        } else {
            got = source_->Read(buffer, chunk);
        }
        read += got;
        bytesParsed_ += got;
        // A read of zero bytes marks the end of input. It is still passed to XML_ParseBuffer as
        // the final call, so expat can report a document that is unfinished.
        const bool last = got == 0;
        // A source that stopped because of a problem is reported as that problem, and the final
        // parse is skipped; otherwise expat would also report the truncated XML.
        if (last && source_->GetFailure() != ByteSource::Failure::None) {
            switch (source_->GetFailure()) {
                case ByteSource::Failure::Truncated:
                    Fail("o arquivo compactado termina antes do fim.");
                    break;
                case ByteSource::Failure::TooExpanded:
                    Fail(
                        "o arquivo compactado se expande demais (mais de 200 vezes o seu "
                        "tamanho, como uma bomba de compactação); a leitura foi interrompida.");
                    break;
                case ByteSource::Failure::TooLarge:
                    Fail(
                        "o guia passa do tamanho máximo que o programa lê; a leitura foi "
                        "interrompida.");
                    break;
                case ByteSource::Failure::ReadError:
                    Fail("não foi possível ler o arquivo até o fim.");
                    break;
                default:
                    Fail("o arquivo compactado está danificado.");
                    break;
            }
            done_ = true;
            break;
        }
        // ABORTED comes only from XML_StopParser in Start, which has already called Fail.
        if (XML_ParseBuffer(parser_, static_cast<int>(got), last) == XML_STATUS_ERROR) {
            const XML_Error error = XML_GetErrorCode(parser_);
            if (error != XML_ERROR_ABORTED) {
                Fail(error == XML_ERROR_NO_ELEMENTS && !sawRoot_ && Line() == 1 && got == 0 &&
                             source_->GuideBytesRead() == 0
                         ? "o arquivo está vazio."
                         : ExpatProblem(error));
            }
            done_ = true;
        } else {
            CheckTokenLength();
        }
        if (last) {
            done_ = true;
        }
    }
    // Runs after every step, including the last, before the guide is shown to a caller.
    guide_.Settle();
    // True while more remains to be read.
    return !done_;
}

void GuideReader::Parser::Start(const XML_Char* name, const XML_Char** attributes) {
    // Depth 1 is tv, 2 is channel or programme, 3 is their fields and groups, and 4 is the
    // children of a group. Every return below still counts the depth, and End always decreases it.
    ++depth_;
    if (depth_ > kDeepest) {
        Fail("os elementos do arquivo se aninham em mais de " + PortugueseNumber(kDeepest) +
             " níveis, fundo demais para um guia; a leitura foi interrompida.");
        // XML_FALSE aborts for good. No more callbacks arrive, and the current parse returns
        // ABORTED.
        XML_StopParser(parser_, XML_FALSE);
        return;
    }
    if (depth_ == 1) {
        if (std::strcmp(name, "tv") != 0) {
            Fail("não é um guia XMLTV: o elemento principal é <" + std::string(name) +
                 ">, e não <tv>.");
            XML_StopParser(parser_, XML_FALSE);
            return;
        }
        sawRoot_ = true;
        return;
    }
    if (depth_ == 2) {
        itemLine_ = Line();
        if (std::strcmp(name, "programme") == 0) {
            item_ = Item::Programme;
            StartProgramme(attributes);
        } else if (std::strcmp(name, "channel") == 0) {
            item_ = Item::Channel;
            StartChannel(attributes);
        }
        return;
    }
    if (item_ == Item::None) {
        return;
    }
    // At depth 4 outside a group, or deeper than 4, nothing is kept, and the return in the final
    // else skips setting up the field.
    if (depth_ == 4 && group_ != Group::None) {
        StartGroupField(name);
    } else if (depth_ == 3) {
        // Each depth-3 element starts with no field and no group, so a group left from the
        // previous sibling cannot carry over.
        field_ = Field::None;
        group_ = Group::None;
        if (item_ == Item::Channel) {
            if (std::strcmp(name, "display-name") == 0) {
                // Names past the most a channel keeps are not even looked at.
                if (displayNames_.size() < displayNamesRoom_) {
                    field_ = Field::DisplayName;
                } else {
                    Skip("nome de canal além dos " + PortugueseNumber(Guide::kMostDisplayNames) +
                         " que o programa guarda por canal, deixado de lado");
                }
            }
        } else {
            StartProgrammeField(name, attributes);
        }
    } else {
        return;
    }
    if (field_ != Field::None) {
        // OnText and End compare against this depth, which is how a field's own text and closing
        // tag are told apart from those of its children.
        fieldDepth_ = depth_;
        fieldPortuguese_ = IsPortuguese(attributes);
        // The limit is chosen when the field starts, because OnText caps the collected text at
        // four times this value.
        textLimit_ = field_ == Field::Description ? kDescriptionLimit : kShortTextLimit;
        text_.clear();
        // Text is looked at only inside the elements kept, so expat does not
        // hand over the indentation and the elements passed over.
        XML_SetCharacterDataHandler(parser_, OnText);
    }
}

void GuideReader::Parser::StartChannel(const XML_Char** attributes) {
    const XML_Char* id = Attribute(attributes, "id");
    // A channel without an id is still read, and End then skips it.
    channelId_ = id != nullptr ? id : "";
    displayNames_.clear();
    displayNamesRoom_ = Guide::kMostDisplayNames;
    // A channel described again gets only the room its earlier names left. min keeps the
    // subtraction from going below zero, so a channel that is already full gets 0 and each new
    // name is skipped.
    if (const std::optional<std::size_t> known = guide_.FindChannel(channelId_)) {
        displayNamesRoom_ -=
            std::min(displayNamesRoom_, guide_.Channels()[*known].displayNames.size());
    }
}

void GuideReader::Parser::StartProgrammeField(const XML_Char* name, const XML_Char** attributes) {
    // The first letter sorts out most of the elements passed over (icon,
    // video, audio, country) before any comparison.
    switch (name[0]) {
        case 't':
            if (std::strcmp(name, "title") == 0) {
                field_ = Field::Title;
            }
            break;
        case 's':
            if (std::strcmp(name, "sub-title") == 0) {
                field_ = Field::SubTitle;
            } else if (std::strcmp(name, "star-rating") == 0 && starSpans_.size() < kMostRatings) {
                group_ = Group::StarRating;
            }
            break;
        case 'd':
            if (std::strcmp(name, "desc") == 0) {
                field_ = Field::Description;
            } else if (std::strcmp(name, "date") == 0 && date_.to == date_.from) {
                field_ = Field::Date;
            }
            break;
        case 'c':
            if (std::strcmp(name, "category") == 0) {
                field_ = Field::Category;
            } else if (std::strcmp(name, "credits") == 0) {
                group_ = Group::Credits;
            }
            break;
        case 'e':
            if (std::strcmp(name, "episode-num") == 0) {
                const XML_Char* system = Attribute(attributes, "system");
                // The format's default system is the one shown on screen.
                fieldOnscreen_ = system == nullptr || std::strcmp(system, "onscreen") == 0;
                // Any other numbering system is ignored.
                if (fieldOnscreen_ || std::strcmp(system, "xmltv_ns") == 0) {
                    field_ = Field::Episode;
                }
            }
            break;
        case 'r':
            if (std::strcmp(name, "rating") == 0 && ratingSpans_.size() < kMostRatings) {
                group_ = Group::Rating;
                const XML_Char* system = Attribute(attributes, "system");
                // The system is kept when the rating element opens, so the value that follows can
                // be paired with it in EndExtra.
                ratingSystem_ = KeepExtraText(system != nullptr ? system : "");
            }
            break;
        case 'l':
            // Only the first length that parses is kept. If the units attribute is missing or
            // unknown, the element is ignored.
            if (std::strcmp(name, "length") == 0 && !length_) {
                const XML_Char* units = Attribute(attributes, "units");
                const std::string_view unit = units != nullptr ? units : "";
                secondsPerUnit_ = unit == "seconds"   ? 1
                                  : unit == "minutes" ? 60
                                  : unit == "hours"   ? 3600
                                                      : 0;
                if (secondsPerUnit_ != 0) {
                    field_ = Field::Length;
                }
            }
            break;
        case 'n':
            // These flags are sticky for the whole programme and are reset in StartProgramme.
            isNew_ = isNew_ || std::strcmp(name, "new") == 0;
            break;
        case 'p':
            previouslyShown_ = previouslyShown_ || std::strcmp(name, "previously-shown") == 0;
            premiere_ = premiere_ || std::strcmp(name, "premiere") == 0;
            break;
        default:
            break;
    }
    // A new group takes only its first <value>.
    if (group_ != Group::None) {
        groupValueTaken_ = false;
    }
}

void GuideReader::Parser::StartGroupField(const XML_Char* name) {
    switch (group_) {
        case Group::Credits:
            // The part is the element's name: director, actor, presenter, ...
            if (creditSpans_.size() < kMostCredits) {
                // Any child element counts as a credit, with its name as the role:
                // <actor>Name</actor> becomes ("actor", "Name").
                field_ = Field::Credit;
                creditRole_ = name;
            }
            break;
        case Group::Rating:
        case Group::StarRating:
            if (!groupValueTaken_ && std::strcmp(name, "value") == 0) {
                field_ = group_ == Group::Rating ? Field::RatingValue : Field::StarRating;
            }
            break;
        case Group::None:
            break;
    }
}

// Resets all per-programme state. startGiven_ and stopGiven_ are kept apart from the parsed times,
// so EndProgramme can tell a missing time from an invalid one. group_ is not reset here, because
// every depth-3 start and end already resets it.
void GuideReader::Parser::StartProgramme(const XML_Char** attributes) {
    const XML_Char* channel = Attribute(attributes, "channel");
    const XML_Char* start = Attribute(attributes, "start");
    const XML_Char* stop = Attribute(attributes, "stop");
    channelId_ = channel != nullptr ? channel : "";
    startGiven_ = start != nullptr;
    stopGiven_ = stop != nullptr;
    start_ = startGiven_ ? ParseXmltvTime(start) : std::nullopt;
    stop_ = stopGiven_ ? ParseXmltvTime(stop) : std::nullopt;
    title_.Clear();
    subTitle_.Clear();
    description_.Clear();
    categoryText_.clear();
    categoryEnds_.clear();
    onscreenEpisode_.clear();
    xmltvNsEpisode_.clear();
    episode_.clear();
    extraText_.clear();
    creditSpans_.clear();
    ratingSpans_.clear();
    starSpans_.clear();
    date_ = {};
    length_.reset();
    isNew_ = previouslyShown_ = premiere_ = false;
}

// Returns offsets rather than views, because extraText_ may reallocate as it grows. Views are made
// only in EndProgramme, after the last append. Each text is capped at kShortTextLimit bytes.
GuideReader::Parser::Span GuideReader::Parser::KeepExtraText(std::string_view text) {
    const std::size_t from = extraText_.size();
    extraText_ += text.substr(0, kShortTextLimit);
    return Span{from, extraText_.size()};
}

void GuideReader::Parser::EndExtra() {
    switch (field_) {
        case Field::Credit: {
            // The role is stored before the name, and the pair of spans is recorded together.
            const Span role = KeepExtraText(creditRole_);
            creditSpans_.emplace_back(role, KeepExtraText(text_));
            break;
        }
        case Field::Date:
            date_ = KeepExtraText(text_);
            break;
        case Field::RatingValue:
            groupValueTaken_ = true;
            ratingSpans_.emplace_back(ratingSystem_, KeepExtraText(text_));
            break;
        case Field::StarRating:
            groupValueTaken_ = true;
            starSpans_.push_back(KeepExtraText(text_));
            break;
        case Field::Length:
            length_ = LengthIn(text_, secondsPerUnit_);
            break;
        default:
            break;
    }
}

void GuideReader::Parser::EndField() {
    // Removing the handler stops expat from delivering indentation and skipped elements until the
    // next kept field.
    XML_SetCharacterDataHandler(parser_, nullptr);
    if (NeedsCollapse(text_)) {
        Collapse(text_);
    }
    CutAt(text_, textLimit_);
    // An empty element, such as <title/>, or one made only of white space, is treated as absent.
    if (text_.empty()) {
        field_ = Field::None;
        return;
    }
    switch (field_) {
        case Field::DisplayName:
            // Display names are copied, while the Versions fields swap the text in. text_ is
            // cleared at the next field's start, so either way leaves it ready.
            displayNames_.push_back(text_);
            break;
        case Field::Title:
            guide_.PrefetchText(text_);
            title_.Keep(text_, fieldPortuguese_);
            break;
        case Field::SubTitle:
            subTitle_.Keep(text_, fieldPortuguese_);
            break;
        case Field::Description:
            description_.Keep(text_, fieldPortuguese_);
            break;
        case Field::Category:
            // Categories are concatenated, and each one's end and language are recorded. "Filme"
            // (pt) followed by "Movie" (en) gives "FilmeMovie" with ends (5, true) and (10,
            // false).
            if (categoryEnds_.size() < kMostCategories) {
                categoryText_ += text_;
                categoryEnds_.emplace_back(categoryText_.size(), fieldPortuguese_);
            }
            break;
        case Field::Episode:
            if (fieldOnscreen_) {
                // The first on-screen number and the first xmltv_ns number are each kept, and the
                // latter is also turned into the "T3 E10" form.
                if (onscreenEpisode_.empty()) {
                    onscreenEpisode_ = text_;
                }
            } else if (xmltvNsEpisode_.empty()) {
                xmltvNsEpisode_ = text_;
                episode_ = EpisodeFromXmltvNs(text_);
            }
            break;
        case Field::None:
            break;
        default:
            EndExtra();
            break;
    }
    field_ = Field::None;
}

void GuideReader::Parser::EndProgramme() {
    // Checks run in this order, and each failure skips the programme at the line where it started.
    if (channelId_.empty()) {
        Skip("programa sem canal", true, itemLine_);
        return;
    }
    if (!startGiven_) {
        Skip("programa sem horário de início", true, itemLine_);
        return;
    }
    if (!start_) {
        Skip("programa com horário de início inválido", true, itemLine_);
        return;
    }
    const std::string_view title = title_.Preferred();
    if (title.empty()) {
        Skip("programa sem título", true, itemLine_);
        return;
    }
    std::optional<Instant> stop = stop_;
    // An invalid stop is already empty, so the programme keeps no end time.
    if (stopGiven_ && !stop_) {
        Skip("horário de fim inválido, deixado de lado", true, itemLine_);
    } else if (stop_ && *stop_ < *start_) {
        Skip("horário de fim antes do início, deixado de lado", true, itemLine_);
        stop.reset();
    }
    // The categories in Portuguese when there are any, else all of them.
    const bool anyPortuguese = std::any_of(categoryEnds_.begin(), categoryEnds_.end(),
                                           [](const auto& end) { return end.second; });
    categories_.clear();
    std::size_t from = 0;
    // Continuing the example above: anyPortuguese is true, so only "Filme" is kept. Repeated
    // categories are dropped by a linear search over at most 64 entries.
    for (const auto& [end, portuguese] : categoryEnds_) {
        const std::string_view category(categoryText_.data() + from, end - from);
        if ((portuguese || !anyPortuguese) &&
            std::find(categories_.begin(), categories_.end(), category) == categories_.end()) {
            categories_.push_back(category);
        }
        from = end;
    }
    credits_.clear();
    for (const auto& [role, name] : creditSpans_) {
        credits_.push_back(Credit{ExtraText(role), ExtraText(name)});
    }
    ratings_.clear();
    for (const auto& [system, value] : ratingSpans_) {
        ratings_.push_back(Rating{ExtraText(system), ExtraText(value)});
    }
    starRatings_.clear();
    for (const Span stars : starSpans_) {
        starRatings_.push_back(ExtraText(stars));
    }
    // Every view points into this parser's own buffers, which stay intact only until the next
    // StartProgramme clears them.
    NewProgramme programme;
    programme.channelId = channelId_;
    programme.start = *start_;
    programme.stop = stop;
    programme.title = title;
    programme.subTitle = subTitle_.Preferred();
    programme.description = description_.Preferred();
    // The on-screen number is preferred; the form built from xmltv_ns is used only when no
    // on-screen number was given.
    programme.episode =
        onscreenEpisode_.empty() ? std::string_view(episode_) : std::string_view(onscreenEpisode_);
    programme.categories = categories_;
    programme.credits = credits_;
    programme.date = ExtraText(date_);
    programme.ratings = ratings_;
    programme.starRatings = starRatings_;
    programme.length = length_;
    programme.isNew = isNew_;
    programme.previouslyShown = previouslyShown_;
    programme.premiere = premiere_;
    programme.episodeOnScreen = onscreenEpisode_;
    programme.episodeXmltvNs = xmltvNsEpisode_;
    if (!guide_.AddProgramme(programme)) {
        // Not marked as a problem, so it is counted but does not make the report's status
        // WithProblems.
        Skip("programa repetido (mesmo canal, início e título), lido uma vez só", false, itemLine_);
    }
}

void GuideReader::Parser::End(const XML_Char* /*name*/) {
    // A field that closes at its own depth ends here. A depth-3 field never reaches the group
    // reset below, and does not need it.
    if (field_ != Field::None && depth_ == fieldDepth_) {
        EndField();
    } else if (depth_ == 3) {
        group_ = Group::None;
    } else if (depth_ == 2) {
        if (item_ == Item::Programme) {
            EndProgramme();
        } else if (item_ == Item::Channel) {
            if (channelId_.empty()) {
                Skip("canal sem identificação", true, itemLine_);
            } else {
                // displayNames_ is moved out and then cleared, so it is empty and ready for the
                // next channel.
                guide_.DescribeChannel(channelId_, std::move(displayNames_));
            }
            displayNames_.clear();
        }
        item_ = Item::None;
    }
    --depth_;
}

GuideReport GuideReader::Parser::Report() const {
    GuideReport report;
    report.failure = failure_;
    report.failureReason = failureReason_;
    report.failureLine = failureLine_;
    report.skipped = skipped_;
    // Unreadable means the failure came before a <tv> root was seen: the file could not be opened,
    // was empty, had the wrong root, or used an unreadable encoding. A failure after the root, or
    // any skip marked as a problem, gives WithProblems.
    if (!sawRoot_ && failure_) {
        report.status = ReadStatus::Unreadable;
    } else if (failure_ || std::any_of(skipped_.begin(), skipped_.end(),
                                       [](const Skipped& skipped) { return skipped.problem; })) {
        report.status = ReadStatus::WithProblems;
    }
    return report;
}

// The Parser opens the file at once. An opening failure is kept for Report instead of being
// thrown.
GuideReader::GuideReader(std::filesystem::path file, ReadLimits limits)
    : parser_(std::make_unique<Parser>(std::move(file), limits)) {}

GuideReader::~GuideReader() = default;

bool GuideReader::ReadSome(std::size_t bytes) {
    return parser_->ReadSome(bytes);
}

bool GuideReader::Done() const {
    return parser_->Done();
}

double GuideReader::Progress() const {
    return parser_->Progress();
}

const Guide& GuideReader::CurrentGuide() const {
    return parser_->CurrentGuide();
}

GuideReport GuideReader::Report() const {
    return parser_->Report();
}

Guide GuideReader::TakeGuide() {
    return parser_->TakeGuide();
}

// After each step, onPart receives the guide so far, the index of the first programme added since
// its previous call, and the progress. Returning false stops early, and the guide read so far is
// still returned with its report.
GuideRead ReadGuideFile(const std::filesystem::path& file, const PartRead& onPart,
                        ReadLimits limits) {
    GuideReader reader(file, limits);
    std::size_t firstNew = 0;
    while (!reader.Done()) {
        reader.ReadSome();
        const Guide& guide = reader.CurrentGuide();
        if (onPart && !onPart(guide, firstNew, reader.Progress())) {
            break;
        }
        firstNew = guide.ProgrammeCount();
    }
    GuideRead read{reader.TakeGuide(), reader.Report()};
    return read;
}

}  // namespace rolmena::guide
