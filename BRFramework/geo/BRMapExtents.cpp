/*
 * Keeps a latitude and longitude rectangle as a south-west and a north-east corner, and does the
 * arithmetic on it: building, growing, scaling, hit tests and conversion to and from points of a
 * view. Building from tracks or from other extents and growing in place all run through
 * CoordinateUnion, which collects coordinates and yields nothing when it received none. The
 * corners are shared pointers that may be null, so code that reaches into a corner checks it
 * first. The hit tests compare degrees as plain numbers and therefore need the south-west values
 * to be no greater than the north-east ones. The mapExtents functions hand back new objects, while
 * the two expand methods and initWithCoder change the object itself.
 */
#include "BRFramework/geo/BRMapExtents.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// In degrees, 0.00225 to each side of the centre. The full side of 0.0045 is about 500 m along a
// meridian; the same figure is used for longitude, so the box gets narrower on the ground away
// from the equator.
constexpr double kPointExtentsHalfSide = 0.0025 * 0.9;

// Grows two corner slots over a sequence of coordinates. The corners change through the plain
// setters only, so a union never wraps across the 180° meridian.
class CoordinateUnion {
public:
    // The first coordinate fills both corners, later ones only push an edge outwards. Adding (10,
    // 20) and then (5, 30) moves the south-west corner to (5, 20) and the north-east corner to
    // (10, 30). Altitudes are not compared.
    void add(const BRMapCoordinate* coordinate)
    {
        if (!coordinate) return;
        if (!m_southWest) {
            // Each slot takes its own copy: the setters below change the corner in place, which
            // must reach neither the caller's coordinate nor the other slot.
            m_southWest = coordinate->copy();
        } else {
            if (coordinate->isSouthOf(*m_southWest)) m_southWest->setLatitude(coordinate->latitude());
            if (coordinate->isWestOf(*m_southWest)) m_southWest->setLongitude(coordinate->longitude());
        }
        if (!m_northEast) {
            m_northEast = coordinate->copy();
        } else {
            if (coordinate->isNorthOf(*m_northEast)) m_northEast->setLatitude(coordinate->latitude());
            if (coordinate->isEastOf(*m_northEast)) m_northEast->setLongitude(coordinate->longitude());
        }
    }
    // Both corners go through the full comparison, so an extents with one missing corner still
    // contributes the other.
    void add(const BRMapExtents* extents)
    {
        if (!extents) return;
        add(extents->southWest().get());
        add(extents->northEast().get());
    }
    // One slot is enough to test, because the first coordinate added sets both.
    bool isEmpty() const { return !m_southWest; }
    // The result shares its corner objects with this union, so take it only after the last add.
    BRMapExtentsPtr extents() const
    {
        return isEmpty() ? nullptr : BRMapExtents::mapExtentsWithSouthWest(m_southWest, m_northEast);
    }
    const BRMapCoordinatePtr& southWest() const { return m_southWest; }
    const BRMapCoordinatePtr& northEast() const { return m_northEast; }

private:
    BRMapCoordinatePtr m_southWest;
    BRMapCoordinatePtr m_northEast;
};

QString describe(const BRMapCoordinatePtr& coordinate)
{
    return coordinate ? coordinate->description() : QStringLiteral("(null)");
}

} // namespace

BRMapExtents::BRMapExtents(BRMapCoordinatePtr southWest, BRMapCoordinatePtr northEast)
    : m_southWest(std::move(southWest)), m_northEast(std::move(northEast))
{
}

// Keeps the given corner objects without cloning or reordering them. A caller that changes a
// coordinate afterwards changes the extents too; copy() gives corners of their own.
BRMapExtentsPtr BRMapExtents::mapExtentsWithSouthWest(BRMapCoordinatePtr southWest, BRMapCoordinatePtr northEast)
{
    return std::make_shared<BRMapExtents>(std::move(southWest), std::move(northEast));
}

BRMapExtentsPtr BRMapExtents::fiveHundretMeterPointExtents(const BRMapCoordinate& coordinate)
{
    const double d = kPointExtentsHalfSide;
    const double latitude = coordinate.latitude(), longitude = coordinate.longitude();
    return mapExtentsWithSouthWest(
        BRMapCoordinate::mapCoordinateWithLatitude(latitude - d, longitude - d, coordinate.altitude()),
        BRMapCoordinate::mapCoordinateWithLatitude(latitude + d, longitude + d, coordinate.altitude()));
}

// Only the four degree values are stored. Altitudes are dropped, and initWithCoder sets them to 0.
void BRMapExtents::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeDouble(swLatitude(), kSouthWestLatitudeKey);
    coder.encodeDouble(swLongitude(), kSouthWestLongitudeKey);
    coder.encodeDouble(neLatitude(), kNorthEastLatitudeKey);
    coder.encodeDouble(neLongitude(), kNorthEastLongitudeKey);
}

bool BRMapExtents::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_southWest = std::make_shared<BRMapCoordinate>(coder.decodeDoubleForKey(kSouthWestLatitudeKey),
                                                    coder.decodeDoubleForKey(kSouthWestLongitudeKey), 0, true);
    m_northEast = std::make_shared<BRMapCoordinate>(coder.decodeDoubleForKey(kNorthEastLatitudeKey),
                                                    coder.decodeDoubleForKey(kNorthEastLongitudeKey), 0, true);
    // Both corners have been replaced by now, even when this returns false, so the former
    // rectangle is gone after a failed read.
    return !coder.hasFailed();
}

BRMapExtentsPtr BRMapExtents::copy() const
{
    return mapExtentsWithSouthWest(m_southWest ? m_southWest->copy() : nullptr,
                                   m_northEast ? m_northEast->copy() : nullptr);
}

double BRMapExtents::leadingDoubleValue(QStringView text) { return platform::leadingDoubleValue(text); }

// Expects south, west, north, east, as in "47.1,8.2,47.5,8.9". Empty parts count, so a trailing
// comma makes five parts and gives nullptr. Only the number of parts is checked here, not their
// content or order.
BRMapExtentsPtr BRMapExtents::mapExtentsWithText(const QString& text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) return nullptr;
    return mapExtentsWithSouthWest(
        BRMapCoordinate::mapCoordinateWithLatitude(leadingDoubleValue(parts[0]), leadingDoubleValue(parts[1]), 0),
        BRMapCoordinate::mapCoordinateWithLatitude(leadingDoubleValue(parts[2]), leadingDoubleValue(parts[3]), 0));
}

BRMapExtentsPtr BRMapExtents::mapExtentsByApplyingOffsetLatitude(double deltaLatitude, double deltaLongitude,
                                                                 double deltaAltitude) const
{
    auto offset = [&](const BRMapCoordinatePtr& corner) -> BRMapCoordinatePtr {
        return corner ? corner->mapCoordinateWithOffsetLatitude(deltaLatitude, deltaLongitude, deltaAltitude)
                      : nullptr;
    };
    return mapExtentsWithSouthWest(offset(m_southWest), offset(m_northEast));
}

// Scales around the centre by moving each edge half of the change in span. With a span of 4 and a
// factor of 2 the offset is (8 - 4) * 0.5 = 2 on each side, giving 8; a factor of 0.5 gives -1 and
// pulls the edges inwards.
BRMapExtentsPtr BRMapExtents::mapExtentsByApplyingScalingSpan(double factor) const
{
    const double dLat = (factor * latitudeSpan() - latitudeSpan()) * 0.5;
    const double dLon = (longitudeSpan() * factor - longitudeSpan()) * 0.5;
    auto corner = [](const BRMapCoordinatePtr& c, double lat, double lon) -> BRMapCoordinatePtr {
        return c ? c->mapCoordinateWithOffsetLatitude(lat, lon, 0) : nullptr;
    };
    auto result = mapExtentsWithSouthWest(corner(m_southWest, -dLat, -dLon), corner(m_northEast, dLat, dLon));
    platform::logText(QStringLiteral("Old: %1\nNew: %2").arg(description(), result->description()));
    return result;
}

BRMapExtentsPtr BRMapExtents::mapExtentsWithTracks(std::span<const std::vector<BRMapCoordinatePtr>> tracks)
{
    CoordinateUnion coordinates;
    for (const auto& track : tracks)
        for (const auto& coordinate : track) coordinates.add(coordinate.get());
    return coordinates.extents();
}

// Both indexes are inclusive, and last is cut to the end of the track: with 5 points, 3 to 10
// covers points 3 and 4.
BRMapExtentsPtr BRMapExtents::mapExtentsWithTrack(std::span<const BRMapCoordinatePtr> track, size_t first,
                                                  size_t last)
{
    // Also catches an empty track, so the subtraction below cannot wrap around.
    if (first > last || first >= track.size()) return nullptr;
    last = std::min(last, track.size() - 1);
    CoordinateUnion coordinates;
    for (size_t i = first; i <= last; ++i) coordinates.add(track[i].get());
    return coordinates.extents();
}

BRMapExtentsPtr BRMapExtents::mapExtentsWithTrack(std::span<const BRMapCoordinatePtr> track)
{
    if (track.empty()) return nullptr;
    return mapExtentsWithTrack(track, 0, track.size() - 1);
}

BRMapExtentsPtr BRMapExtents::mapExtentsWithExtents(std::span<const BRMapExtentsPtr> extents)
{
    CoordinateUnion coordinates;
    for (const auto& e : extents) coordinates.add(e.get());
    return coordinates.extents();
}

BRMapExtentsPtr BRMapExtents::mapExtentsByAddingExtents(const BRMapExtents* other) const
{
    CoordinateUnion coordinates;
    coordinates.add(this);
    coordinates.add(other);
    return coordinates.extents();
}

// Puts new corner objects in place instead of altering the old ones, so another extents sharing
// those keeps its size. With no corner on either side nothing changes.
void BRMapExtents::expandByAddingExtents(const BRMapExtents* other)
{
    CoordinateUnion coordinates;
    coordinates.add(this);
    coordinates.add(other);
    if (coordinates.isEmpty()) return;
    m_southWest = coordinates.southWest();
    m_northEast = coordinates.northEast();
}

void BRMapExtents::expandByAddingCoordinate(const BRMapCoordinatePtr& coordinate)
{
    CoordinateUnion coordinates;
    coordinates.add(this);
    coordinates.add(coordinate.get());
    if (coordinates.isEmpty()) return;
    m_southWest = coordinates.southWest();
    m_northEast = coordinates.northEast();
}

BRMapCoordinatePtr BRMapExtents::center() const
{
    const double swAltitude = m_southWest ? m_southWest->altitude() : 0;
    const double neAltitude = m_northEast ? m_northEast->altitude() : 0;
    return BRMapCoordinate::mapCoordinateWithLatitude((swLatitude() + neLatitude()) * 0.5,
                                                      (swLongitude() + neLongitude()) * 0.5,
                                                      (swAltitude + neAltitude) * 0.5);
}

// Length of the diagonal in degrees, counting a degree of longitude like one of latitude: spans of
// 3 and 4 give 5.
double BRMapExtents::diameterDegress() const
{
    return std::sqrt(latitudeSpan() * latitudeSpan() + longitudeSpan() * longitudeSpan());
}

// Linear mapping with the south-west corner at the minimum x and y, so y grows northwards. With a
// west edge of 10, a span of 10 and bounds from 0 to 200, longitude 15 lands at 200 / 10 * 5 =
// 100. Coordinates outside the extents land outside the bounds.
platform::Point BRMapExtents::mappingOfCoordinate(const BRMapCoordinate& coordinate,
                                                  const platform::Rect& bounds) const
{
    const double latSpan = latitudeSpan();
    const double lonSpan = longitudeSpan();
    // A rectangle without width or height has no scale; dividing by its span would give infinity
    // or NaN.
    if (latSpan == 0 || lonSpan == 0) return bounds.origin;
    return {bounds.minX() + bounds.width() / lonSpan * (coordinate.longitude() - swLongitude()),
            bounds.minY() + bounds.height() / latSpan * (coordinate.latitude() - swLatitude())};
}

platform::Rect BRMapExtents::mappingOfExtents(const BRMapExtents& other, const platform::Rect& bounds) const
{
    const BRMapCoordinate zero(0, 0, 0);
    const platform::Point origin = mappingOfCoordinate(other.m_southWest ? *other.m_southWest : zero, bounds);
    const platform::Point corner = mappingOfCoordinate(other.m_northEast ? *other.m_northEast : zero, bounds);
    return platform::Rect(origin.x, origin.y, corner.x - origin.x, corner.y - origin.y);
}

// The reverse roles of mappingOfExtents: here the argument fills the frame and this rectangle is
// placed in it. The argument's spans are divisors and must not be zero.
platform::Rect BRMapExtents::projectedExtentsRectFromExtents(const BRMapExtents& extents,
                                                             const platform::Rect& frame) const
{
    const double kx = frame.width() / extents.longitudeSpan();
    const double ky = frame.height() / extents.latitudeSpan();
    return platform::Rect((swLongitude() - extents.swLongitude()) * kx + frame.minX(),
                          (swLatitude() - extents.swLatitude()) * ky + frame.minY(), longitudeSpan() * kx,
                          latitudeSpan() * ky);
}

// Inverse of mappingOfCoordinate, for bounds with nonzero width and height. The altitude is taken
// from the south-west corner, as a point carries none.
BRMapCoordinatePtr BRMapExtents::mappingOfPoint(platform::Point point, const platform::Rect& bounds) const
{
    const double latitude = swLatitude() + (point.y - bounds.minY()) / bounds.height() * latitudeSpan();
    const double longitude = (point.x - bounds.minX()) / bounds.width() * longitudeSpan() + swLongitude();
    return BRMapCoordinate::mapCoordinateWithLatitude(latitude, longitude, m_southWest ? m_southWest->altitude() : 0);
}

// The edges belong to the rectangle, so a coordinate on a border shared by two extents is in both.
bool BRMapExtents::containsCoordinate(const BRMapCoordinate& coordinate) const
{
    return swLatitude() <= coordinate.latitude() && coordinate.latitude() <= neLatitude() &&
           swLongitude() <= coordinate.longitude() && coordinate.longitude() <= neLongitude();
}

// Touching counts: longitudes 0 to 10 and 10 to 20 intersect when their latitudes do.
bool BRMapExtents::intersectsExtents(const BRMapExtents& other) const
{
    return neLongitude() >= other.swLongitude() && swLongitude() <= other.neLongitude() &&
           swLatitude() <= other.neLatitude() && neLatitude() >= other.swLatitude();
}

QString BRMapExtents::description() const
{
    return platform::formatC(QStringLiteral("SW: %@\nNE: %@\ndLon: %.6f\ndLat: %.6f"), describe(m_southWest),
                             describe(m_northEast), longitudeSpan(), latitudeSpan());
}
