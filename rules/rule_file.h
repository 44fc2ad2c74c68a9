#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_zone.h"
#include "rules/rule.h"

// A member's rules between runs: "<name>.regras" beside the listing, UTF-8
// text that people can read and write, one [regra] section per rule:
//
//   [regra]
//   nome = Novelas
//   palavras = dona de mim
//   onde = só no título                      (or: título, subtítulo e descrição)
//   expressão regular = não                  (sim: "palavras" is a pattern for the title)
//   canais = todos                           (or catalogue numbers: 4, 5, 12)
//   dias = todos                             (or: seg, ter, qua, qui, sex)
//   horário = das 20:00 às 23:30             (or: qualquer)
//   sem as palavras = reprise
//   ação = adicionar como Normal             (adicionar como Especial, só marcar no guia)
//   só episódios novos = sim
//   excluída = 2026-05-04 21:30 -03:00 | canal 4 | dona de mim
//
// Keys and words such as "sim", "todos" or "seg" are read with case and
// accents ignored; a missing key keeps its default (shown above first).
// "excluída" may repeat, one showing each: its start, its channel ("canal
// 4", or "canal do guia globo.br" for one the catalogue lacks) and its series
// key. Lines that cannot be read are passed over and named.
namespace rolmena::rules {

inline constexpr std::string_view kRuleFileExtension = ".regras";

// The member's rule file: the name (Windows-1252, as the roster keeps it)
// followed by ".regras". Throws UnsafeNameError for a name that is no plain
// file name (see IsPlainFileName) or too long for one with this ending.
std::filesystem::path RuleFile(const std::filesystem::path& dataDirectory, std::string_view name);

struct RuleFileContents {
    std::vector<Rule> rules;
    // Each line passed over and why, in Portuguese: "linha 7: dia da semana
    // desconhecido “sabado”". A file with problems did not read back
    // cleanly: the caller copies it aside before it is first written over.
    std::vector<std::string> problems;
    bool Clean() const { return problems.empty(); }
};

// Reads whatever text it is given, without failing.
RuleFileContents ParseRules(std::string_view text);
// The text of the rules; ParseRules reads it back to the same rules. Start
// times of excluded showings are written in the zone's wall clock.
std::string FormatRules(const std::vector<Rule>& rules, const ZoneRules& zone);

// No file reads as no rules, cleanly. Throws FileError when the file is
// there but cannot be read; the caller then keeps what it had.
RuleFileContents ReadRuleFile(const std::filesystem::path& path);
// Writes through a temporary file that replaces the old one only once it is
// on the disk (ReplaceFile). Throws FileError.
void WriteRuleFile(const std::filesystem::path& path, const std::vector<Rule>& rules,
                   const ZoneRules& zone);

}  // namespace rolmena::rules
