/*
 * Zeroes the upper halves of the YMM registers where the processor has AVX, checked once at
 * start-up, and does nothing on other builds.
 */
#include "platform/foundation/VectorState.h"

namespace platform {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

__attribute__((target("avx"))) void vectorStateZeroUpper()
{
    __builtin_ia32_vzeroupper();
}

const bool kVectorStateHasAvx = __builtin_cpu_supports("avx");

} // namespace

void clearUpperVectorState()
{
    if (kVectorStateHasAvx)
        vectorStateZeroUpper();
}

#else

void clearUpperVectorState() {}

#endif

} // namespace platform
