/*
 * Checks the rules file in both directions. FormatRules turns rules into commented Portuguese
 * "chave = valor" sections, and ParseRules reads such text back into rules plus a list of
 * line-numbered problems. The tests cover the exact text written for three sample rules, and that
 * the same text parses back into equal rules. They also cover the looser spellings a person types
 * by hand, how every bad line is reported while what can be read is kept, where the file lives and
 * how it is read and written, and the one-line reason RuleProblem gives for a rule that cannot
 * find anything.
 */
#include "rules/rule_file.h"

#include <gtest/gtest.h>

#include "core/data_files.h"
#include "core/file_error.h"
#include "rules_fixture.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

using rules::Rule;

// Three rules that between them set a name or leave it out, and give explicit channels or all of
// them. They also use a weekday mask, a window inside one day and one crossing midnight, both
// search scopes, regular and plain words, excluded words and showings, and the three actions the
// file can spell out.
std::vector<Rule> SomeRules() {
    Rule novelas{.name = "Novelas", .words = "dona de mim", .channels = {5, 51}};
    // Bit 0 is Sunday and bit 6 is Saturday: 0b0111110 sets bits 1 to 5, which the file writes as
    // "seg, ter, qua, qui, sex".
    novelas.weekdays = 0b0111110;  // Monday to Friday
    // Minutes since midnight: 19 * 60 + 30 = 1170 is written "19:30" and 21 * 60 = 1260 is written
    // "21:00".
    novelas.window = rules::StartWindow{19 * 60 + 30, 21 * 60};
    novelas.excludedWords = "reprise";
    // An excluded showing names its channel by catalogue number ("canal 5") or, when that is
    // empty, by guide channel id ("canal do guia Globo SP.br"). An empty series still leaves its
    // field, so the line ends in "| ".
    novelas.excludedShowings = {
        {5, "", InstantAt(At(2026, 5, 4, 19, 30), kBrasilia), "dona de mim"},
        {std::nullopt, "Globo SP.br", InstantAt(At(2026, 5, 5, 19, 30), kBrasilia), ""},
    };
    // The rule keeps the default action, which is written as "adicionar como Normal".
    novelas.onlyNewEpisodes = true;
    // With no name, the section has no "nome" line at all.
    Rule futebol{.words = "Flamengo", .where = rules::Where::AllTexts};
    futebol.weekdays = 1 << 6 | 1;  // Saturday and Sunday
    // An end earlier than the start, 60 after 1380, is a window across midnight: "das 23:00 às
    // 01:00".
    futebol.window = rules::StartWindow{23 * 60, 60};
    futebol.action = rules::RuleAction::AddSpecial;
    Rule marcar{.name = "Jornais", .words = "^jornal", .regularExpression = true};
    marcar.action = rules::RuleAction::MarkOnly;
    return {novelas, futebol, marcar};
}

TEST(RuleFileTest, RulesAreWrittenForPeopleAndReadBack) {
    const std::vector<Rule> rules = SomeRules();
    // The fixed -3 hour zone makes each excluded start print as local time with "-03:00".
    const std::string text = rules::FormatRules(rules, kBrasilia);
    EXPECT_EQ(text,
              "# Séries e favoritos (Rolmena): as regras de um membro da casa.\n"
              "# Cada regra começa com [regra]; cada linha \"chave = valor\" diz o que ela\n"
              "# procura no guia e o que faz com cada programa que encontra.\n"
              "\n"
              "[regra]\n"
              "nome = Novelas\n"
              "palavras = dona de mim\n"
              "onde = só no título\n"
              "expressão regular = não\n"
              "canais = 5, 51\n"
              "dias = seg, ter, qua, qui, sex\n"
              "horário = das 19:30 às 21:00\n"
              "sem as palavras = reprise\n"
              "ação = adicionar como Normal\n"
              "só episódios novos = sim\n"
              "excluída = 2026-05-04 19:30 -03:00 | canal 5 | dona de mim\n"
              "excluída = 2026-05-05 19:30 -03:00 | canal do guia Globo SP.br | \n"
              "\n"
              "[regra]\n"
              "palavras = Flamengo\n"
              "onde = título, subtítulo e descrição\n"
              "expressão regular = não\n"
              "canais = todos\n"
              "dias = dom, sáb\n"
              "horário = das 23:00 às 01:00\n"
              "ação = adicionar como Especial\n"
              "só episódios novos = não\n"
              "\n"
              "[regra]\n"
              "nome = Jornais\n"
              "palavras = ^jornal\n"
              "onde = só no título\n"
              "expressão regular = sim\n"
              "canais = todos\n"
              "dias = todos\n"
              "horário = qualquer\n"
              "ação = só marcar no guia\n"
              "só episódios novos = não\n");
    // Reading back must give rules equal field by field, excluded instants included, so every
    // written value has to parse to what produced it.
    const rules::RuleFileContents read = rules::ParseRules(text);
    // On failure the problem list is printed, so the failing line is named.
    EXPECT_TRUE(read.Clean()) << ::testing::PrintToString(read.problems);
    EXPECT_EQ(read.rules, rules);
}

TEST(RuleFileTest, ReadsWhatPeopleWriteByHand) {
    // Hand-written text: a UTF-8 byte order mark, CRLF line ends, capitals in the section and
    // keys, keys without accents ("horario", "acao"), and spaces around keys and values. Values
    // also use the forms "Segunda-feira", "23:00-01:00", channels split by spaces or commas, and
    // the short words "especial" and "tudo".
    const rules::RuleFileContents read = rules::ParseRules(
        "\xEF\xBB\xBF# minhas regras\r\n"
        "[Regra]\r\n"
        "  Palavras   =   Jornal   Nacional  \r\n"
        "SÓ EPISÓDIOS NOVOS = Sim\r\n"
        "Dias = Segunda-feira, SÁBADO\r\n"
        "horario = 23:00-01:00\r\n"
        "Canais = 4 5,12\r\n"
        "acao = especial\r\n"
        "onde = tudo\r\n");
    EXPECT_TRUE(read.Clean()) << ::testing::PrintToString(read.problems);
    ASSERT_EQ(read.rules.size(), 1u);
    const Rule& rule = read.rules[0];
    // Only the outer spaces are trimmed; the three inside the words stay.
    EXPECT_EQ(rule.words, "Jornal   Nacional");
    // With no "nome" the display name falls back to the words.
    EXPECT_EQ(rule.DisplayName(), "Jornal   Nacional");
    EXPECT_TRUE(rule.onlyNewEpisodes);
    // "Segunda-feira" gives bit 1 and "SÁBADO" gives bit 6.
    EXPECT_EQ(rule.weekdays, 1 << 1 | 1 << 6);
    EXPECT_EQ(rule.window, (rules::StartWindow{23 * 60, 60}));
    EXPECT_EQ(rule.channels, (std::vector<int>{4, 5, 12}));
    EXPECT_EQ(rule.action, rules::RuleAction::AddSpecial);
    EXPECT_EQ(rule.where, rules::Where::AllTexts);
}

TEST(RuleFileTest, EveryLineThatCannotBeReadIsNamed) {
    // The trailing numbers are the line numbers the problems must cite.
    const rules::RuleFileContents read = rules::ParseRules(
        "palavras = antes\n"                               // 1
        "[regra]\n"                                        // 2
        "nome = Futebol\n"                                 // 3
        "palavras = flamengo\n"                            // 4
        "dias = seg, sabado, feriado\n"                    // 5
        "horário = às oito\n"                              // 6
        "canais = 4, globo\n"                              // 7
        "só episódios novos = talvez\n"                    // 8
        "cor = azul\n"                                     // 9
        "isto não é uma chave\n"                           // 10
        "excluída = ontem | canal 4 | flamengo\n"          // 11
        "excluída = 2026-05-04 21:30 -03:00 | flamengo\n"  // 12
        "ação = gravar\n"                                  // 13
        "nome = Futebol de novo\n"                         // 14
        "palavras = \xC3\x28\n"                            // 15
        "[lembrete\n"                                      // 16
        "[regra]\n"                                        // 17
        "onde = no canal\n"                                // 18
        "[outra coisa]\n");                                // 19
    EXPECT_EQ(read.problems,
              (std::vector<std::string>{
                  "linha 1: linha antes da primeira seção",
                  "linha 10: esperava “chave = valor”",
                  "linha 15: texto que não é UTF-8",
                  "linha 16: falta o ] que fecha a seção",
                  "linha 5: dia da semana desconhecido “feriado”",
                  "linha 6: horário inválido “às oito” (como “das 20:00 às 23:30”)",
                  "linha 7: canal inválido “globo”",
                  "linha 8: esperava sim ou não, e não “talvez”",
                  "linha 9: chave desconhecida “cor”",
                  "linha 11: início inválido “ontem” (como “2026-05-04 21:30 -03:00”)",
                  "linha 12: programa excluído sem “início | canal | série”",
                  "linha 13: ação desconhecida “gravar” (adicionar como Normal, adicionar como "
                  "Especial ou só marcar no guia)",
                  "linha 14: “nome” repetido; vale o último",
                  "linha 18: onde procurar desconhecido “no canal” (só no título, ou título, "
                  "subtítulo e descrição)",
                  "linha 17: regra sem palavras",
                  "linha 19: seção desconhecida “outra coisa”",
              }));
    // What could be read is kept: a rule missing a value keeps its default.
    ASSERT_EQ(read.rules.size(), 2u);
    // A repeated key is reported, but the last value wins.
    EXPECT_EQ(read.rules[0].name, "Futebol de novo");
    EXPECT_EQ(read.rules[0].words, "flamengo");
    // One unknown day rejects the whole list; the rule keeps every weekday rather than just the
    // days that parsed.
    EXPECT_EQ(read.rules[0].weekdays, rules::kEveryWeekday);
    // An unreadable window leaves the rule with no window.
    EXPECT_FALSE(read.rules[0].window);
    EXPECT_FALSE(read.Clean());
}

TEST(RuleFileTest, TheFileLivesBesideTheListingAndIsWrittenDurably) {
    TempDir data;
    // The name comes in Windows-1252 and the file name is its UTF-8 form plus ".regras". An empty
    // name still gives ".regras", and a name with a path separator or ".." throws UnsafeNameError.
    const auto path = rules::RuleFile(data.Path(), "Jo\xE3o");  // "João" in Windows-1252
    EXPECT_EQ(path, data.Path() / "João.regras");
    EXPECT_EQ(rules::RuleFile(data.Path(), ""), data.Path() / ".regras");
    EXPECT_THROW(rules::RuleFile(data.Path(), "../Ana"), UnsafeNameError);

    // No file: no rules, cleanly.
    EXPECT_TRUE(rules::ReadRuleFile(path).rules.empty());
    EXPECT_TRUE(rules::ReadRuleFile(path).Clean());

    // Written and read back through the disk, the rules compare equal to a fresh copy.
    rules::WriteRuleFile(path, SomeRules(), kBrasilia);
    EXPECT_EQ(rules::ReadRuleFile(path).rules, SomeRules());

    // A file that cannot be read is an error for the caller, never "no rules".
    std::filesystem::create_directory(data.Path() / "Ana.regras");
    EXPECT_THROW(rules::ReadRuleFile(data.Path() / "Ana.regras"), FileError);
}

TEST(RuleFileTest, ARuleThatCannotFindAnythingSaysWhy) {
    // Words of only spaces and punctuation count as no words. A weekday mask of 0 is refused too,
    // while a rule with words and the default days has no problem.
    EXPECT_EQ(rules::RuleProblem(Rule{.words = " - "}), "a regra não tem palavras");
    Rule noDays{.words = "jornal"};
    noDays.weekdays = 0;
    EXPECT_EQ(rules::RuleProblem(noDays), "a regra não tem dias da semana");
    EXPECT_EQ(rules::RuleProblem(Rule{.words = "jornal"}), std::nullopt);
}

}  // namespace
}  // namespace rolmena::testing
