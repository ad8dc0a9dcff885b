#pragma once

#include "src/core/model/GeoCoordinate.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {
struct Error;
}

// Encoded polylines (precision 5), the line form of the segment descriptions a web service sends.
// Every number is a run of bytes 63..126; a byte below 95 ends the run. The reader is bounded: a
// line of more than kKesaPolylineMaximumCoordinates points, a byte outside the alphabet or a
// number longer than 32 bits is refused with an error instead of being read into nonsense.

inline constexpr const char* kKesaPolylineErrorDomain = "KesaPolylineErrorDomain";
enum KesaPolylineError : int { KesaPolylineErrorMalformed = 1, KesaPolylineErrorTooLong = 2 };

// A line the service sends has a few thousand points; anything past this is not a segment.
inline constexpr int64_t kKesaPolylineMaximumCoordinates = 50000;

// One zigzag number starting at *position (advanced past its bytes). A number cut by the end of the
// text ends there. 0 when *position is at or past the end. nullopt (and *error) for a byte outside
// the alphabet or more than seven bytes (35 bits) in one number.
std::optional<int32_t> KesaDecodePolylineNumber(QByteArrayView bytes, int64_t* position, platform::Error* error);

// The coordinates of the line (altitude 0); a point whose latitude and longitude are both exactly 0
// is left out. An empty vector when the line holds no point; nullopt (and *error) for malformed or
// overlong input.
std::optional<std::vector<GeoCoordinatePtr>> KesaMakeCoordinatesFromPolyline(const QString& polyline,
                                                                             platform::Error* error);
