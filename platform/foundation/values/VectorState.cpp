#include "platform/foundation/values/VectorState.h"

namespace platform {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

__attribute__((target("avx"))) void vectorStateZeroUpper()
{
    __builtin_ia32_vzeroupper();
}

// Read during static initialisation, possibly before the runtime's own processor probe has run.
const bool kVectorStateHasAvx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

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
