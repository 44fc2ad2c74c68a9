#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

// A rule's regular expression for titles (PCRE2's syntax, as Perl writes
// them), case ignored. A pattern that does not compile is refused with the
// reason in Portuguese; a match that would take too long, as a pattern with
// catastrophic backtracking ("(a+)+$" on a long title) does, is stopped by
// PCRE2's limits and reported, never left to run.
namespace rolmena::rules {

class TitlePattern {
  public:
    // The longest pattern taken, in bytes.
    static constexpr std::size_t kLongestPattern = 1000;

    // The compiled pattern, or why it cannot be: "posição 4: falta fechar um
    // parêntese".
    static std::variant<TitlePattern, std::string> Compile(std::string_view utf8Pattern);

    enum class Match {
        No,
        Yes,
        TooCostly,  // stopped: the pattern asks too much of this text
    };
    // Whether the pattern is found in the text, as written or with case and
    // accents folded away ("noticias" finds "Notícias"; an accent in the
    // pattern is found only as written). May be called from several threads
    // at once.
    Match Find(std::string_view utf8Title) const;
    // Whether the pattern is found in the text exactly as given; and whether
    // Find would look at the text folded too: when it has a character
    // outside ASCII (folding ASCII changes only the letter case, which the
    // pattern ignores already).
    Match FindAsGiven(std::string_view utf8) const;
    static bool WorthFolding(std::string_view utf8Title);

  private:
    struct Code;
    explicit TitlePattern(std::shared_ptr<const Code> code) : code_(std::move(code)) {}

    std::shared_ptr<const Code> code_;
};

}  // namespace rolmena::rules
