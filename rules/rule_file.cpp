/*
 * Reads and writes a member's rule file. ParseRules splits the text with ParseSections, accepts
 * only "regra" sections, and hands each key's value to a Reading, which either fills one Rule
 * field or appends a "linha N" problem. A problem never stops the parse: the bad line is passed
 * over and the field keeps what it held before. FormatRules writes each rule back with the same
 * keys and words the parser accepts, and writes excluded showings' starts in the zone's wall
 * clock. RuleFile derives the path from ListingFile, and ReadRuleFile and WriteRuleFile tie
 * parsing and formatting to ReadTextFile and ReplaceFile.
 */
#include "rules/rule_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "core/data_files.h"
#include "core/durable_file.h"
#include "core/win1252.h"
#include "guide/series_key.h"
#include "rules/section_file.h"

namespace rolmena::rules {

namespace fs = std::filesystem;

namespace {

// Short day words accepted when reading, indexed from Sunday (0) to Saturday (6); bit `day` of
// Rule::weekdays stands for the same index.
constexpr std::array<std::string_view, 7> kWeekdayWords = {"dom", "seg", "ter", "qua",
                                                           "qui", "sex", "sab"};
// Full day names, also accepted; they are written without accents because they are compared
// against folded text.
constexpr std::array<std::string_view, 7> kWeekdayNames = {"domingo", "segunda", "terca", "quarta",
                                                           "quinta",  "sexta",   "sabado"};
// The forms FormatRules writes, with the accent kept on "sáb"; reading folds it to "sab", which
// matches kWeekdayWords, so a written file reads back.
constexpr std::array<std::string_view, 7> kWeekdayShown = {"dom", "seg", "ter", "qua",
                                                           "qui", "sex", "sáb"};

// The views point into `folded`, so the caller must keep that string alive while it uses them.
std::vector<std::string_view> WordsOf(std::string_view folded) {
    std::vector<std::string_view> words;
    guide::ForEachWord(folded, [&words](std::string_view word) { words.push_back(word); });
    return words;
}

// Gives a value only when the whole word parses as an int: "4a" and "" give nullopt, and so does a
// number too large for int, which from_chars reports as out of range. from_chars also accepts a
// leading minus, so callers check the range themselves.
std::optional<int> NumberOf(std::string_view word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

std::string Quoted(std::string_view text) {
    return "“" + std::string(text) + "”";
}

// Correct only for 0..99; WindowText passes hours of at most 23 and minutes of at most 59, so 7
// gives "07".
std::string TwoDigits(int value) {
    return std::string{char('0' + value / 10), char('0' + value % 10)};
}

// Turns minutes since midnight back into text: a window of {1230, 1410} gives "das 20:30 às
// 23:30", which Window reads back to the same numbers.
std::string WindowText(const StartWindow& window) {
    return "das " + TwoDigits(window.from / 60) + ":" + TwoDigits(window.from % 60) + " às " +
           TwoDigits(window.to / 60) + ":" + TwoDigits(window.to % 60);
}

// The id after "canal do guia", as the guide writes it, letter case and
// all: what follows the first three words.
std::string GuideChannelId(std::string_view channel) {
    // Each pass skips the spaces before a word and stops on the space that ends it. For "canal do
    // guia globo.br" the passes stop at 5, 8 and 13, so the id is the text from the space at 13
    // onward, passed through OneLine. Fewer than three words, or nothing after the third, leaves
    // npos and gives an empty id.
    std::size_t at = 0;
    for (int word = 0; word < 3 && at != std::string_view::npos; ++word) {
        at = channel.find_first_not_of(' ', at);
        at = at == std::string_view::npos ? at : channel.find(' ', at);
    }
    return at == std::string_view::npos ? std::string() : OneLine(channel.substr(at));
}

// What one value says, or the problem with it.
struct Reading {
    // Every method writes its field only when the whole value reads. On a problem it returns
    // early, so the field keeps its default or the value from an earlier line with the same key.
    Rule& rule;
    std::vector<std::string>& problems;
    // The entry's line, put into every problem through LineProblem.
    std::size_t line;

    void Problem(std::string_view what) { problems.push_back(LineProblem(line, what)); }

    // Accepts both the full phrase FormatRules writes and a short word. The comma in "título,
    // subtítulo e descrição" is gone after folding, since only the words are compared.
    void Where(std::string_view value) {
        const std::string folded = guide::FoldedWords(value);
        if (folded == "so no titulo" || folded == "titulo") {
            rule.where = Where::Title;
        } else if (folded == "titulo subtitulo e descricao" || folded == "tudo") {
            rule.where = Where::AllTexts;
        } else {
            Problem("onde procurar desconhecido " + Quoted(value) +
                    " (só no título, ou título, subtítulo e descrição)");
        }
    }

    void YesNo(std::string_view value, bool& into) {
        const std::string folded = guide::FoldedWords(value);
        if (folded == "sim") {
            into = true;
        } else if (folded == "nao") {
            into = false;
        } else {
            Problem("esperava sim ou não, e não " + Quoted(value));
        }
    }

    void Channels(std::string_view value) {
        const std::string folded = guide::FoldedWords(value);
        std::vector<int> channels;
        if (folded != "todos") {
            for (const std::string_view word : WordsOf(folded)) {
                const auto number = NumberOf(word);
                if (!number || *number < 0 || *number > 999) {
                    Problem("canal inválido " + Quoted(word));
                    return;
                }
                if (std::find(channels.begin(), channels.end(), *number) == channels.end()) {
                    channels.push_back(*number);
                }
            }
        }
        rule.channels = std::move(channels);
    }

    void Weekdays(std::string_view value) {
        const std::string folded = guide::FoldedWords(value);
        if (folded == "todos") {
            rule.weekdays = kEveryWeekday;
            return;
        }
        std::uint8_t weekdays = 0;
        if (folded != "nenhum") {
            for (const std::string_view word : WordsOf(folded)) {
                if (word == "feira") {
                    continue;  // "segunda-feira"
                }
                std::size_t day = 0;
                while (day < 7 && word != kWeekdayWords[day] && word != kWeekdayNames[day]) {
                    ++day;
                }
                if (day == 7) {
                    Problem("dia da semana desconhecido " + Quoted(word));
                    return;
                }
                weekdays |= std::uint8_t(1u << day);
            }
        }
        rule.weekdays = weekdays;
    }

    // Takes exactly four numbers and skips the linking words. Any other word empties the list, so
    // the size check rejects the value. "das 20:00 às 23:30" gives the numbers 20, 0, 23 and 30,
    // which become the window {1200, 1410}.
    void Window(std::string_view value) {
        const std::string folded = guide::FoldedWords(value);
        if (folded == "qualquer" || folded.empty()) {
            rule.window.reset();
            return;
        }
        std::vector<int> numbers;
        for (const std::string_view word : WordsOf(folded)) {
            if (const auto number = NumberOf(word)) {
                numbers.push_back(*number);
            } else if (word != "das" && word != "de" && word != "as" && word != "a" &&
                       word != "ate") {
                numbers.clear();
                break;
            }
        }
        if (numbers.size() != 4 || numbers[0] > 23 || numbers[1] > 59 || numbers[2] > 23 ||
            numbers[3] > 59) {
            Problem("horário inválido " + Quoted(value) + " (como “das 20:00 às 23:30”)");
            return;
        }
        rule.window = StartWindow{numbers[0] * 60 + numbers[1], numbers[2] * 60 + numbers[3]};
    }

    // The long phrases are what FormatRules writes; the one-word forms are shorthand for people
    // editing the file.
    void Action(std::string_view value) {
        const std::string folded = guide::FoldedWords(value);
        if (folded == "adicionar como normal" || folded == "normal") {
            rule.action = RuleAction::AddNormal;
        } else if (folded == "adicionar como especial" || folded == "especial") {
            rule.action = RuleAction::AddSpecial;
        } else if (folded == "so marcar no guia" || folded == "marcar") {
            rule.action = RuleAction::MarkOnly;
        } else {
            Problem("ação desconhecida " + Quoted(value) +
                    " (adicionar como Normal, adicionar como Especial ou só marcar no guia)");
        }
    }

    // Splits the value at every '|'. On the last field `bar` is npos, so `bar - at` is very large
    // and substr takes the rest of the text.
    void Excluded(std::string_view value) {
        // "2026-05-04 21:30 -03:00 | canal 4 | dona de mim"
        std::vector<std::string_view> fields;
        for (std::size_t at = 0;;) {
            const std::size_t bar = value.find('|', at);
            fields.push_back(value.substr(at, bar - at));
            if (bar == std::string_view::npos) {
                break;
            }
            at = bar + 1;
        }
        if (fields.size() != 3) {
            Problem("programa excluído sem “início | canal | série”");
            return;
        }
        ExcludedShowing showing;
        const auto start = ReadLocalTimeText(fields[0]);
        if (!start) {
            Problem("início inválido " + Quoted(OneLine(fields[0])) +
                    " (como “2026-05-04 21:30 -03:00”)");
            return;
        }
        showing.start = *start;
        const std::string channel = OneLine(fields[1]);
        const std::string foldedChannel = guide::FoldedWords(channel);
        const std::vector<std::string_view> channelWords = WordsOf(foldedChannel);
        constexpr std::string_view kGuideChannel = "canal do guia ";
        // "canal N" names a catalogue number up to 999. Any other channel must start with "canal
        // do guia" and have an id after it, which is kept with its original letter case.
        if (channelWords.size() == 2 && channelWords[0] == "canal" && NumberOf(channelWords[1]) &&
            *NumberOf(channelWords[1]) <= 999) {
            showing.channel = NumberOf(channelWords[1]);
        } else if (const std::string id = GuideChannelId(channel);
                   foldedChannel.starts_with(kGuideChannel) && !id.empty()) {
            showing.guideChannel = id;
        } else {
            Problem("canal inválido " + Quoted(channel) +
                    " (como “canal 4” ou “canal do guia globo.br”)");
            return;
        }
        // The series key is kept folded; FormatRules writes it back unchanged through OneLine.
        showing.seriesKey = guide::FoldedWords(fields[2]);
        rule.excludedShowings.push_back(std::move(showing));
    }
};

}  // namespace

// The length limit counts UTF-8 bytes of the name plus ".regras": a 249-byte name plus 7 bytes is
// 256 and throws. The rest of the path comes from ListingFile.
fs::path RuleFile(const fs::path& dataDirectory, std::string_view name) {
    constexpr std::size_t kLongestFileName = 255;
    if (win1252::ToUtf8(name).size() + kRuleFileExtension.size() > kLongestFileName) {
        throw UnsafeNameError(std::string(name));
    }
    // The listing file's name with another ending; "" gives ".pgl" there.
    const fs::path listing = ListingFile(dataDirectory, name);
    std::u8string file = listing.filename().u8string();
    // Cuts the listing extension's length off the end of the listing file name before appending
    // the rule ending.
    file.resize(file.size() - kListingExtension.size());
    const std::string_view ending = kRuleFileExtension;
    return listing.parent_path() / (file + std::u8string(ending.begin(), ending.end()));
}

// Keys arrive from ParseSections already folded, so "expressão regular" is matched as "expressao
// regular". A section with another name is reported and skipped, but every "regra" section yields
// a Rule, even one full of problems.
RuleFileContents ParseRules(std::string_view text) {
    SectionText sections = ParseSections(text);
    RuleFileContents contents;
    contents.problems = std::move(sections.problems);
    for (const Section& section : sections.sections) {
        if (section.name != "regra") {
            contents.problems.push_back(
                LineProblem(section.line, "seção desconhecida " + Quoted(section.name)));
            continue;
        }
        Rule rule;
        // A rule with no usable "palavras" is still kept and only flagged; Find reports such a
        // rule again when it is used.
        bool hasWords = false;
        std::set<std::string> seen;
        for (const SectionEntry& entry : section.entries) {
            Reading reading{rule, contents.problems, entry.line};
            // "excluida" is exempt because each line adds one showing. Any other repeated key is
            // reported, and the later line still overwrites the earlier one.
            if (entry.key != "excluida" && !seen.insert(entry.key).second) {
                reading.Problem(Quoted(entry.key) + " repetido; vale o último");
            }
            if (entry.key == "nome") {
                rule.name = entry.value;
            } else if (entry.key == "palavras") {
                rule.words = entry.value;
                // A later empty "palavras" line clears the flag set by an earlier one.
                hasWords = !entry.value.empty();
            } else if (entry.key == "onde") {
                reading.Where(entry.value);
            } else if (entry.key == "expressao regular") {
                reading.YesNo(entry.value, rule.regularExpression);
            } else if (entry.key == "canais") {
                reading.Channels(entry.value);
            } else if (entry.key == "dias") {
                reading.Weekdays(entry.value);
            } else if (entry.key == "horario") {
                reading.Window(entry.value);
            } else if (entry.key == "sem as palavras") {
                rule.excludedWords = entry.value;
            } else if (entry.key == "acao") {
                reading.Action(entry.value);
            } else if (entry.key == "so episodios novos") {
                reading.YesNo(entry.value, rule.onlyNewEpisodes);
            } else if (entry.key == "excluida") {
                reading.Excluded(entry.value);
            } else {
                reading.Problem("chave desconhecida " + Quoted(entry.key));
            }
        }
        if (!hasWords) {
            contents.problems.push_back(LineProblem(section.line, "regra sem palavras"));
        }
        contents.rules.push_back(std::move(rule));
    }
    return contents;
}

// Writes every key of each rule except "nome" and "sem as palavras", which are left out when
// empty. Every value written is one that ParseRules accepts.
std::string FormatRules(const std::vector<Rule>& rules, const ZoneRules& zone) {
    std::string text =
        "# Séries e favoritos (Rolmena): as regras de um membro da casa.\n"
        "# Cada regra começa com [regra]; cada linha \"chave = valor\" diz o que ela\n"
        "# procura no guia e o que faz com cada programa que encontra.\n";
    for (const Rule& rule : rules) {
        text += "\n[regra]\n";
        if (!rule.name.empty()) {
            text += "nome = " + OneLine(rule.name) + "\n";
        }
        text += "palavras = " + OneLine(rule.words) + "\n";
        text += rule.where == Where::Title ? "onde = só no título\n"
                                           : "onde = título, subtítulo e descrição\n";
        text += rule.regularExpression ? "expressão regular = sim\n" : "expressão regular = não\n";
        text += "canais = ";
        if (rule.channels.empty()) {
            text += "todos";
        }
        for (std::size_t i = 0; i < rule.channels.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(rule.channels[i]);
        }
        text += "\ndias = ";
        // All bits set, no bits set, or the listed days; for example, weekdays of 10 are written
        // as "seg, qua".
        if (rule.weekdays == kEveryWeekday) {
            text += "todos";
        } else if (rule.weekdays == 0) {
            text += "nenhum";
        } else {
            bool first = true;
            for (std::size_t day = 0; day < 7; ++day) {
                if ((rule.weekdays >> day) & 1) {
                    text += (first ? "" : ", ") + std::string(kWeekdayShown[day]);
                    first = false;
                }
            }
        }
        text += "\nhorário = " + (rule.window ? WindowText(*rule.window) : "qualquer") + "\n";
        if (!rule.excludedWords.empty()) {
            text += "sem as palavras = " + OneLine(rule.excludedWords) + "\n";
        }
        switch (rule.action) {
            case RuleAction::AddNormal:
                text += "ação = adicionar como Normal\n";
                break;
            case RuleAction::AddSpecial:
                text += "ação = adicionar como Especial\n";
                break;
            case RuleAction::MarkOnly:
                text += "ação = só marcar no guia\n";
                break;
        }
        text += rule.onlyNewEpisodes ? "só episódios novos = sim\n" : "só episódios novos = não\n";
        for (const ExcludedShowing& showing : rule.excludedShowings) {
            text += "excluída = " + LocalTimeText(showing.start, zone) + " | ";
            // A showing with a catalogue number is written as "canal N"; without one, its guide
            // channel id follows "canal do guia", the two forms Excluded accepts.
            text += showing.channel ? "canal " + std::to_string(*showing.channel)
                                    : "canal do guia " + OneLine(showing.guideChannel);
            text += " | " + OneLine(showing.seriesKey) + "\n";
        }
    }
    return text;
}

RuleFileContents ReadRuleFile(const fs::path& path) {
    const std::optional<std::string> text = ReadTextFile(path);
    // When ReadTextFile gives no text, the result is empty contents with no problems, so Clean()
    // holds.
    return text ? ParseRules(*text) : RuleFileContents{};
}

void WriteRuleFile(const fs::path& path, const std::vector<Rule>& rules, const ZoneRules& zone) {
    // The whole text is formatted before ReplaceFile is called, so a FileError leaves the old file
    // as it was.
    ReplaceFile(path, FormatRules(rules, zone));
}

}  // namespace rolmena::rules
