#pragma once

#include <algorithm>
#include <cstddef>

namespace platform {

// The text formatC("%.<precision>f") gives for a double (sign only when negative, "nan" and "inf"
// for values that are no numbers), written as ASCII bytes straight into a character buffer: for
// loops that build machine-read texts in bulk, where appending piece by piece to a string costs
// more than the digits themselves (an import writes several for every track point).

// The bytes writeFixedC may use for a precision: a sign, the 309 digits of the largest double, the
// point and the decimals (precisions above 350 are written as 350).
constexpr size_t fixedCTextRoom(int precision)
{
    return 1 + 309 + 1 + size_t(std::clamp(precision, 0, 350));
}

// Writes v at `out`, which must have fixedCTextRoom(precision) bytes of room, and answers the end
// of the text. No terminating zero.
char* writeFixedC(char* out, double v, int precision);

} // namespace platform
