#pragma once

#include <string_view>

namespace rolmena {

// The lenient reading of a number inside a text: spaces before it are passed
// over, then its leading decimal digits are the value; 0 when there are none.
// Values too large for an int stop at the largest int.
int LenientNumber(std::string_view text);

}  // namespace rolmena
