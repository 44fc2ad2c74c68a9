/*
 * Checks TitlePattern, the regular expressions used on programme titles. Compile returns either a
 * pattern or a Portuguese reason that says where the expression fails, counting characters. Find
 * answers Yes, No or TooCostly: it stops expressions whose backtracking would grow without bound,
 * and it ignores case and accents in both the pattern and the title. The Compiled helper lets a
 * test go on after a pattern it expected to compile fails.
 */
#include "rules/title_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "rules/rule.h"

namespace rolmena::testing {
namespace {

using rules::TitlePattern;

// A pattern that fails to compile is recorded as a non-fatal failure, and "." stands in so the
// test can keep running.
TitlePattern Compiled(std::string_view pattern) {
    auto compiled = TitlePattern::Compile(pattern);
    if (auto* reason = std::get_if<std::string>(&compiled)) {
        ADD_FAILURE() << pattern << ": " << *reason;
        return std::get<TitlePattern>(TitlePattern::Compile("."));
    }
    return std::get<TitlePattern>(std::move(compiled));
}

TEST(TitlePatternTest, APatternThatDoesNotCompileIsRefusedWithTheReason) {
    struct Case {
        std::string pattern;
        const char* reason;
    };
    // Positions are 1-based and may point just past the end: "(abc" has 4 characters, so the
    // missing ")" is at position 5. "ação(" is 5 characters but 7 bytes in UTF-8, and still gives
    // position 6.
    const Case cases[] = {
        {"(abc", "posição 5: falta fechar um parêntese )"},
        {"abc)", "posição 4: um parêntese ) que nenhum ( abriu"},
        {"[abc", "posição 5: falta fechar um colchete ]"},
        {"*abc", "posição 1: *, + ou ? depois de nada que se possa repetir"},
        {"a{3,1}", "posição 6: números fora de ordem entre chaves { }"},
        {"abc\\", "posição 5: uma barra invertida no fim"},
        // Positions count characters, not bytes.
        {"ação(", "posição 6: falta fechar um parêntese )"},
        {"", "a expressão regular está vazia"},
        {std::string(1001, 'a'), "a expressão regular passa de 1000 caracteres"},
        {"dona\xff", "a expressão regular tem texto que não é UTF-8"},
    };
    for (const Case& test : cases) {
        // Only the first 20 characters are traced, so the 1001-character case stays readable.
        SCOPED_TRACE(test.pattern.substr(0, 20));
        const auto compiled = TitlePattern::Compile(test.pattern);
        ASSERT_TRUE(std::holds_alternative<std::string>(compiled));
        EXPECT_EQ(std::get<std::string>(compiled), test.reason);
    }
    // RuleProblem puts "expressão regular: " in front of the compile reason.
    EXPECT_EQ(rules::RuleProblem(rules::Rule{.words = "(abc", .regularExpression = true}),
              "expressão regular: posição 5: falta fechar um parêntese )");
}

TEST(TitlePatternTest, CatastrophicBacktrackingIsStopped) {
    // Each more "a" doubles the ways "(a+)+$" can fail on this title: left to
    // run, forty would take longer than anyone waits.
    const TitlePattern pattern = Compiled("(a+)+$");
    // Forty "a" and a "!" would leave about 2^40 ways to fail. Find gives TooCostly, while a short
    // title that does match still gives Yes.
    EXPECT_EQ(pattern.Find(std::string(40, 'a') + "!"), TitlePattern::Match::TooCostly);
    EXPECT_EQ(pattern.Find("aaaa"), TitlePattern::Match::Yes);
    // A title of words, each of which the pattern can split any way.
    EXPECT_EQ(Compiled("^(\\w+\\s?)*$").Find("Jornal da Noite com as Notícias do Dia e da Semana!"),
              TitlePattern::Match::TooCostly);
    EXPECT_EQ(Compiled("^(\\w+\\s?)*$").Find("Jornal da Noite"), TitlePattern::Match::Yes);
}

TEST(TitlePatternTest, FindsTitlesWithCaseAndAccentsIgnored) {
    struct Case {
        const char* pattern;
        const char* title;
        bool found;
    };
    // The rows cover accents and case ignored either way ("noticias" against "NOTÍCIAS"), a "$"
    // anchor that a trailing "(Rep.)" defeats, and a group of alternatives.
    const Case cases[] = {
        {"^dona de mim", "Dona de Mim - Cap. 112", true},
        {"cap\\. \\d+$", "Dona de Mim - Cap. 112", true},
        {"cap\\. \\d+$", "Dona de Mim - Cap. 112 (Rep.)", false},
        {"noticias", "NOTÍCIAS DA MANHÃ", true},
        {"Notícias", "notícias da manhã", true},
        {"^jornal (nacional|da globo)$", "Jornal da Globo", true},
        {"^jornal (nacional|da globo)$", "Jornal Hoje", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.pattern) + " in " + test.title);
        EXPECT_EQ(Compiled(test.pattern).Find(test.title),
                  test.found ? TitlePattern::Match::Yes : TitlePattern::Match::No);
    }
}

}  // namespace
}  // namespace rolmena::testing
