#pragma once

#include <mutex>
#include <utility>

namespace platform {

// Once-only initialisation: the first caller runs fn, concurrent callers wait for it, later callers
// return at once. If fn throws, the next caller tries again.
using OnceFlag = std::once_flag;

template <class F>
void callOnce(OnceFlag& flag, F&& fn)
{
    std::call_once(flag, std::forward<F>(fn));
}

} // namespace platform
