/*
 * Turns an encoded polyline text into coordinates. The line reader takes numbers in pairs,
 * latitude step then longitude step, from the number decoder, which moves a shared byte position
 * forward. It adds the steps up and scales the sums to degrees. An error in any number discards
 * the whole line.
 */
#include "src/core/segments/KesaPolyline.h"

#include "platform/foundation/values/Error.h"

namespace {

// Subtracting 63 leaves 0 to 63: five data bits and, in bit 0x20, the mark that another byte
// follows.
constexpr int kAlphabetFirst = 63;
constexpr int kAlphabetLast = 126;
constexpr int kContinuationBit = 0x20;
constexpr int kMaximumBytesPerNumber = 7; // 7 x 5 bits hold any 32-bit value

bool fail(platform::Error* error, int code, const char* text)
{
    if (error) *error = platform::Error(QString::fromLatin1(kKesaPolylineErrorDomain), code, QString::fromLatin1(text));
    return false;
}

} // namespace

std::optional<int32_t> KesaDecodePolylineNumber(QByteArrayView bytes, int64_t* position, platform::Error* error)
{
    const int64_t count = bytes.size();
    if (*position >= count) return 0;
    uint64_t value = 0;
    int taken = 0;
    while (*position < count) {
        const int byte = static_cast<unsigned char>(bytes[*position]);
        if (byte < kAlphabetFirst || byte > kAlphabetLast) {
            fail(error, KesaPolylineErrorMalformed, "The line holds a character outside the polyline alphabet.");
            return std::nullopt;
        }
        if (taken == kMaximumBytesPerNumber) {
            fail(error, KesaPolylineErrorMalformed, "A number of the line is longer than 32 bits.");
            return std::nullopt;
        }
        const int chunk = byte - kAlphabetFirst;
        // The lowest five bits come first. Bytes 96 and 64 give chunks 33 and 1: 33 carries the
        // mark and the data 1, then 1 << 5 is added, making 33.
        value |= uint64_t(chunk & 0x1f) << (5 * taken);
        ++taken;
        ++*position;
        if (!(chunk & kContinuationBit)) break;
    }
    const auto bits = uint32_t(value);
    const auto shifted = int32_t(bits >> 1);
    // The lowest bit holds the sign: 33 is odd, its half is 16, and ~16 gives -17; an even 2 gives
    // 1.
    return (bits & 1) ? ~shifted : shifted;
}

std::optional<std::vector<GeoCoordinatePtr>> KesaMakeCoordinatesFromPolyline(const QString& polyline,
                                                                             platform::Error* error)
{
    const QByteArray utf8 = polyline.toUtf8();
    const QByteArrayView bytes(utf8);
    std::vector<GeoCoordinatePtr> coordinates;
    int64_t position = 0;
    int64_t latitudeSum = 0;
    int64_t longitudeSum = 0;
    while (position < bytes.size()) {
        const auto latitudeStep = KesaDecodePolylineNumber(bytes, &position, error);
        if (!latitudeStep) return std::nullopt;
        const auto longitudeStep = KesaDecodePolylineNumber(bytes, &position, error);
        if (!longitudeStep) return std::nullopt;
        // The sums stay integers, so rounding in the scaling to degrees does not add up along the
        // line.
        latitudeSum += *latitudeStep;
        longitudeSum += *longitudeStep;
        const double latitude = double(latitudeSum) * 1e-5;
        const double longitude = double(longitudeSum) * 1e-5;
        // The sums already include this point, so leaving it out does not shift the points after
        // it.
        if (latitude == 0 && longitude == 0) continue;
        if (int64_t(coordinates.size()) == kKesaPolylineMaximumCoordinates) {
            fail(error, KesaPolylineErrorTooLong, "The line holds more points than a segment may have.");
            return std::nullopt;
        }
        coordinates.push_back(GeoCoordinate::geoCoordinateWithLatitude(latitude, longitude, 0));
    }
    return coordinates;
}
