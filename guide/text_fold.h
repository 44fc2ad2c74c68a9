#pragma once

#include <string>
#include <string_view>

namespace rolmena::guide {

// The text with letter case and accents folded away, for comparing and
// searching: "Notícias" and "NOTICIAS" both give "noticias". UTF-8 in and
// out; a malformed byte is dropped.
std::string FoldText(std::string_view utf8);

}  // namespace rolmena::guide
