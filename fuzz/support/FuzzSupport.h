#pragma once

// What every fuzz target shares. The support library defines LLVMFuzzerInitialize, which calls
// setUp() once before the first input, both under libFuzzer and in the replay program; a target
// does its own one-time work in a function-local static inside LLVMFuzzerTestOneInput.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Silences the log (set BR_FUZZ_VERBOSE=1 to see it), points settings and resources at private
// places and selects the offscreen platform, so that a run touches nothing of the user's; then
// registers every archive class, as the program does at start-up.
void setUp();

// A property a target checks of what it read (a round trip, for example): when it does not hold,
// names it on stderr and aborts, which libFuzzer reports as a finding and fails a replay test.
[[noreturn]] void fail(const char* property);
inline void require(bool holds, const char* property)
{
    if (!holds) fail(property);
}

// The input as bytes without a copy. The buffer is exactly the input: reading past its end is
// caught by AddressSanitizer (a copied QByteArray would hide one byte behind its terminator).
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace fuzzsupport
