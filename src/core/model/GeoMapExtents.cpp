/*
 * Builds and grows a latitude/longitude box with altitude bounds, held as two corner coordinates
 * that start out invalid at (0, 0). The factories for coordinate lists and tracks feed points one
 * at a time to takeNoteOfNewCoordinate, which collapses both corners onto a point while the box is
 * invalid and widens the box after that. Queries such as intersection, containment and comparison
 * read the corners, and area and distance go through the coordinates' own distanceTo. The corners
 * are shared objects that growth changes in place, so a holder of one sees it move; copy() gives
 * independent ones.
 */
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/TrackPoint.h"

#include "BRFramework/geo/BRMapExtents.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <QStringList>
#include <algorithm>

// The two corners are separate objects, so that growth can move one and leave the other where it
// is.
GeoMapExtents::GeoMapExtents()
    : m_southWest(std::make_shared<GeoCoordinate>()), m_northEast(std::make_shared<GeoCoordinate>())
{
}

// A null corner is replaced by a new coordinate at (0, 0). The other methods dereference both
// corners without a test, so neither pointer may ever be null.
GeoMapExtents::GeoMapExtents(GeoCoordinatePtr southWest, GeoCoordinatePtr northEast)
    : m_southWest(southWest ? std::move(southWest) : std::make_shared<GeoCoordinate>()),
      m_northEast(northEast ? std::move(northEast) : std::make_shared<GeoCoordinate>())
{
}

GeoMapExtentsPtr GeoMapExtents::geoMapExtentsWithSouthWest(GeoCoordinatePtr southWest, GeoCoordinatePtr northEast)
{
    return std::make_shared<GeoMapExtents>(std::move(southWest), std::move(northEast));
}

GeoMapExtentsPtr GeoMapExtents::geoMapExtentsWithText(const QString& text)
{
    // Empty parts are kept by split, so "1,2,,4" still counts as four parts and goes on to the
    // number conversion.
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) return std::make_shared<GeoMapExtents>();
    auto number = [&](int i) { return ::BRMapExtents::leadingDoubleValue(parts[i]); };
    // Each corner is given latitude first: "47,8,48,9" puts south-west at latitude 47, longitude 8
    // and north-east at latitude 48, longitude 9.
    return geoMapExtentsWithSouthWest(std::make_shared<GeoCoordinate>(number(0), number(1), 0, 0),
                                      std::make_shared<GeoCoordinate>(number(2), number(3), 0, 0));
}

GeoMapExtentsPtr GeoMapExtents::geoMapExtentsWithCoordinates(std::span<const GeoCoordinatePtr> coordinates)
{
    auto extents = std::make_shared<GeoMapExtents>();
    // The order matters only until the box is valid: up to then each coordinate replaces the one
    // before it.
    for (const auto& coordinate : coordinates)
        if (coordinate) extents->takeNoteOfNewCoordinate(*coordinate);
    return extents;
}

GeoMapExtentsPtr GeoMapExtents::geoMapExtentsWithTrack(std::span<const TrackPoint> track)
{
    // For an empty track the last index is -1, so the loop in the ranged version does not run and
    // the result is a new, invalid box.
    return geoMapExtentsWithTrack(track, 0, int64_t(track.size()) - 1);
}

GeoMapExtentsPtr GeoMapExtents::geoMapExtentsWithTrack(std::span<const TrackPoint> track, int64_t fromIndex,
                                                       int64_t toIndex)
{
    auto extents = std::make_shared<GeoMapExtents>();
    // Both ends are clamped to the track: with 10 points, the range -5 to 20 becomes 0 to 9.
    // Signed indexes are needed here, because an empty track has -1 as its last index.
    const int64_t first = std::max<int64_t>(fromIndex, 0);
    const int64_t last = std::min<int64_t>(toIndex, int64_t(track.size()) - 1);
    for (int64_t i = first; i <= last; ++i) extents->takeNoteOfNewCoordinate(track[size_t(i)].coordinate());
    return extents;
}

GeoMapExtentsPtr GeoMapExtents::geoMapExtentsByIntersectingExtents(const GeoMapExtents& first,
                                                                   const GeoMapExtents& second)
{
    // Past this test both boxes have a positive width and height, which the border comparisons
    // below rely on.
    if (first.isEmpty() || second.isEmpty()) return nullptr;
    const GeoCoordinate& sw1 = *first.m_southWest;
    const GeoCoordinate& ne1 = *first.m_northEast;
    const GeoCoordinate& sw2 = *second.m_southWest;
    const GeoCoordinate& ne2 = *second.m_northEast;
    // Extents that only touch do not intersect.
    if (ne1.longitude() <= sw2.longitude() || ne2.longitude() <= sw1.longitude()) return nullptr;
    if (ne1.latitude() <= sw2.latitude() || ne2.latitude() <= sw1.latitude()) return nullptr;
    // The overlap starts at the larger of the south-west values and ends at the smaller of the
    // north-east ones. Latitudes 10 to 20 and 15 to 25 give 15 to 20. The new corners have
    // altitude 0, whatever the altitudes of the two boxes.
    return geoMapExtentsWithSouthWest(
        std::make_shared<GeoCoordinate>(std::max(sw1.latitude(), sw2.latitude()),
                                        std::max(sw1.longitude(), sw2.longitude()), 0, 0),
        std::make_shared<GeoCoordinate>(std::min(ne1.latitude(), ne2.latitude()),
                                        std::min(ne1.longitude(), ne2.longitude()), 0, 0));
}

GeoMapExtentsPtr GeoMapExtents::copy() const
{
    // The corners are copied too. Sharing them would let a change to the copy, as in
    // extentsByExpandingLatitude, move this box as well.
    return geoMapExtentsWithSouthWest(m_southWest->copy(), m_northEast->copy());
}

bool GeoMapExtents::isEmpty() const
{
    // The comparisons are negated rather than turned round, so that a NaN latitude or longitude
    // also counts as empty. A box around a single point is empty as well, since its corners are
    // equal.
    return !(m_southWest->latitude() < m_northEast->latitude()) ||
           !(m_southWest->longitude() < m_northEast->longitude()) || !isValid();
}

void GeoMapExtents::makeEmpty()
{
    for (GeoCoordinate* corner : {m_southWest.get(), m_northEast.get()}) {
        corner->setLatitude(0);
        corner->setLongitude(0);
    }
}

GeoCoordinatePtr GeoMapExtents::center() const
{
    // Altitude is averaged along with the position: corners at (46, 7, 400 m) and (48, 9, 600 m)
    // give (47, 8, 500 m).
    return GeoCoordinate::geoCoordinateWithLatitude((m_southWest->latitude() + m_northEast->latitude()) / 2,
                                                    (m_southWest->longitude() + m_northEast->longitude()) / 2,
                                                    (m_southWest->altitude() + m_northEast->altitude()) / 2);
}

double GeoMapExtents::area() const
{
    // The south-east corner is the one point that both measured edges share: the southern edge
    // runs to it from south-west, the eastern edge from north-east.
    const GeoCoordinate southEast(m_southWest->latitude(), m_northEast->longitude(), 0, 0);
    return m_southWest->distanceTo(southEast) * m_northEast->distanceTo(southEast);
}

void GeoMapExtents::expandByLatitude(double latitudeMargin, double longitudeMargin)
{
    // Each margin is applied on both sides, so the span grows by twice its value: latitudes 46 to
    // 48 with a margin of 0.5 become 45.5 to 48.5. Altitudes are not touched.
    m_southWest->setLatitude(m_southWest->latitude() - latitudeMargin);
    m_southWest->setLongitude(m_southWest->longitude() - longitudeMargin);
    m_northEast->setLatitude(m_northEast->latitude() + latitudeMargin);
    m_northEast->setLongitude(m_northEast->longitude() + longitudeMargin);
}

GeoMapExtentsPtr GeoMapExtents::extentsByExpandingLatitude(double latitudeMargin, double longitudeMargin) const
{
    auto result = copy();
    result->expandByLatitude(latitudeMargin, longitudeMargin);
    return result;
}

void GeoMapExtents::takeNoteOfCoordinate(const GeoCoordinate& c)
{
    // An invalid coordinate must not widen the box, for example by pulling a corner towards (0,
    // 0).
    if (!c.isValid()) return;
    GeoCoordinate& sw = *m_southWest;
    GeoCoordinate& ne = *m_northEast;
    // Each of the six bounds is tested on its own, as one coordinate can push several of them out
    // at once, such as a new southernmost point that is also the highest.
    if (c.latitude() < sw.latitude()) sw.setLatitude(c.latitude());
    if (c.longitude() < sw.longitude()) sw.setLongitude(c.longitude());
    if (c.altitude() < sw.altitude()) sw.setAltitude(c.altitude());
    if (c.latitude() > ne.latitude()) ne.setLatitude(c.latitude());
    if (c.longitude() > ne.longitude()) ne.setLongitude(c.longitude());
    if (c.altitude() > ne.altitude()) ne.setAltitude(c.altitude());
}

void GeoMapExtents::resetObservedCoordinatesWith(const GeoCoordinate& c)
{
    // Both corners end up on the same point, so the box has no size and still counts as empty
    // until a coordinate with another latitude and another longitude has been noted.
    for (GeoCoordinate* corner : {m_southWest.get(), m_northEast.get()}) {
        corner->setLatitude(c.latitude());
        corner->setLongitude(c.longitude());
        corner->setAltitude(c.altitude());
        corner->setAltitudeRaw(0);
    }
}

void GeoMapExtents::takeNoteOfNewCoordinate(const GeoCoordinate& coordinate)
{
    // An invalid coordinate is ignored by a valid box. An invalid box takes over its values, which
    // does no lasting harm: as long as the box stays invalid, the next coordinate replaces them.
    if (isValid()) takeNoteOfCoordinate(coordinate);
    else resetObservedCoordinatesWith(coordinate);
}

void GeoMapExtents::takeNoteOfNewPoints(std::span<const TrackPoint> points)
{
    // The iterator is shared by both loops, so the second one carries on at the point where the
    // first stopped.
    auto point = points.begin();
    // Until the extents are valid each valid coordinate restarts them; two corners that are one
    // object (each change of one moves the other) take each coordinate on its own.
    for (; point != points.end() && (!isValid() || m_southWest == m_northEast); ++point)
        if (point->hasValidCoordinate()) takeNoteOfNewCoordinate(point->coordinate());
    // Without points left, the corners already hold the result and need no further write.
    if (point == points.end()) return;
    // Valid extents stay valid as they grow: the same comparisons as takeNoteOfCoordinate, on copies.
    GeoCoordinate& sw = *m_southWest;
    GeoCoordinate& ne = *m_northEast;
    // The bounds live in locals during the loop. That is only correct when the corners are two
    // objects, which the condition of the first loop guarantees.
    double south = sw.latitude(), west = sw.longitude(), low = sw.altitude();
    double north = ne.latitude(), east = ne.longitude(), high = ne.altitude();
    for (; point != points.end(); ++point) {
        if (!point->hasValidCoordinate()) continue;
        const double latitude = point->latitude(), longitude = point->longitude(), altitude = point->altitude();
        if (latitude < south) south = latitude;
        if (longitude < west) west = longitude;
        if (altitude < low) low = altitude;
        if (latitude > north) north = latitude;
        if (longitude > east) east = longitude;
        if (altitude > high) high = altitude;
    }
    // The bounds are written back even when unchanged; a bound that no point has passed gets its
    // old value again.
    sw.setLatitude(south);
    sw.setLongitude(west);
    sw.setAltitude(low);
    ne.setLatitude(north);
    ne.setLongitude(east);
    ne.setAltitude(high);
}

bool GeoMapExtents::isCoordinateInExtents(const GeoCoordinate& coordinate) const
{
    return coordinate.isSouthWestOf(*m_northEast) && coordinate.isNorthEastOf(*m_southWest);
}

bool GeoMapExtents::overlapsWith(const GeoMapExtents& other) const
{
    // The two missing corners are put together from the stored ones: north-west takes its latitude
    // from north-east and its longitude from south-west.
    const GeoCoordinate northWest(m_northEast->latitude(), m_southWest->longitude(), 0, 0);
    const GeoCoordinate southEast(m_southWest->latitude(), m_northEast->longitude(), 0, 0);
    return other.isCoordinateInExtents(*m_southWest) || other.isCoordinateInExtents(*m_northEast) ||
           other.isCoordinateInExtents(northWest) || other.isCoordinateInExtents(southEast);
}

bool GeoMapExtents::containsExtents(const GeoMapExtents& other) const
{
    // Comparing like corners is enough: if this south-west is not inside the other's and this
    // north-east is not either, the whole other box lies within. Extents therefore contain
    // themselves.
    return m_southWest->isSouthWestOf(*other.m_southWest) && m_northEast->isNorthEastOf(*other.m_northEast);
}

double GeoMapExtents::distanceTo(const GeoMapExtents& other) const
{
    return center()->distanceTo(*other.center());
}

int GeoMapExtents::compare(const GeoMapExtents& other) const
{
    const GeoCoordinatePtr mine = center();
    const GeoCoordinatePtr theirs = other.center();
    if (!mine->isValid() || !theirs->isValid()) return 3;
    // The tests run from the closest relation to the loosest and the first match wins, so boxes
    // that overlap and also hold a centre give 0, not 1.
    if (other.isCoordinateInExtents(*mine) || isCoordinateInExtents(*theirs)) return 0;
    // Both directions are asked because a box that surrounds another has no corner inside it: for
    // 0 to 10 around 4 to 6 on both axes, only the inner box reports the overlap.
    if (overlapsWith(other) || other.overlapsWith(*this)) return 1;
    if (mine->distanceTo(*theirs) < 1000) return 2;
    return 3;
}

double GeoMapExtents::overlappingAreaPercentWithExtents(const GeoMapExtents& other) const
{
    const GeoMapExtentsPtr overlap = geoMapExtentsByIntersectingExtents(*this, other);
    if (!overlap) return 0;
    const double ownArea = area();
    // The own area is the divisor, so zero is caught first. The result depends on which box is
    // asked: one lying wholly inside a larger box gives 1, while the larger one gives less.
    if (ownArea == 0) return 0;
    return overlap->area() / ownArea;
}

QString GeoMapExtents::description() const
{
    return QStringLiteral("SW: %1; NE: %2").arg(m_southWest->description(), m_northEast->description());
}

void GeoMapExtents::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_southWest), u"southWest");
    coder.encodeObject(platform::Value(m_northEast), u"northEast");
}

bool GeoMapExtents::initWithCoder(platform::KeyedUnarchiver& coder)
{
    auto southWest = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", u"southWest");
    auto northEast = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", u"northEast");
    // A corner that did not decode is replaced, so that neither pointer is null even when the
    // method returns false.
    m_southWest = southWest ? std::move(southWest) : std::make_shared<GeoCoordinate>();
    m_northEast = northEast ? std::move(northEast) : std::make_shared<GeoCoordinate>();
    return !coder.hasFailed();
}

std::shared_ptr<BRMapExtents> GeoMapExtents::BRMapExtents() const
{
    // This is stricter than isValid(), which is content with one valid corner.
    if (!m_southWest->isValid() || !m_northEast->isValid()) return nullptr;
    // The leading :: is needed, because inside this class the plain name means the method.
    return ::BRMapExtents::mapExtentsWithSouthWest(m_southWest->BRMapCoordinate(), m_northEast->BRMapCoordinate());
}

GeoMapExtentsPtr GeoMapExtents::fromBRMapExtents(const ::BRMapExtents& extents)
{
    // A null corner becomes a new coordinate at (0, 0), so the result always has two corners.
    auto convert = [](const BRMapCoordinatePtr& corner) {
        return corner ? GeoCoordinate::fromBRMapCoordinate(*corner) : std::make_shared<GeoCoordinate>();
    };
    return geoMapExtentsWithSouthWest(convert(extents.southWest()), convert(extents.northEast()));
}
