#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace platform {

// Allocator for the large working tables of the archive writers: hundreds of thousands of entries,
// filled once and dropped when the archive is written. A buffer of 2 MiB or more is mapped on its
// own, aligned to 2 MiB and marked for transparent huge pages, so that the kernel supplies it 2 MiB
// at a time instead of 4 KiB (faulting fresh pages in is most of the cost of filling such a table).
// Smaller buffers come from operator new. Where huge pages are off the buffer is an ordinary mapping.
namespace largebuffer {
inline constexpr size_t kThreshold = size_t(2) << 20;
void* allocate(size_t bytes);
void deallocate(void* p, size_t bytes);
} // namespace largebuffer

template <class T> struct LargeBufferAllocator {
    using value_type = T;
    LargeBufferAllocator() = default;
    template <class U> LargeBufferAllocator(const LargeBufferAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(largebuffer::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { largebuffer::deallocate(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargeBufferAllocator<U>&) const { return true; }
};

template <class T> using LargeVector = std::vector<T, LargeBufferAllocator<T>>;
using LargeByteString = std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>>;

} // namespace platform
