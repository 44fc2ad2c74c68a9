// Titles that name no programme, and what is shown in their place.
#include "guide/shown_title.h"

#include <gtest/gtest.h>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

// Each row pairs a title with whether IsNoTitle must take it as a filler. The false rows open with
// the same words as fillers ("Sem", "A", "Programa"), so matching on the first word alone would
// fail them. The true rows check that letter case, missing accents, extra spaces, a final dot and
// a trailing "(Rep.)" do not hide a filler.
TEST(ShownTitleTest, TellsFillersFromTitles) {
    const struct {
        const char* title;
        bool noTitle;
    } cases[] = {
        {"", true},
        {"Sem título", true},
        {"SEM TITULO", true},
        {"Sem informação", true},
        {"Sem programação", true},
        {"A definir", true},
        {"Programa a confirmar", true},
        {"Programação a confirmar", true},
        {"Informação não disponível", true},
        {"  sem   título. ", true},
        {"Sem título (Rep.)", true},
        {"(Rep.)", true},
        {"Sem Censura", false},
        {"A Definição", false},
        {"Confirmado", false},
        {"Sem Limites - Ep. 4", false},
        {"Programa do Jô", false},
        {"24 Horas", false},
        {"Indisponível Amanhã", false},
    };
    for (const auto& c : cases) {
        // Streaming the title names the failing row in the message.
        EXPECT_EQ(guide::IsNoTitle(c.title), c.noTitle) << c.title;
    }
}

// A filler is replaced by the channel's first display name and the start in the given zone. A
// channel with no display names shows its id instead. A real title comes back unchanged.
TEST(ShownTitleTest, ShowsTheChannelAndTheStartInPlaceOfAFiller) {
    guide::Channel globo;
    globo.id = "globo.br";
    globo.displayNames = {"Globo", "13"};
    guide::Channel bare;
    bare.id = "canal7.pt";
    // 23:30 UTC is 20:30 in Brasília.
    const guide::Instant start(std::chrono::seconds(Utc(2024, 3, 10, 23, 30)));
    // This zone answers minus three hours for every instant, so the 23:30 UTC start is shown as
    // 20:30.
    const struct FixedZone : ZoneRules {
        std::chrono::seconds OffsetAt(std::chrono::sys_seconds) const override {
            return std::chrono::hours(-3);
        }
    } brasilia;
    EXPECT_EQ(guide::ShownTitle("Sem título", globo, start, brasilia), "Globo, 20:30");
    EXPECT_EQ(guide::ShownTitle("A definir", bare, start, UtcZone()), "canal7.pt, 23:30");
    EXPECT_EQ(guide::ShownTitle("Jornal Nacional", globo, start, brasilia), "Jornal Nacional");
}

}  // namespace
}  // namespace rolmena::testing
