#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rolmena::guide {

// The most programme text a listing entry holds.
inline constexpr std::size_t kListingTitleLength = 40;

// The text a listing entry keeps for a guide's title (UTF-8), as the engine
// keeps texts: Windows-1252, at most 40 characters, no double quote. A double
// quote becomes an apostrophe; a character the code page lacks becomes its
// nearest Latin form ("Ελλάδα" → "Ellada", "Łódź" → "Lódz") or, having none
// (an emoji), is left out; control characters and runs of spaces become one
// space; a longer title is cut after the last whole word that fits.
std::string ListingTitle(std::string_view utf8Title);

// A text holding characters the listing cannot keep ("Παρουσιάστε"), in the
// letters ListingTitle gives them ("Parousiaste"), whole and in UTF-8: what
// a row shows of it, for the search to find. Empty when the listing keeps
// every character of the text as it is.
std::string LatinForm(std::string_view utf8);

}  // namespace rolmena::guide
