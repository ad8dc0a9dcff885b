// Segment descriptions from the web service: the input is read both as an encoded polyline and as
// a JSON document whose objects (or array of objects) become segments; every segment made is then
// matched against a track that follows its own line, so fuzzed lengths and boxes reach the matcher.
#include "fuzz/support/FuzzSupport.h"

#include "src/core/segments/KesaPolyline.h"
#include "src/core/segments/KesaSegment.h"

#include "platform/foundation/values/JsonValue.h"

namespace {

void matchAgainstOwnLine(const KesaSegment& segment)
{
    TrackPointVector track;
    double t = 0;
    for (const auto& coordinate : segment.track()) {
        track.push_back(TrackPoint::initWithGPSTime(platform::Date(t), 0, coordinate->latitude(),
                                                    coordinate->longitude(), 0, {}, {}, {}, {}, {}, {}));
        t += 1;
    }
    (void)segment.isContainedInTrack(track);
    (void)segment.category();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    (void)KesaMakeCoordinatesFromPolyline(QString::fromUtf8(input), nullptr);

    const auto document = platform::valueFromJson(input);
    if (!document) return 0;
    const auto take = [](const platform::Value& description) {
        if (!description.isDictionary()) return;
        if (const auto segment = KesaSegment::segmentWithStravaJSON(description.toDictionary())) {
            fuzzsupport::require(segment->stravaId().has_value() && !segment->uniqueId().isEmpty(), "a segment read has its service id and an id");
            fuzzsupport::require(segment->track().size() >= 3, "a segment read has a line of three points or more");
            matchAgainstOwnLine(*segment);
        }
    };
    if (document->isArray()) {
        for (const auto& entry : document->toArray()) take(entry);
    } else {
        take(*document);
    }
    return 0;
}
