// The compressed track of an activity. The first byte chooses what the rest is: the stored
// (zlib-compressed) blob as it is, or the archive inside it, compressed here first so that the
// fuzzer reaches the track decoding without having to produce valid deflate data. A blob refused
// says why; a track read, stored again, reads back as it was.
#include "fuzz/support/FuzzSupport.h"

#include "platform/foundation/values/Compression.h"
#include "src/core/model/Activity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray rest = fuzzsupport::bytes(data + 1, size - 1);
    const QByteArray blob = (data[0] & 1) ? platform::zlibDeflate(rest, 1).value_or(QByteArray()) : rest;
    platform::Error error;
    const std::optional<TrackPointVector> track = Activity::trackFromCompressedData(blob, &error);
    if (!track) {
        fuzzsupport::require(error.isSet() && !error.text.isEmpty(), "a refused track says why");
        return 0;
    }
    // What was read is a track the program itself can store: compressed again, it reads back whole.
    // A damaged track may hold values that are not numbers (a NaN longitude), which are kept as they
    // were read and never equal themselves: such a track is compared by what it stores.
    const QByteArray stored = Activity::compressedTrackData(*track, false);
    const std::optional<TrackPointVector> again = Activity::trackFromCompressedData(stored);
    fuzzsupport::require(again && (*again == *track || Activity::compressedTrackData(*again, false) == stored),
                         "a track read, stored again, reads back as it was");
    return 0;
}
