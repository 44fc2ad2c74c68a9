/*
 * Reads the leading decimal digits after any spaces. The value saturates at the largest int
 * instead of overflowing.
 */
#include "core/lenient_number.h"

#include <limits>

namespace rolmena {

int LenientNumber(std::string_view text) {
    constexpr int kLargest = std::numeric_limits<int>::max();
    std::size_t pos = text.find_first_not_of(' ');
    int value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        // The check runs before multiplying. With value 214748364 and digit 8, (2147483647 - 8) /
        // 10 is 214748363, so the result stops at the largest int.
        if (value > (kLargest - digit) / 10) {
            return kLargest;
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace rolmena
