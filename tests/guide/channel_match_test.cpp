#include "guide/channel_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channels.h"
#include "core/win1252.h"

namespace rolmena::testing {
namespace {

using guide::CatalogueMatcher;
using guide::Channel;

Channel GuideChannel(std::vector<std::string> names) {
    Channel channel;
    channel.id = "x";
    channel.number = guide::NumberFromDisplayNames(names);
    channel.displayNames = std::move(names);
    channel.described = true;
    return channel;
}

std::string Matched(const CatalogueMatcher& matcher, const std::vector<std::string>& catalogue,
                    std::vector<std::string> names) {
    const std::optional<std::size_t> entry = matcher.Match(GuideChannel(std::move(names)));
    return entry ? win1252::ToUtf8(catalogue[*entry]) : "sem correspondência";
}

// Channel names as Brazilian guides write them, against the built-in
// catalogue.
TEST(ChannelMatchTest, FindsBrazilianChannelsInTheBuiltInCatalogue) {
    const std::vector<std::string>& catalogue = DefaultChannelList();
    const CatalogueMatcher matcher(catalogue);
    const struct {
        std::vector<std::string> names;
        const char* entry;
    } cases[] = {
        // By the number the guide gives, alone or in front of the name.
        {{"13", "Globo"}, "013 - Rede Globo"},
        {{"43 Globo News"}, "043 - Globo News"},
        {{"049 - HBO"}, "049 - HBO"},
        // By the whole name, with case, accents, spaces, punctuation and the
        // quality ending folded.
        {{"GloboNews HD"}, "043 - Globo News"},
        {{"Globo News"}, "043 - Globo News"},
        {{"Camara dos Deputados"}, "039 - Câmara dos Deputados"},
        {{"TV CÂMARA", "Câmara dos Deputados FHD"}, "039 - Câmara dos Deputados"},
        {{"MTV Brasil"}, "029 - MTV - Brasil"},
        {{"ESPN Brasil"}, "054 - ESPN -  Brasil"},
        {{"HBO 2"}, "050 - HBO2"},
        {{"HBO"}, "049 - HBO"},
        {{"TV Senado 4K"}, "041 - TV Senado"},
        {{"Rede Vida"}, "036 - Rede Vida"},
        // A number the catalogue lacks: the whole name still finds it.
        {{"501", "Rede Vida"}, "036 - Rede Vida"},
        // A part of a catalogue name is not the channel: the Greek M.tv is
        // no MTV Brasil, and the user says which SporTV is "SPO - Sportv".
        {{"M.tv"}, "sem correspondência"},
        {{"M.tv HD"}, "sem correspondência"},
        {{"SporTV HD"}, "sem correspondência"},
        {{"Telecine 1 HD"}, "sem correspondência"},
        {{"Multishow"}, "sem correspondência"},
        {{"ESPN"}, "sem correspondência"},
        {{"Brasil"}, "sem correspondência"},
        // None fits, or only loosely.
        {{"Discovery Kids"}, "sem correspondência"},
        {{"Globo"}, "sem correspondência"},
        {{"CNN International"}, "sem correspondência"},
        {{"HD"}, "sem correspondência"},
        {{}, "sem correspondência"},
        // The appointments entry is no channel of a guide.
        {{"0", "Compromissos"}, "sem correspondência"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "(no names)" : c.names.front());
        EXPECT_EQ(Matched(matcher, catalogue, c.names), c.entry);
    }
}

// Channel names as Portuguese guides write them, against a catalogue of a
// Portuguese operator.
TEST(ChannelMatchTest, FindsPortugueseChannelsInAUsersCatalogue) {
    std::vector<std::string> catalogue;
    for (const char* item :
         {"001 - RTP 1", "002 - RTP 2", "003 - SIC", "004 - TVI", "005 - SIC Notícias",
          "006 - RTP 3", "007 - CNN Portugal", "008 - Porto Canal", "009 - Sport TV 1",
          "010 - Sport TV 2", "011 - Canal Q", "012 - SIC Mulher", "012 - Canal Hollywood"}) {
        catalogue.push_back(win1252::FromUtf8Literal(item));
    }
    const CatalogueMatcher matcher(catalogue);
    const struct {
        std::vector<std::string> names;
        const char* entry;
    } cases[] = {
        {{"RTP1 HD"}, "001 - RTP 1"},
        {{"RTP 2"}, "002 - RTP 2"},
        {{"SIC"}, "003 - SIC"},
        {{"SIC HD", "SIC Internacional"}, "003 - SIC"},
        {{"SIC Noticias"}, "005 - SIC Notícias"},
        {{"SIC Notícias HD"}, "005 - SIC Notícias"},
        {{"TVI HD"}, "004 - TVI"},
        {{"CNN Portugal"}, "007 - CNN Portugal"},
        {{"Porto Canal"}, "008 - Porto Canal"},
        {{"Sport.TV 1"}, "009 - Sport TV 1"},
        {{"SPORT TV2 HD"}, "010 - Sport TV 2"},
        {{"Canal Q"}, "011 - Canal Q"},
        // The number is shared; the names choose between the two.
        {{"12", "Hollywood"}, "sem correspondência"},
        {{"12", "Canal Hollywood"}, "012 - Canal Hollywood"},
        {{"12 SIC Mulher"}, "012 - SIC Mulher"},
        {{"TVI Reality"}, "sem correspondência"},
        {{"RTP Memória"}, "sem correspondência"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        EXPECT_EQ(Matched(matcher, catalogue, c.names), c.entry);
    }
}

TEST(ChannelMatchTest, NumbersComeFromADisplayNameThatIsOneOrStartsWithOne) {
    const struct {
        std::vector<std::string> names;
        std::optional<int> number;
    } cases[] = {
        {{"13"}, 13},
        {{"Globo", " 13 "}, 13},
        {{"5 SIC"}, 5},
        {{"005 - SIC"}, 5},
        {{"7. Canal"}, 7},
        {{"3sat"}, std::nullopt},
        {{"24Kitchen"}, std::nullopt},
        {{"SIC"}, std::nullopt},
        {{"5 "}, 5},
        {{"123456"}, std::nullopt},
        {{"Globo", "13 Globo", "4"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        EXPECT_EQ(guide::NumberFromDisplayNames(c.names), c.number);
    }
}

}  // namespace
}  // namespace rolmena::testing
