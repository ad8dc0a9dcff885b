#pragma once

#include "platform/foundation/values/Error.h"
#include "platform/foundation/values/LargeBufferAllocator.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

// One zlib stream (the format of zlibDeflate) compressed while its input is still being made: the
// producer appends the input in order, piece by piece, and a thread of this object deflates each
// batch as soon as it is complete, so that compressing overlaps making the rest. zlib's output does
// not depend on how its input is cut into deflate() calls: the bytes are exactly zlibDeflate's of the
// whole input at the same level.
//
// Threads and lifetimes: append and finish are called from one thread at a time (the producer's).
// The compressing thread starts with the first batch handed over (an input shorter than
// kEarlyBatchBytes is compressed in finish, on the producer's thread) and is joined by finish or by
// the destructor;
// the destructor drops an unfinished stream. append copies its bytes, so the producer's buffer may
// change as soon as it returns. A stream is finished once; appends after finish are refused.
//
// The batches and the output are buffers of the large-buffer allocator: a track's stream is
// megabytes, and memory faulted in 4 KiB at a time costs more than compressing into it.
class ZlibDeflateStream {
public:
    explicit ZlibDeflateStream(int level = -1);
    ~ZlibDeflateStream();
    ZlibDeflateStream(const ZlibDeflateStream&) = delete;
    ZlibDeflateStream& operator=(const ZlibDeflateStream&) = delete;

    void append(const char* data, size_t size);
    // The whole stream; nullopt with *error when zlib refused (bad level, out of memory).
    std::optional<LargeByteString> finish(Error* error = nullptr);

    // Bytes gathered before a batch goes to the compressing thread (one huge page).
    static constexpr size_t kBatchBytes = largebuffer::kThreshold;
    // A batch goes sooner, once it holds this much, when nothing waits for the compressing thread
    // (or it has not started): compressing starts on the front of a long input while the rest is
    // made, and keeps up with a producer slower than itself, instead of waiting for a full batch.
    static constexpr size_t kEarlyBatchBytes = size_t(256) << 10;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
