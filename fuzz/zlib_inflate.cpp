// Inflating a zlib stream: the whole-buffer path must give zlib's streaming answer byte for byte
// whenever both decode the stream, and never more than the bound. The first byte chooses the
// bound (a power of two), so that the output guess, its growth and the bound itself are reached.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/values/Compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const qsizetype bound = qsizetype(1) << (data[0] % 24);
    const QByteArray stream = fuzzsupport::bytes(data + 1, size - 1);
    const auto whole = platform::zlibInflate(stream, bound);
    const auto streamed = platform::compression_detail::zlibInflateStreaming(stream, bound);
    if (whole) fuzzsupport::require(whole->size() <= bound, "the bound holds");
    if (whole && streamed) fuzzsupport::require(*whole == *streamed, "both paths inflate the same bytes");
    return 0;
}
